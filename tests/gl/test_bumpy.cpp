// Bump-mapped primitives of the fixed-function renderer: the dot3
// shading on a lit sphere, the normalisation cube map, the slots'
// bump-mapped copies, and the flat drawing of a driver without the
// combiners.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <string>

#include "RenderBasic.h"
#include "TinyOBJ.h"
#include <algorithm>
#include "camera.h"
#include "drawstuff.h"
#include "gl_fixture.h"
#include "gl_report.h"
#include "kv_bumpy.h"
#include "options.h"
#include "texture.h"
#include "ZudiColor.h"

namespace
{

const int W = 200, H = 150;
// A rotation here is three rows of four numbers, the fourth of each row being padding. The double
// form goes to dsDrawSphereD and the float form to DrawBodyObj.
const double D_IDENTITY_R[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
const double D_ZERO[3] = {0, 0, 0};
const float IDENTITY_R[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

using kvtest::Pixel;

// A texture of one colour, 4 x 4.
GLuint solid_texture(unsigned char r, unsigned char g, unsigned char b)
{
    unsigned char px[4 * 4 * 4];
    for (int i = 0; i < 16; i++) {
        px[4 * i] = r;
        px[4 * i + 1] = g;
        px[4 * i + 2] = b;
        px[4 * i + 3] = 255;
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // Only level 0 is uploaded, and GL's default minifying filter reads mipmaps, so without this
    // line the texture would be incomplete and would not be applied.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

// Sum of the three channels, 0 to 765. The margins in the tests are on this scale: 3 * 235 is 705,
// close to full white.
int brightness(Pixel p)
{
    return p.r + p.g + p.b;
}

// Capability source for a driver that lists multitexture and cube maps but no combiner extension,
// so a start that reads it has to refuse bump mapping.
GlCapabilities no_combiners()
{
    return {"fake", "GL_ARB_multitexture GL_ARB_texture_cube_map", "1.10", true};
}

// The window lives for the whole suite, the renderer for one test. SetUp only sets options; each
// test calls start() itself, after choosing any capability source or option that the start must
// see.
class BumpTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(gl.open("bump test", W, H, true)); }
    static void TearDownTestSuite() { gl.close(); }
    void SetUp() override
    {
        // A start may write options as well as read them: a refusal sets OPT_BUMPMAPPING to 0,
        // which would leak into later tests if it were not restored.
        saved_options.keep(
            {OPT_WIDTH, OPT_HEIGHT, OPT_SHADERS, OPT_GLEEINIT, OPT_BUMPMAPPING, OPT_BODYTEXTURES});
        saved_zudi = zudiColor;
        options[OPT_BUMPMAPPING].value = 1;
        options[OPT_BODYTEXTURES].value = 1;
    }
    // Call it inside ASSERT_NO_FATAL_FAILURE, because a fatal failure in here only returns from
    // this function. As normals, with each byte mapped from 0..255 to -1..1, flat (128, 128, 255)
    // is about (0, 0, 1), straight out of the surface, and tilted (255, 128, 128) is about (1, 0,
    // 0), along s.
    void start()
    {
        ASSERT_NO_FATAL_FAILURE(kvtest::start_fixed_renderer(W, H));
        white.loadSharedTexture(solid_texture(255, 255, 255));
        white.loaded = true;
        flat.loadSharedTexture(solid_texture(128, 128, 255));
        flat.loaded = true;
        tilted.loadSharedTexture(solid_texture(255, 128, 128));
        tilted.loaded = true;
    }
    void TearDown() override
    {
        // The texture names are deleted before dsStopGraphics, while the renderer they were made
        // under is still running.
        for (Texture2 *t : {&white, &flat, &tilted}) {
            GLuint name = t->id;
            glDeleteTextures(1, &name);
            t->unloadSharedTexture();
            t->loaded = false;
        }
        dsStopGraphics();
        // A null source goes back to the capabilities of the real driver, so the fake one does not
        // outlive the test that set it.
        set_gl_capability_source(nullptr);
        saved_options.restore();
        zudiColor = saved_zudi;
        for (int i = 0; i < 3; i++)
            lookat[i] = lookfrom[i] = 0.0f;
    }
    // Opens a frame with the camera three units in front of the origin on -y, at height 1. The
    // caller draws, reads its pixels and only then calls render->EndFrame().
    static void frame()
    {
        lookfrom[0] = 0, lookfrom[1] = -3, lookfrom[2] = 1;
        lookat[0] = 0, lookat[1] = 0, lookat[2] = 1;
        render->BeginFrame();
    }
    // A white sphere of radius 0.5 at (0, 0, 1), seen from (0, -3, 1).
    void sphere(Texture2 *bumpmap)
    {
        const double pos[3] = {0, 0, 1};
        // White colour on a white texture, so that differences in brightness come from the shading
        // alone. A null bumpmap asks for the ordinary drawing.
        dsSetColor(1, 1, 1);
        dsDrawSphereD(pos, D_ZERO, D_ZERO, D_IDENTITY_R, 0.5f, 2, &white, bumpmap, nullptr);
    }
    // Projects a world point to the window and reads the pixel there, with the fraction cut off.
    // Use it between frame() and EndFrame(), while the camera and the drawing of that frame are
    // current.
    static Pixel pixel_at(float x, float y, float z)
    {
        double out[3];
        dsScreenCoords(x, y, z, out);
        return kvtest::window_pixel((int)out[0], (int)out[1], H);
    }
    // The cast is unchecked: it holds only while the fixed-function renderer is the one that was
    // started.
    RenderBasic *basic() { return static_cast<RenderBasic *>(render); }

    static kvtest::GlWindow gl;
    kvtest::SavedOptions saved_options;
    ZudiColor saved_zudi;
    Texture2 white, flat, tilted;
};
kvtest::GlWindow BumpTest::gl;

TEST_F(BumpTest, DotThreeShadingFollowsTheNormalMapAndDiffersFromTheFlatSphere)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(BUMPY_GEOM::BumpmappingSupported()) << "Mesa offers the combiners";
    ASSERT_TRUE(basic()->bumpy_enabled);

    // Centre of the front face and a point near the rim, in front of it.
    auto centre = [] { return pixel_at(0, -0.5f, 1); };
    // The point lies on the sphere, as 0.42 and 0.27 give a distance of 0.499 from the axis. Its
    // normal, about (0.84, -0.54, 0), meets the direction to the camera at a cosine of about 0.41,
    // against 1 at the centre, hence the darker rim.
    auto rim = [] { return pixel_at(0.42f, -0.27f, 1); };

    frame();
    sphere(nullptr);
    Pixel plain_centre = centre();
    render->EndFrame();

    frame();
    sphere(&flat);
    Pixel flat_centre = centre(), flat_rim = rim();
    render->EndFrame();
    // The light sits at the camera: the face towards it is lit fully.
    EXPECT_GT(brightness(flat_centre), 3 * 235) << flat_centre;
    EXPECT_LT(brightness(flat_rim), brightness(flat_centre) - 60) << flat_rim;

    frame();
    sphere(&tilted);
    Pixel tilted_centre = centre();
    render->EndFrame();
    // A normal map leaning along s turns the centre away from the light.
    EXPECT_LT(brightness(tilted_centre), brightness(flat_centre) - 150) << tilted_centre;
    // Compared as a distance, since either may be the brighter. It shows that the map really took
    // the dot3 path and not the plain one.
    EXPECT_GT(std::abs(brightness(tilted_centre) - brightness(plain_centre)), 90)
        << "dot3 " << tilted_centre << " flat " << plain_centre;

    // Bump drawing changes lighting and texture units; whatever is drawn next relies on finding
    // lighting on and unit 0 active.
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    GLint unit = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    EXPECT_EQ(GL_TEXTURE0, unit);
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
}

TEST_F(BumpTest, CubeMapTexelsPointAlongTheirFaceDirection)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NE(0u, normalisationCubeMap);
    glBindTexture(GL_TEXTURE_CUBE_MAP, normalisationCubeMap);
    // Holds one whole 32 x 32 face at four bytes a texel; glGetTexImage writes the full level and
    // takes no buffer size, so this has to grow with the cube map.
    unsigned char px[32 * 32 * 4];
    glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    // Row 0, column 0 of +X: (16, 15.5, 15.5) normalised, packed to 0..1.
    float len = sqrtf(16 * 16 + 2 * 15.5f * 15.5f);
    // The length is about 27.14, so 16 / 27.14 packs to 202.67 and 15.5 / 27.14 to 200.3. The cast
    // drops the fraction, giving 202, 200 and 200; rounding would give 203 for the first.
    EXPECT_EQ((int)((16 / len * 0.5f + 0.5f) * 255), px[0]);
    EXPECT_EQ((int)((15.5f / len * 0.5f + 0.5f) * 255), px[1]);
    EXPECT_EQ((int)((15.5f / len * 0.5f + 0.5f) * 255), px[2]);
}

TEST_F(BumpTest, ASlotsCopyDrawsItsModelBumpMapped)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // A square facing the camera, in the body slot, with and without the
    // copy: the tilted normal map darkens only the copy.
    TinyOBJ model;
    shape_t shape;
    shape.mesh.positions = {-1, 0, -1, 1, 0, -1, 1, 0, 1, -1, 0, 1};
    shape.mesh.normals = {0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0};
    shape.mesh.texcoords = {0, 0, 1, 0, 1, 1, 0, 1};
    shape.mesh.indices = {0, 1, 2, 0, 2, 3};
    model.shapes.push_back(shape);
    const float pos[3] = {0, 0, 1}, scale[3] = {0.5f, 0.5f, 0.5f};

