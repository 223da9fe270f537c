// The shader renderer's frame: what the drawing operations record between
// BeginAll and EndAll, the occluders each object gets, and the frame the
// passes draw, read back from the window; blood stains and fluid drops.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

#include "RenderShader.h"
#include "camera.h"
#include "drawstuff.h"
#include "hair.h"
#include "hair_setting.h"
#include "gl_fixture.h"
#include "kv_shaderloader.h"
#include "options.h"
#include "TinyOBJ.h"
#include "texture.h"
#include "shader_fixture.h"
#include "ZudiColor.h"

namespace
{

const int W = 240, H = 180;
const float I12[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
const float ZERO[3] = {0, 0, 0};

class ShaderFrameTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        ASSERT_NO_FATAL_FAILURE(gl.open("shader frame test", W, H, true));
    }
    static void TearDownTestSuite() { gl.close(); }
    void SetUp() override
    {
        saved.keep({OPT_WIDTH, OPT_HEIGHT, OPT_SHADERS, OPT_GLEEINIT, OPT_RAYTRACING,
                    OPT_BUMPMAPPING, OPT_REFLECTION, OPT_DEPTHOFFIELD, OPT_BLUR, OPT_BLOOD,
                    OPT_BLOODSTAINS, OPT_FLUID, OPT_OBJSHADOW});
        saved_shader = zudiColor;
        options[OPT_WIDTH].value = W;
        options[OPT_HEIGHT].value = H;
        options[OPT_GLEEINIT].value = 1;
        options[OPT_SHADERS].value = 1;
        options[OPT_BLOOD].value = 0;
        dsStartGraphics();
        ASSERT_NE(render, nullptr);
        dsInit();
        r = dynamic_cast<RenderShader *>(render);
        ASSERT_NE(r, nullptr);
    }
    void TearDown() override
    {
        dsStopGraphics();
        saved.restore();
        zudiColor = saved_shader;
        for (int i = 0; i < 3; i++)
            lookat[i] = lookfrom[i] = 0.0f;
    }
    // The window pixel of a world point under the current matrices,
    // counted from the top.
    static void project(float x, float y, float z, int &px, int &py)
    {
        float mv[16], pr[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, mv);
        glGetFloatv(GL_PROJECTION_MATRIX, pr);
        const float p[4] = {x, y, z, 1};
        float e[4], c[4];
        for (int i = 0; i < 4; i++)
            e[i] = mv[i] * p[0] + mv[4 + i] * p[1] + mv[8 + i] * p[2] + mv[12 + i];
        for (int i = 0; i < 4; i++)
            c[i] = pr[i] * e[0] + pr[4 + i] * e[1] + pr[8 + i] * e[2] + pr[12 + i] * e[3];
        px = (int)((c[0] / c[3] * 0.5f + 0.5f) * W);
        py = H - 1 - (int)((c[1] / c[3] * 0.5f + 0.5f) * H);
    }
    void colour(float red, float green, float blue, float alpha)
    {
        drawing_color[0] = red;
        drawing_color[1] = green;
        drawing_color[2] = blue;
        drawing_color[3] = alpha;
    }

    static kvtest::GlWindow gl;
    kvtest::SavedOptions saved;
    ZudiColor saved_shader;
    kvtest::ResourcesView view;
    kvtest::ChangeDir in_view{view.path()};
    RenderShader *r = nullptr;
};
kvtest::GlWindow ShaderFrameTest::gl;