    // Both draws pass the tilted map, so the only difference between them is whether the slot
    // holds a bump-mapped copy. The sampled point is inside the square, which at half scale spans
    // x -0.5 to 0.5 and z 0.5 to 1.5.
    auto draw = [&] {
        frame();
        dsSetColor(1, 1, 1);
        render->DrawBodyObj(0, 3, pos, IDENTITY_R, scale, &white, &tilted, false, false);
        Pixel p = pixel_at(0.1f, 0, 1.1f);
        render->EndFrame();
        return p;
    };
    render->LoadBodyObj(0, 3, &model, false);
    EXPECT_EQ(nullptr, basic()->body_obj_bumpy[0][3]);
    Pixel plain = draw();
    render->LoadBodyObj(0, 3, &model, true);
    ASSERT_NE(nullptr, basic()->body_obj_bumpy[0][3]);
    // The copy has one vertex for each triangle corner: two triangles make 6, although the model
    // shares 4 positions.
    EXPECT_EQ(6, basic()->body_obj_bumpy[0][3]->vertex_count);
    Pixel bumped = draw();
    EXPECT_GT(brightness(plain), brightness(bumped) + 150) << plain << " " << bumped;

    // A reload without the request keeps the old copy.
    BUMPY_OBJ *copy = basic()->body_obj_bumpy[0][3];
    render->LoadBodyObj(0, 3, &model, false);
    EXPECT_EQ(copy, basic()->body_obj_bumpy[0][3]);
}