TEST_F(ShaderFrameTest, PrimitivesGoToTheirLists)
{
    r->BeginAll();
    const float pos[3] = {1, 2, 3};
    const float sides[3] = {2, 2, 2};
    struct Case {
        const char *what;
        float alpha;
        std::function<void()> draw;
        STOREDOBJECT *const *end;
        STOREDOBJECT *list;
    };
    colour(1, 0, 0, 1);
    r->Sphere(pos, ZERO, ZERO, I12, 0.5f, 0, nullptr, nullptr, nullptr);
    colour(1, 0, 0, 0.999f);
    r->Sphere(pos, ZERO, ZERO, I12, 0.5f, 0, nullptr, nullptr, nullptr);
    colour(1, 0, 0, 0.5f);
    r->BoxEnv(pos, ZERO, ZERO, I12, sides, 0, nullptr, nullptr, false, nullptr);
    r->BoxEnv(pos, ZERO, ZERO, I12, sides, 0, nullptr, nullptr, true, nullptr);
    EXPECT_EQ(r->stored_characters_end - r->stored_characters, 1);
    EXPECT_EQ(r->stored_translucent_end - r->stored_translucent, 2);
    ASSERT_EQ(r->stored_objects_end - r->stored_objects, 1);
    const STOREDOBJECT &box = r->stored_objects[0];
    EXPECT_EQ(box.material, 3);
    EXPECT_EQ(r->stored_translucent[1].material, 0);
    EXPECT_FLOAT_EQ(box.reflect_radius, 0.8f * sqrtf(3.0f));
    EXPECT_FLOAT_EQ(box.model_matrix[0], 1.0f);
    EXPECT_EQ(box.mesh, &r->primitive_meshes[7].mesh);
    // Only the opaque figure sphere joins the traced set.
    EXPECT_EQ(r->raytrace_objects.size(), 1u);

    // Capsules: the stretch value, and type 3 records nothing; a half
    // sphere records for any type but the occluder form.
    colour(1, 1, 1, 1);
    r->CappedCylinder(pos, ZERO, ZERO, I12, 1.0f, 0.5f, 0, nullptr, nullptr, nullptr);
    r->CappedCylinder(pos, ZERO, ZERO, I12, 0.0f, 0.5f, 0, nullptr, nullptr, nullptr);
    r->CappedCylinder(pos, ZERO, ZERO, I12, 1.0f, 0.5f, 3, nullptr, nullptr, nullptr);
    r->SphereHalf(pos, I12, 0.5f, 3, 1, nullptr, nullptr, nullptr);
    ASSERT_EQ(r->stored_characters_end - r->stored_characters, 4);
    EXPECT_FLOAT_EQ(r->stored_characters[1].konstant, 0.0f);
    EXPECT_FLOAT_EQ(r->stored_characters[2].konstant, -1.0f);
    const STOREDOBJECT &half = r->stored_characters[3];
    EXPECT_EQ(half.texture_mode, 3);
    EXPECT_EQ(half.mesh, &r->halfsphere_meshes[1][4].mesh);
    // Row 1 turns the half sphere by pi about its y axis.
    EXPECT_NEAR(half.model_matrix[0], -0.5f, 1e-6f);
    EXPECT_NEAR(half.model_matrix[8], -0.5f, 1e-6f);

    // Occluder forms.
    r->CappedCylinder(pos, ZERO, ZERO, I12, 1.0f, 0.5f, 1, nullptr, nullptr, nullptr);
    r->Box(pos, ZERO, ZERO, I12, sides, 1, nullptr, nullptr, nullptr, false);
    ASSERT_EQ(r->occluders_end - r->occluders, 3);
    EXPECT_FLOAT_EQ(r->occluders[0].z, 3.4f);
    EXPECT_FLOAT_EQ(r->occluders[1].z, 2.8f);
    EXPECT_FLOAT_EQ(r->occluders[2].radius, 1.0f);
    r->EndAll();

    // The next frame starts empty.
    r->BeginAll();
    EXPECT_EQ(r->stored_characters_end, r->stored_characters);
    EXPECT_EQ(r->occluders_end, r->occluders);
    EXPECT_TRUE(r->raytrace_objects.empty());
    r->EndAll();
}

TEST_F(ShaderFrameTest, FullListsDropTheRestSayingSoOnce)
{
    r->BeginAll();
    colour(1, 1, 1, 1);
    const float pos[3] = {0, 0, 1};
    kvtest::StderrCapture err;
    for (int i = 0; i < 600; i++) {
        r->Sphere(pos, ZERO, ZERO, I12, 0.1f, 0, nullptr, nullptr, nullptr);
        r->Sphere(pos, ZERO, ZERO, I12, 0.1f, 1, nullptr, nullptr, nullptr);
    }
    r->SphereEnv(pos, ZERO, ZERO, I12, 0.1f, 0, nullptr, nullptr, false, nullptr);
    std::string log = err.text();
    EXPECT_EQ(r->stored_characters_end - r->stored_characters, 512);
    EXPECT_EQ(r->occluders_end - r->occluders, 512);
    EXPECT_EQ(r->stored_objects_end - r->stored_objects, 1) << "the other lists still take";
    EXPECT_EQ(log, "Error: Maximum number of objects drawn already\n");
    r->EndAll();
}

TEST_F(ShaderFrameTest, EachObjectGetsItsNearestOccluders)
{
    r->BeginAll();
    // Thirteen occluders of one size, farther and farther along x.
    for (int i = 0; i < 13; i++) {
        const float pos[3] = {1.0f + i, 0, 0};
        r->Sphere(pos, ZERO, ZERO, I12, 0.5f, 1, nullptr, nullptr, nullptr);
    }
    // One within a fifth of its radius of the object: never chosen.
    const float on_top[3] = {0.05f, 0, 0};
    r->Sphere(on_top, ZERO, ZERO, I12, 0.5f, 1, nullptr, nullptr, nullptr);
    glUseProgram(sh_diff_ao12);
    r->set_occluder_constants({0, 0, 0}, sh_diff_ao12);
    char name[5] = "occa";
    for (int j = 0; j < 12; j++) {
        name[3] = (char)('a' + j);
        float v[4];
        glGetUniformfv(sh_diff_ao12, glGetUniformLocation(sh_diff_ao12, name), v);
        EXPECT_FLOAT_EQ(v[0], 1.0f + j) << name;
        EXPECT_FLOAT_EQ(v[3], 0.5f) << name;
    }
    // Five: the rest are zero.
    r->occluders_end = r->occluders + 5;
    r->set_occluder_constants({0, 0, 0}, sh_diff_ao12);
    float v[4];
    glGetUniformfv(sh_diff_ao12, glGetUniformLocation(sh_diff_ao12, "occe"), v);
    EXPECT_FLOAT_EQ(v[0], 5.0f);
    glGetUniformfv(sh_diff_ao12, glGetUniformLocation(sh_diff_ao12, "occf"), v);
    EXPECT_EQ(v[3], 0.0f);
    glUseProgram(0);
    r->EndAll();
}

// A frame seen from (0, -5, 1.5) towards (0, 0, 1): a sphere at the centre,
// the floor below the horizon and the sky above it.
TEST_F(ShaderFrameTest, AFrameShowsTheObjectTheFloorAndTheSky)
{
    options[OPT_REFLECTION].value = 0;
    zudiColor.sky_on = true;
    r->InitSky();
    const float eye[3] = {0, -5, 1.5f}, target[3] = {0, 0, 1};
    auto frame = [&](bool sphere) {
        for (int i = 0; i < 3; i++) {
            lookfrom[i] = eye[i];
            lookat[i] = target[i];
        }
        render->BeginFrame();
        r->BeginAll();
        if (sphere) {
            colour(1, 0.1f, 0.1f, 1);
            const float pos[3] = {0, 0, 1};
            r->Sphere(pos, ZERO, ZERO, I12, 0.6f, 0, nullptr, nullptr, nullptr);
        }
        r->EndAll();
        glFinish();
    };
    auto px = [](int x, int y) { return kvtest::window_pixel(x, y, H); };
    frame(false);
    const kvtest::Pixel centre_empty = px(W / 2, H / 2), floor = px(W / 2, H - 5),
                        sky = px(W / 2, 5);
    frame(true);
    const kvtest::Pixel centre = px(W / 2, H / 2);
    // The sphere is lit red: red dominates where the empty frame had none.
    EXPECT_GT(centre.r, 2 * centre.g + 10) << centre << " (empty " << centre_empty << ")";
    EXPECT_GT(centre.r, 2 * centre.b + 10) << centre;
    EXPECT_FALSE(centre_empty.r > 2 * centre_empty.g + 10 &&
                 centre_empty.r > 2 * centre_empty.b + 10)
        << centre_empty;
    EXPECT_NE(floor.r + floor.g + floor.b, sky.r + sky.g + sky.b)
        << "floor " << floor << " sky " << sky;
    // The floor is the world shader's floor colour lit, not the clear colour.
    const float *bg = zudiColor.background_color;
    EXPECT_FALSE(std::abs(floor.r - (int)(bg[0] * 255)) <= 2 &&
                 std::abs(floor.g - (int)(bg[1] * 255)) <= 2 &&
                 std::abs(floor.b - (int)(bg[2] * 255)) <= 2)
        << floor;
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(ShaderFrameTest, RebuildingTheSkyKeepsTwoTextures)
{
    auto live = [] {
        int n = 0;
        for (GLuint i = 1; i < 5000; i++)
            n += glIsTexture(i);
        return n;
    };
    r->InitSky();
    const int before = live();
    for (int i = 0; i < 5; i++)
        r->InitSky();
    EXPECT_EQ(live(), before);
    EXPECT_NE(r->sky_texture, 0u);
    EXPECT_NE(r->sky_texture_small, 0u);
}

} // namespace

// ---- blood ----

TEST_F(ShaderFrameTest, SplatsTakeOnePatchPerTileAndColour)
{
    const float red[3] = {1, 0, 0}, dark[3] = {0.5f, 0, 0};
    struct Case {
        float x, y;
        const float *colour;
        int new_patches, vertices;
    } cases[] = {
        {0.12f, 0.12f, red, 1, 6},  // inside tile (0, 0)
        {0.24f, 0.24f, red, 3, 24}, // the corner of four tiles, (0, 0) already stained
        {0.12f, 0.12f, dark, 1, 6}, // the same tile in another colour
        {0.13f, 0.11f, red, 0, 6},  // nothing new
    };
    for (const Case &c : cases) {
        const int patches0 = r->stained_patch_count;
        const size_t v0 = r->prestain_vertices.size();
        r->storestainsub({c.x, c.y, 0}, {1, 0, 0}, 0.01f, c.colour);
        EXPECT_EQ(r->stained_patch_count - patches0, c.new_patches) << c.x;
        ASSERT_EQ(r->prestain_vertices.size() - v0, (size_t)c.vertices) << c.x;
        EXPECT_EQ(r->stain_vertices.size(), 6 * r->stain_map.size());
    }
    EXPECT_EQ(r->stain_map.size(), 5u);
    // Each rectangle stays inside its patch's cell; the splat coordinates
    // run -1 to 1 across an unclipped splat.
    const PRESTAINVERTEX &a = r->prestain_vertices[0], &b = r->prestain_vertices[2];
    const FLOORPATCH &first = r->floor_patches[1];
    EXPECT_NEAR(a.splat[0], -1.0f, 1e-3f);
    EXPECT_NEAR(b.splat[1], 1.0f, 1e-3f);
    EXPECT_GE(a.position[0], 2 * first.u - 1);
    EXPECT_LE(b.position[0], 2 * (first.u + 1.0f / 128) - 1);
    for (size_t k = 6; k < 30; k += 6) {
        const PRESTAINVERTEX &lo = r->prestain_vertices[k], &hi = r->prestain_vertices[k + 2];
        EXPECT_LT(lo.position[0], hi.position[0]);
        EXPECT_LT(lo.position[1], hi.position[1]);
        // A quarter of the splat falls in each of the four tiles.
        EXPECT_NEAR(hi.splat[0] - lo.splat[0], 1.0f, 1e-3f) << k;
    }
    // The floor quad of the dark patch carries its colour, one texel inside
    // its cell.
    const STAINVERTEX *q = nullptr;
    for (const STAINVERTEX &v : r->stain_vertices)
        if (v.color[0] == 127 && !q)
            q = &v;
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->color[1], 0);
    EXPECT_FLOAT_EQ(q->position[0], 0.0f);
    const FLOORPATCH &dark_patch = r->floor_patches[5];
    EXPECT_FLOAT_EQ(q->texcoord[0], dark_patch.u + 1.0f / 4096);

    // ClearBloodStains empties everything.
    r->ClearBloodStains();
    EXPECT_EQ(r->stained_patch_count, 0);
    EXPECT_TRUE(r->stain_map.empty());
    EXPECT_TRUE(r->prestain_vertices.empty());
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(ShaderFrameTest, AFullPatchGridDropsTheSplatWhole)
{
    const float red[3] = {1, 0, 0};
    r->stained_patch_count = RenderShader::FLOOR_PATCHES - 2;
    // Four tiles needed, one patch left: the splat is dropped whole.
    r->storestainsub({0.24f, 0.24f, 0}, {1, 0, 0}, 0.01f, red);
    EXPECT_TRUE(r->prestain_vertices.empty());
    EXPECT_EQ(r->stained_patch_count, RenderShader::FLOOR_PATCHES - 1);
    // The tile that got the last patch still takes splats.
    r->storestainsub({0.2f, 0.2f, 0}, {1, 0, 0}, 0.005f, red);
    EXPECT_EQ(r->prestain_vertices.size(), 6u);
    EXPECT_EQ(r->stained_patch_count, RenderShader::FLOOR_PATCHES - 1);
}