// Each start of the renderer without bump maps says why once, whatever an
// earlier start of the process said: a missing extension or loader, or the
// options switching them off (a refusal clears "bumpmapping", so every
// later start is switched off by the options).
TEST_F(BumpTest, EachStartWithoutBumpMapsSaysSoOnceAndShapesDrawFlat)
{
    const std::string line = "Extensions for bump mapping unsupported";
    // Counts the occurrences, so that both a silent start and a repeated message fail.
    auto said = [&](const std::string &err) {
        int n = 0;
        for (size_t at = err.find(line); at != std::string::npos; at = err.find(line, at + 1))
            n++;
        return n;
    };
    struct Case {
        const char *why;
        bool combiners;
        int gleeinit, bumpmapping, bodytextures;
    } cases[] = {
        {"no combiners", false, 1, 1, 1},
        {"no extension loader", true, 0, 1, 1},
        {"bump mapping off", true, 1, 0, 1},
        {"body textures off", true, 1, 1, 0},
    };
    for (const Case &c : cases) {
        set_gl_capability_source(c.combiners ? nullptr : no_combiners);
        // Set afresh for each case, because the refusal in the case before has left
        // OPT_BUMPMAPPING at 0.
        options[OPT_BUMPMAPPING].value = c.bumpmapping;
        options[OPT_BODYTEXTURES].value = c.bodytextures;
        // The window's start says it the first time; each start of the
        // renderer after it must say it again.
        ASSERT_NO_FATAL_FAILURE(kvtest::start_fixed_renderer(W, H));
        for (int round = 1; round <= 2; round++) {
            render->Stop();
            // Put in place between Stop and Start, so it acts on the restart and not on the
            // window's own start above.
            options[OPT_GLEEINIT].value = c.gleeinit;
            // The capture covers Start alone, which keeps the message of the window's start out of
            // the count.
            testing::internal::CaptureStderr();
            render->Start();
            std::string err = testing::internal::GetCapturedStderr();
            EXPECT_FALSE(basic()->bumpy_enabled) << c.why << ", start " << round;
            EXPECT_EQ(0, options[OPT_BUMPMAPPING].value) << c.why << ", start " << round;
            EXPECT_EQ(1, said(err)) << c.why << ", start " << round << ": " << err;
        }
        dsStopGraphics();
    }

    // With everything in place nothing is said.
    set_gl_capability_source(nullptr);
    options[OPT_BUMPMAPPING].value = 1;
    options[OPT_BODYTEXTURES].value = 1;
    testing::internal::CaptureStderr();
    ASSERT_NO_FATAL_FAILURE(kvtest::start_fixed_renderer(W, H));
    EXPECT_EQ(0, said(testing::internal::GetCapturedStderr()));
    EXPECT_TRUE(basic()->bumpy_enabled);
    dsStopGraphics();

    // Without combiners the tilted map must be ignored: the two spheres may differ by 6 at most,
    // where the dot3 path darkens the centre by more than 150.
    set_gl_capability_source(no_combiners);
    ASSERT_NO_FATAL_FAILURE(start());
    frame();
    sphere(nullptr);
    Pixel plain = pixel_at(0, -0.5f, 1);
    render->EndFrame();
    frame();
    sphere(&tilted);
    Pixel with_map = pixel_at(0, -0.5f, 1);
    render->EndFrame();
    EXPECT_NEAR(brightness(plain), brightness(with_map), 6) << plain << " " << with_map;
}

} // namespace