TEST_F(ShaderFrameTest, AnImpactSplatsOnceLargeAndEightTimesSmall)
{
    options[OPT_BLOODSTAINS].value = 1;
    float red[4] = {1, 0, 0, 1};
    float rands[16];
    r->GetBloodRand(rands);
    for (float x : rands) {
        EXPECT_GE(x, 0.0f);
        EXPECT_LT(x, 1.0f);
    }
    // The main splat's width in the stain target tells its size: 4 * 2 *
    // size / 30.72 in clip units.
    struct Case {
        float vel[3];
        float h_per_size;
        float dir_x;
    } cases[] = {{{100, 0, 0}, 2.0f, 2.0f}, {{0, 0, 0}, 1.0f, 0.0f}};
    for (const Case &c : cases) {
        r->ClearStainVertex();
        const float pos[3] = {0.12f, 0.12f, 0};
        r->BloodImpact(pos, c.vel, 0.01f, red, rands);
        ASSERT_GE(r->prestain_vertices.size(), 9u * 6u);
        const PRESTAINVERTEX &a = r->prestain_vertices[0], &b = r->prestain_vertices[1];
        const float size = (b.position[0] - a.position[0]) * 30.72f / 8.0f;
        EXPECT_NEAR(size, 1.2f * 0.01f * c.h_per_size, 1e-4f) << c.vel[0];
        EXPECT_NEAR(a.direction[0], c.dir_x, 1e-5f);
    }
    options[OPT_BLOODSTAINS].value = 0;
    r->ClearStainVertex();
    const float pos[3] = {0, 0, 0}, vel[3] = {0, 0, 0};
    r->BloodImpact(pos, vel, 0.1f, red, rands);
    EXPECT_TRUE(r->prestain_vertices.empty());
}

TEST_F(ShaderFrameTest, DropsChainIntoStreams)
{
    options[OPT_FLUID].value = 1;
    r->BeginAll();
    auto drop = [&](double x, double y) {
        const double p[3] = {x, y, 1}, v[3] = {0, 0, 0};
        r->BlobD(p, v, 0.05f, 0);
        return r->blood_blobs_end - 1;
    };
    // A drop where slot 0's newest is joins slot 0 though others are free.
    BLOODBLOB *a = drop(0, 0);
    BLOODBLOB *b = drop(0, 0);
    EXPECT_EQ(b->neighbours[0], a);
    EXPECT_EQ(a->neighbours[2], b);
    EXPECT_EQ(r->blob_slots[0].newest, b);
    EXPECT_EQ(r->blob_slots[1].newest, nullptr);
    // Four more streams, then a drop near the third joins it.
    BLOODBLOB *s[5] = {b, drop(10, 0), drop(20, 0), drop(30, 0), drop(40, 0)};
    BLOODBLOB *c = drop(20.5, 0);
    EXPECT_EQ(c->neighbours[0], s[2]);
    EXPECT_EQ(c->neighbours[1], nullptr);
    EXPECT_EQ(s[2]->neighbours[2], c);
    BLOODBLOB *d = drop(20.6, 0);
    EXPECT_EQ(d->neighbours[1], s[2]);
    EXPECT_EQ(s[2]->neighbours[3], d);

    // The quads: a lone drop's missing neighbours, and its velocity.
    r->BeginAll();
    const double p0[3] = {0, 0, 1}, p1[3] = {5, 0, 1}, rest[3] = {0, 0, 0},
                 fast[3] = {30, 0, 0};
    r->BlobD(p0, rest, 0.1f, 0);
    r->BlobD(p1, fast, 0.2f, 0);
    options[OPT_REFLECTION].value = 0;
    r->drawblood();
    ASSERT_EQ(r->blood_particles_end - r->blood_particles, 12);
    const BLOODVERTEX &v = r->blood_particles[0];
    EXPECT_FLOAT_EQ(v.velocity_radius[0], 0.01f);
    EXPECT_FLOAT_EQ(v.neighbour0[3], 0.01f);
    EXPECT_FLOAT_EQ(v.neighbour2[3], 0.01f);
    EXPECT_FLOAT_EQ(v.corner[0], -0.2f);
    EXPECT_FLOAT_EQ(r->blood_particles[6].velocity_radius[0], 15.0f);
    EXPECT_FLOAT_EQ(r->blood_particles[6].corner[1], -0.4f);

    // The 513th drop of a frame is refused.
    r->BeginAll();
    for (int i = 0; i < RenderShader::MAX_BLOBS; i++)
        drop(i, 0);
    kvtest::StderrCapture err;
    drop(0, 0);
    EXPECT_EQ(err.text(), "Blood buffer full\n");
    EXPECT_EQ(r->blood_blobs_end - r->blood_blobs, RenderShader::MAX_BLOBS);
    r->EndAll();
}

// A stain after a hit and a falling drop, each against the same frame
// without it, at the pixel of the floor point and of the drop.
TEST_F(ShaderFrameTest, StainsAndDropsShowInTheFrame)
{
    options[OPT_REFLECTION].value = 0;
    options[OPT_BLOOD].value = 1;
    options[OPT_BLOODSTAINS].value = 1;
    options[OPT_FLUID].value = 1;
    const float eye[3] = {0, -3, 2}, target[3] = {0, 0, 0.5f};
    int sx = 0, sy = 0, dx = 0, dy = 0;
    auto frame = [&](const std::function<void()> &scene) {
        for (int i = 0; i < 3; i++) {
            lookfrom[i] = eye[i];
            lookat[i] = target[i];
        }
        render->BeginFrame();
        r->BeginAll();
        project(0, 0, 0, sx, sy);
        project(0.8f, 0, 1, dx, dy);
        scene();
        r->EndAll();
        glFinish();
    };
    auto px = [](int x, int y) { return kvtest::window_pixel(x, y, H); };
    float red[4] = {0.9f, 0.05f, 0.05f, 1};
    colour(0.9f, 0.05f, 0.05f, 1);
    frame([] {});
    const kvtest::Pixel floor_plain = px(sx, sy), air = px(dx, dy);
    float rands[16];
    for (int k = 0; k < 16; k++)
        rands[k] = 0.5f;
    frame([&] {
        const float pos[3] = {0, 0, 0}, vel[3] = {0, 0, 0};
        r->BloodImpact(pos, vel, 0.1f, red, rands);
    });
    frame([] {}); // the stain stays
    const kvtest::Pixel stained = px(sx, sy);
    frame([&] {
        const double p[3] = {0.8, 0, 1}, v[3] = {0, 0, -1};
        colour(0.9f, 0.05f, 0.05f, 1);
        r->BlobD(p, v, 0.15f, 0);
    });
    const kvtest::Pixel drop = px(dx, dy);
    EXPECT_GT(stained.r - stained.g, floor_plain.r - floor_plain.g + 30)
        << "plain " << floor_plain << " stained " << stained;
    EXPECT_GT(drop.r - drop.g, air.r - air.g + 30) << "air " << air << " drop " << drop;
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// ---- hair ----

namespace
{

custom_hair_t strand(int segments)
{
    custom_hair_t h;
    memset(&h, 0, sizeof h);
    h.enabled = 1;
    h.segments = segments;
    h.slices = 4;
    h.radius_start = 0.02f;
    h.radius_end = 0.01f;
    return h;
}

} // namespace

TEST_F(ShaderFrameTest, HairStrandsBecomeMeshesRecordedWithTheFigures)
{
    const int stride = 10;
    HairPoint points[3 * stride];
    memset(points, 0, sizeof points);
    // Strand k hangs from x = k, its points one above another.
    for (int k = 0; k < 3; k++)
        for (int n = 0; n < 4; n++) {
            points[k * stride + n].pos[0] = (float)k;
            points[k * stride + n].pos[2] = 0.1f * (float)n;
        }
    custom_hair_t hair[3] = {strand(4), strand(4), strand(4)};
    hair[1].enabled = 0;
    // The tube runs from the origin through the points; the last point only
    // turns its end cap.
    const VECTOR origin = {0, 0, -0.1f};
    const MATRIX m = {};
    auto max_x = [&](int k) {
        const RENDEROBJECT &mesh = r->hair_meshes[0][k].mesh;
        const VERTEX *v = (const VERTEX *)mesh.vertices;
        float x = -1e9f;
        for (int i = 0; i < mesh.unique_vertex_count; i++)
            x = std::max(x, v[i].position[0]);
        return x;
    };

    r->BeginAll();
    r->Hair(points, hair, 0, 1.0f, 0, origin, m, stride, 3, false);
    ASSERT_EQ(r->stored_characters_end - r->stored_characters, 2);
    EXPECT_EQ(r->stored_characters[0].mesh, &r->hair_meshes[0][0].mesh);
    EXPECT_EQ(r->stored_characters[1].mesh, &r->hair_meshes[0][2].mesh);
    EXPECT_EQ(r->stored_characters[1].material, 1);
    EXPECT_FLOAT_EQ(r->stored_characters[1].reflect_radius, 0.02f - 1.5f * 0.01f);
    EXPECT_EQ(r->hair_meshes[0][1].mesh.index_count, 0);
    // Hair 2 takes its points 2 x stride on: its tube lies around x = 2.
    EXPECT_NEAR(max_x(2), 2.02f, 0.03f);
    EXPECT_NEAR(max_x(0), 0.02f, 0.01f);

    // Unmoved, the mesh stays (no upload) and the strand is still recorded;
    // see-through hair joins the objects.
    const RENDEROBJECT &mesh0 = r->hair_meshes[0][0].mesh;
    const int indices = mesh0.index_count;
    r->BeginAll();
    ((VERTEX *)mesh0.vertices)[0].position[0] = 77.0f;
    r->Hair(points, hair, 0, 0.5f, 0, origin, m, stride, 3, false);
    EXPECT_EQ(((const VERTEX *)mesh0.vertices)[0].position[0], 77.0f) << "rebuilt unmoved";
    EXPECT_EQ(mesh0.index_count, indices);
    ASSERT_EQ(r->stored_objects_end - r->stored_objects, 2);
    EXPECT_EQ(r->stored_objects[0].material, 4);

    // A moved point rebuilds it; a point that is not a number counts as
    // moved.
    points[2].pos[0] = 0.5f;
    r->Hair(points, hair, 0, 1.0f, 0, origin, m, stride, 1, false);
    EXPECT_GT(max_x(0), 0.45f); // the mitred bend reaches a little past the point

    // Two points: both keep the root radius, nothing is not a number.
    custom_hair_t two = strand(2);
    HairPoint p2[2];
    memset(p2, 0, sizeof p2);
    p2[1].pos[2] = 0.1f;
    p2[0].drawn_pos[0] = NAN;
    r->BeginAll();
    r->Hair(p2, &two, 0, 1.0f, 1, origin, m, 2, 1, false);
    ASSERT_EQ(r->stored_characters_end - r->stored_characters, 1);
    EXPECT_FLOAT_EQ(r->stored_characters[0].reflect_radius, 0.02f);
    const RENDEROBJECT &mesh2 = r->hair_meshes[1][0].mesh;
    ASSERT_GE(mesh2.index_count, 3);
    const VERTEX *v = (const VERTEX *)mesh2.vertices;
    for (int i = 0; i < mesh2.unique_vertex_count; i++)
        ASSERT_FALSE(std::isnan(v[i].position[0]) || std::isnan(v[i].normal[0])) << i;
    r->EndAll();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// ---- OBJ models ----

namespace
{

// Two shapes: a triangle with coordinates (0, 0), (1, 1), (0.5, 0.5) and
// one stray index; a triangle with neither normals nor coordinates.
TinyOBJ model()
{
    TinyOBJ m;
    shape_t a;
    a.mesh.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    a.mesh.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    a.mesh.texcoords = {0, 0, 1, 1, 0.5f, 0.5f};
    a.mesh.indices = {0, 1, 2, 0};
    shape_t b;
    b.mesh.positions = {0, 0, 1, 1, 0, 1, 0, 1, 1};
    b.mesh.indices = {0, 1, 2};
    m.shapes = {a, b};
    return m;
}

} // namespace

TEST_F(ShaderFrameTest, ModelsBecomeMeshesWithTheirSlotsCoordinates)
{
    TinyOBJ m = model();
    options[OPT_OBJSHADOW].value = 2;
    struct Case {
        const char *what;
        std::function<void()> load;
        MESHPAIR *pair;
        float uv[3][2]; // of the first triangle
    } cases[] = {
        {"flag cell 17", [&] { r->LoadFlagObj(0, &m, 17, false); }, &r->flag_models[0],
         {{0.0625f, 0.875f}, {0.125f, 0.9375f}, {0.09375f, 0.90625f}}},
        {"belt row 2", [&] { r->LoadBeltObj(1, &m, 2, 0.25f, false); }, &r->belt_models[1],
         {{0, 0.5f}, {1, 0.75f}, {0.5f, 0.625f}}},
        {"belt row -1", [&] { r->LoadBeltObj(2, &m, -1, 0.25f, false); }, &r->belt_models[2],
         {{0, 0}, {1, 1}, {0.5f, 0.5f}}},
        {"world", [&] { EXPECT_TRUE(r->LoadWorldModel(&m, false)); }, &r->world_model_meshes,
         {{0, 0}, {1, 1}, {0.5f, 0.5f}}},
    };
    for (const Case &c : cases) {
        c.load();
        const RENDEROBJECT &mesh = c.pair->mesh;
        // Seven indices make two triangles; the second shape's triangle
        // comes after the first's.
        ASSERT_EQ(mesh.index_count, 6) << c.what;
        const VERTEX *v = (const VERTEX *)mesh.vertices;
        for (int i = 0; i < 3; i++) {
            EXPECT_NEAR(v[i].texcoord[0], c.uv[i][0], 1e-6f) << c.what << " " << i;
            EXPECT_NEAR(v[i].texcoord[1], c.uv[i][1], 1e-6f) << c.what << " " << i;
        }
        // Missing normals and coordinates stay zero, untransformed.
        EXPECT_FLOAT_EQ(v[3].position[2], 1.0f) << c.what;
        EXPECT_EQ(v[3].normal[2], 0.0f) << c.what;
        EXPECT_EQ(v[3].texcoord[1], 0.0f) << c.what;
        EXPECT_GT(c.pair->shadow.index_count, 0) << c.what;
    }
    // Shadow volumes only when wanted: "objshadow" 1 follows sharp shadows.
    options[OPT_OBJSHADOW].value = 1;
    zudiColor.sharp_shadow = false;
    r->LoadEnvobjModel(3, &m, false);
    EXPECT_EQ(r->envobj_models[3].shadow.index_count, 0);
    zudiColor.sharp_shadow = true;
    EXPECT_TRUE(r->LoadEnvobjModel(4, &m, false));
    EXPECT_GT(r->envobj_models[4].shadow.index_count, 0);
    EXPECT_FALSE(r->LoadLuaobjModel(5, nullptr, false));
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(ShaderFrameTest, ModelDrawsRecordTheirSlotsMesh)
{
    const float pos[3] = {1, 2, 3}, scale[3] = {1, 2, 2}, sides[3] = {1, 1, 1};
    Texture2 none;
    r->BeginAll();
    colour(0.2f, 0.4f, 0.6f, 1);
    r->DrawBodyObj(1, 21, pos, I12, scale, &none, nullptr, true, false);
    r->DrawJointObj(2, 19, pos, I12, scale, &none, nullptr, true, false);
    r->DrawFloorObj(3, 3, pos, I12, scale, &none, nullptr, false);
    r->BoxLuaModel(7, pos, ZERO, ZERO, I12, sides, 0, nullptr, nullptr, false, nullptr);
    r->SphereEnvModel(9, pos, ZERO, ZERO, I12, 0.5f, 2, nullptr, nullptr, true);
    r->DrawWorldModel(nullptr, false);

    ASSERT_EQ(r->stored_translucent_end - r->stored_translucent, 2);
    const STOREDOBJECT &ghost_body = r->stored_translucent[0];
    EXPECT_EQ(ghost_body.mesh, &r->body_models[1][21].mesh);
    EXPECT_EQ(ghost_body.texture_mode, 0);
    EXPECT_EQ(ghost_body.material, 4);
    EXPECT_FLOAT_EQ(ghost_body.reflect_radius, 0.8f * 3.0f);
    EXPECT_FLOAT_EQ(ghost_body.model_matrix[4], 2.0f);
    const STOREDOBJECT &sphere = r->stored_translucent[1];
    EXPECT_EQ(sphere.material, 0);
    EXPECT_EQ(sphere.env_mesh, nullptr);
    EXPECT_FLOAT_EQ(sphere.model_matrix[0], 1.0f);

    ASSERT_EQ(r->stored_objects_end - r->stored_objects, 4);
    const STOREDOBJECT &joint = r->stored_objects[0];
    EXPECT_TRUE(joint.translucent);
    EXPECT_EQ(joint.texture_mode, 0);
    EXPECT_EQ(joint.mesh, &r->joint_models[2][19].mesh);
    EXPECT_EQ(r->stored_objects[1].env_mesh, &r->floor_models[3][3].mesh);
    EXPECT_FALSE(r->stored_objects[1].translucent);
    const STOREDOBJECT &lua = r->stored_objects[2];
    EXPECT_EQ(lua.mesh, &r->luaobj_models[7].mesh);
    EXPECT_FLOAT_EQ(lua.model_matrix[0], 1.0f); // sides 1: scale 1
    const STOREDOBJECT &world = r->stored_objects[3];
    EXPECT_EQ(world.mesh, &r->world_model_meshes.mesh);
    EXPECT_FLOAT_EQ(world.reflect_radius, 10000.0f);
    EXPECT_EQ(world.bump_texture, r->empty_texture);
    EXPECT_FLOAT_EQ(world.color[1], 0.4f);

    // Occluder forms: a capsule two spheres, a box one.
    const float lift[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    r->CappedCylinderEnvModel(0, pos, ZERO, ZERO, lift, 1.0f, 0.25f, 1, nullptr, nullptr, false);
    r->BoxEnvModel(0, pos, ZERO, ZERO, lift, sides, 1, nullptr, nullptr, false);
    ASSERT_EQ(r->occluders_end - r->occluders, 3);
    EXPECT_FLOAT_EQ(r->occluders[0].z, 3.4f);
    EXPECT_FLOAT_EQ(r->occluders[1].z, 2.8f);
    EXPECT_FLOAT_EQ(r->occluders[1].radius, 0.5f);
    EXPECT_FLOAT_EQ(r->occluders[2].radius, 1.0f);
    EXPECT_EQ(r->stored_objects_end - r->stored_objects, 4);
    r->EndAll();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// ---- traced reflections ----

// A white sphere beside a red one, seen from the front: with tracing on,
// the white sphere's side that faces the red one mirrors it.
TEST_F(ShaderFrameTest, AFigurePartMirrorsTheOneBesideIt)
{
    options[OPT_REFLECTION].value = 0;
    zudiColor.sky_on = false;
    const float eye[3] = {0, -5, 1}, target[3] = {0, 0, 1};
    int x = 0, y = 0;
    auto frame = [&](int tracing) {
        options[OPT_RAYTRACING].value = tracing;
        for (int i = 0; i < 3; i++) {
            lookfrom[i] = eye[i];
            lookat[i] = target[i];
        }
        render->BeginFrame();
        r->BeginAll();
        project(0.4f, -0.3f, 1.0f, x, y);
        const float white[3] = {0, 0, 1}, red[3] = {1.05f, 0, 1};
        colour(1, 1, 1, 1);
        r->Sphere(white, ZERO, ZERO, I12, 0.5f, 0, nullptr, nullptr, nullptr);
        colour(1, 0, 0, 1);
        r->Sphere(red, ZERO, ZERO, I12, 0.5f, 0, nullptr, nullptr, nullptr);
        EXPECT_EQ(r->raytrace_objects.size(), 2u);
        r->EndAll();
        glFinish();
        return kvtest::window_pixel(x, y, H);
    };
    const kvtest::Pixel plain = frame(0), traced = frame(1);
    EXPECT_GT(traced.r - traced.g, plain.r - plain.g + 20)
        << "plain " << plain << " traced " << traced;
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// A red sphere over a half-transparent floor: with the mirror on, the floor
// where its image lies turns red; with the mirror off it keeps its colour.
TEST_F(ShaderFrameTest, AReflectiveFloorMirrorsTheFigure)
{
    zudiColor.sky_on = false;
    zudiColor.floor_color[3] = 0.4f;
    for (float &c : zudiColor.mirror_color)
        c = 1.0f;
    const float eye[3] = {0, -5, 1.5f}, target[3] = {0, 0, 1};
    int x = 0, y = 0;
    auto frame = [&](int mirror) {
        options[OPT_REFLECTION].value = mirror;
        for (int i = 0; i < 3; i++) {
            lookfrom[i] = eye[i];
            lookat[i] = target[i];
        }
        render->BeginFrame();
        r->BeginAll();
        // The eye's ray to the image at (0, 0, -1) meets the floor here.
        project(0, -2, 0, x, y);
        colour(1, 0, 0, 1);
        const float pos[3] = {0, 0, 1};
        r->Sphere(pos, ZERO, ZERO, I12, 0.6f, 0, nullptr, nullptr, nullptr);
        r->EndAll();
        glFinish();
        return kvtest::window_pixel(x, y, H);
    };
    const kvtest::Pixel plain = frame(0), mirrored = frame(1);
    EXPECT_GT(mirrored.r - mirrored.g, plain.r - plain.g + 20)
        << "plain " << plain << " mirrored " << mirrored;
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(ShaderFrameTest, PrimitiveDumpWritesTheFinestMeshesTheModelReaderLoadsBack)
{
    kvtest::TempDir dir;
    {
        kvtest::ChangeDir out(dir.path());
        r->PrimitiveObjDump();
    }
    struct Case {
        const char *file;
        const RENDEROBJECT *mesh;
    } cases[] = {
        {"cube.obj", &r->primitive_meshes[7].mesh},
        {"sphere.obj", &r->primitive_meshes[4].mesh},
        {"halfsphere1.obj", &r->halfsphere_meshes[0][4].mesh},
        {"halfsphere2.obj", &r->halfsphere_meshes[1][4].mesh},
        {"halfsphere3.obj", &r->halfsphere_meshes[2][4].mesh},
        {"halfsphere4.obj", &r->halfsphere_meshes[3][4].mesh},
        {"capsule.obj", &r->primitive_meshes[22].mesh},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const RENDEROBJECT &m = *c.mesh;
        ASSERT_GT(m.vertex_count, 0);
        ASSERT_GE(m.index_count, 36);
        std::vector<shape_t> shapes;
        ASSERT_TRUE(obj_load(shapes, dir.file(c.file).c_str(), dir.path().c_str()));
        ASSERT_EQ(shapes.size(), 1u);
        const mesh_t &got = shapes[0].mesh;
        // The file holds each vertex once; the reader gives one per corner.
        const std::string text = kvtest::read_file(dir.file(c.file));
        size_t lines = 0;
        for (size_t at = 0; (at = text.find("\nv ", at)) != std::string::npos; at++)
            lines++;
        EXPECT_EQ(lines + (text.rfind("v ", 0) == 0), (size_t)m.vertex_count);
        ASSERT_EQ(got.indices.size(), (size_t)m.index_count);
        ASSERT_GE(got.positions.size(), 3 * got.indices.size());
        ASSERT_EQ(got.normals.size(), got.positions.size());
        ASSERT_EQ(got.texcoords.size() * 3, got.positions.size() * 2);
        // Every face corner is the mesh's own vertex: position, normal and
        // texture coordinates.
        const VERTEX *v = reinterpret_cast<const VERTEX *>(m.vertices);
        int wrong = 0;
        for (int i = 0; i < m.index_count; i++) {
            const VERTEX &want = v[m.indices[i]];
            const unsigned k = got.indices[i];
            for (int a = 0; a < 3; a++) {
                wrong += std::fabs(got.positions[3 * k + a] - want.position[a]) > 1e-5f;
                wrong += std::fabs(got.normals[3 * k + a] - want.normal[a]) > 1e-5f;
            }
            for (int a = 0; a < 2; a++)
                wrong += std::fabs(got.texcoords[2 * k + a] - want.texcoord[a]) > 1e-5f;
        }
        EXPECT_EQ(wrong, 0);
    }
    // The four halves are four different meshes.
    for (int kind = 1; kind < 4; kind++)
        EXPECT_NE(kvtest::read_file(dir.file("halfsphere1.obj")),
                  kvtest::read_file(dir.file("halfsphere" + std::to_string(kind + 1) + ".obj")));
    // A folder that cannot take the files: said once per file, no crash.
    kvtest::StderrCapture err;
    {
        kvtest::ChangeDir out(dir.path());
        r->ExportRenderToObj(&r->primitive_meshes[7].mesh, "no/such/folder/cube.obj");
    }
    EXPECT_NE(err.text().find("Error: Export obj unable to open file no/such/folder/cube.obj"),
              std::string::npos);
}

TEST_F(ShaderFrameTest, AFrameLeavesTheGuiTransformAtThePixelMapping)
{
    render->BeginFrame();
    r->BeginAll();
    // Through the base slots, as the text printing calls them.
    render->gui_pushMatrix();
    render->gui_transTranslate(30, 40);
    render->gui_rotate(90);
    render->gui_pushMatrix();
    r->EndAll();
    const GuiTransform &g = r->gui;
    EXPECT_TRUE(g.gui_matrix_stack.empty());
    EXPECT_TRUE(g.gui_translation_stack.empty());
    const VEC2 top_left = g.apply(0, 0), bottom_right = g.apply((float)W, (float)H);
    EXPECT_NEAR(top_left.x, -1, 1e-6);
    EXPECT_NEAR(top_left.y, 1, 1e-6);
    EXPECT_NEAR(bottom_right.x, 1, 1e-6);
    EXPECT_NEAR(bottom_right.y, -1, 1e-6);
}