// Without GL: the tangent frames and the copy's size limit.
TEST(BumpyGeometry, TangentsComeFromTheNormalAlone)
{
    // In the first two rows t is the cross product n x s: (0, 0, 1) x (-1, 0, 0) = (0, -1, 0). A
    // zero normal must give zero tangents, not the NaN of a division by its length.
    struct Case {
        float n[3], s[3], t[3];
    } cases[] = {
        {{0, 0, 1}, {-1, 0, 0}, {0, -1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    };
    // One vertex serves all the cases, so the zero row also checks that the tangents left by the
    // row before it are overwritten.
    BUMPY_GEOM g(1);
    for (const Case &c : cases) {
        memcpy(g.vertices[0].normal, c.n, sizeof c.n);
        g.ComputeTangentSpace();
        for (int k = 0; k < 3; k++) {
            EXPECT_FLOAT_EQ(c.s[k], g.vertices[0].stangent[k]) << c.n[0] << c.n[1] << c.n[2];
            EXPECT_FLOAT_EQ(c.t[k], g.vertices[0].ttangent[k]) << c.n[0] << c.n[1] << c.n[2];
        }
    }
}

TEST(BumpyGeometry, ModelCopyHoldsUpTo4095Corners)
{
    // The two counts straddle the limit: 1365 triangles have 4095 corners and fit, 1366 have 4098
    // and are refused with a message and a vertex count of 0.
    for (int triangles : {1365, 1366}) {
        TinyOBJ model;
        shape_t shape;
        shape.mesh.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        shape.mesh.indices.assign(3 * triangles, 0);
        for (int i = 0; i < 3 * triangles; i++)
            shape.mesh.indices[i] = i % 3;
        model.shapes.push_back(shape);
        BUMPY_OBJ copy;
        testing::internal::CaptureStderr();
        bool ok = copy.InitBumpyObj(&model);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(triangles == 1365, ok) << triangles;
        EXPECT_EQ(triangles == 1365 ? 4095 : 0, copy.vertex_count) << triangles;
        EXPECT_EQ(triangles == 1366, err.find("higher than 4096") != std::string::npos) << err;
    }
}

#include <fstream>
#include <sstream>

#include "test_util.h"

namespace
{

// Lines of the file starting with prefix.
int lines_with(const std::string &path, const char *prefix)
{
    // A file that cannot be opened counts as 0 lines. The callers' trailing space matters: "v "
    // does not match the "vt " and "vn " lines.
    std::ifstream in(path);
    std::string line;
    int n = 0;
    while (std::getline(in, line))
        n += line.rfind(prefix, 0) == 0;
    return n;
}

TEST_F(BumpTest, PrimitiveDumpWritesSevenMeshesTheModelReaderLoadsBack)
{
    ASSERT_NO_FATAL_FAILURE(start());
    kvtest::TempDir dir;
    {
        // PrimitiveObjDump takes no path and writes into the current folder, so the folder is
        // changed for this block only.
        kvtest::ChangeDir in(dir.path());
        render->PrimitiveObjDump();
    }
    struct Case {
        const char *file;
        int faces; // at least
    } cases[] = {
        {"cube.obj", 12},         {"sphere.obj", 700},      {"halfsphere1.obj", 350},
        {"halfsphere2.obj", 350}, {"halfsphere3.obj", 350}, {"halfsphere4.obj", 350},
        {"capsule.obj", 150},
    };
    for (const Case &c : cases) {
        std::string path = dir.file(c.file);
        int v = lines_with(path, "v "), f = lines_with(path, "f ");
        EXPECT_GE(f, c.faces) << c.file;
        EXPECT_EQ(v, lines_with(path, "vt ")) << c.file;
        EXPECT_EQ(v, lines_with(path, "vn ")) << c.file;
        std::vector<shape_t> shapes;
        ASSERT_TRUE(obj_load(shapes, path.c_str(), dir.path().c_str())) << c.file;
        // Summed over the shapes, as a file may load as more than one. Positions are three floats
        // a vertex and indices three a triangle, so 12 "f " lines must come back as 36 indices.
        size_t positions = 0, indices = 0;
        for (const shape_t &s : shapes) {
            positions += s.mesh.positions.size();
            indices += s.mesh.indices.size();
        }
        EXPECT_EQ((size_t)v * 3, positions) << c.file;
        EXPECT_EQ((size_t)f * 3, indices) << c.file;
    }
    // Each half keeps its own side: the upper half has no point below z = 0.
    std::ifstream upper(dir.file("halfsphere1.obj"));
    std::string line;
    float lowest = 1;
    while (std::getline(upper, line))
        if (line.rfind("v ", 0) == 0) {
            float x, y, z;
            sscanf(line.c_str(), "v %f %f %f", &x, &y, &z);
            lowest = std::min(lowest, z);
        }
    // The small margin allows for rounding in the computed and printed coordinates of points on
    // the cut.
    EXPECT_GE(lowest, -1e-3f);
}

} // namespace
