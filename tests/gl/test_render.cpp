// The renderer started by the facade in a real window: what it creates,
// what a frame leaves in the window, and the camera state it keeps.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cmath>
#include <vector>

#include "RenderBasic.h"
#include "RenderShader.h"
#include "camera.h"
#include "drawstuff.h"
#include "gl_fixture.h"
#include "kv_game_camera.h"
#include "options.h"
#include "texture.h"
#include "ZudiColor.h"

namespace
{

const int W = 160, H = 120;

// One window serves the whole suite, while the tests start and stop renderers inside it. The
// globals they touch are put back after each test, so the order of the tests does not matter.
class RendererTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(gl.open("renderer test", W, H, true)); }
    static void TearDownTestSuite() { gl.close(); }
    void SetUp() override
    {
        saved_options.keep({OPT_WIDTH, OPT_HEIGHT, OPT_SHADERS, OPT_GLEEINIT, OPT_BUMPMAPPING});
        options[OPT_WIDTH].value = W;
        options[OPT_HEIGHT].value = H;
        options[OPT_GLEEINIT].value = 1;
        saved_background = zudiColor;
    }
    void TearDown() override
    {
        // This runs after the bare renderer test too, where no renderer was started through the
        // facade.
        dsStopGraphics();
        saved_options.restore();
        zudiColor = saved_background;
        camera_look_down = false;
        for (int i = 0; i < 3; i++)
            lookat[i] = lookfrom[i] = 0.0f;
    }
    // The shader option has to be set before dsStartGraphics, which picks the renderer by it.
    // dsInit follows once a renderer exists.
    void start(int shaders)
    {
        options[OPT_SHADERS].value = shaders;
        dsStartGraphics();
        ASSERT_NE(render, nullptr);
        dsInit();
    }
    // glGetTexImage writes the whole of level 0, so w and h must be the texture's real size or the
    // buffer is overrun. The texture stays bound afterwards.
    static std::vector<unsigned char> texture_rgba(unsigned int id, int w, int h)
    {
        std::vector<unsigned char> px(w * h * 4);
        glBindTexture(GL_TEXTURE_2D, id);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    }
    // OpenGL matrices are stored by column: element 5 is the vertical scale, and elements 10 and
    // 14 are the two depth terms.
    static float projection(int i)
    {
        float m[16];
        glGetFloatv(GL_PROJECTION_MATRIX, m);
        return m[i];
    }

    static kvtest::GlWindow gl;
    kvtest::SavedOptions saved_options;
    ZudiColor saved_background;
};
kvtest::GlWindow RendererTest::gl;

// The step callback is a plain function without user data, so its count lives outside the test,
// which sets it to 0 before drawing.
static int steps = 0;
static void count_step(int)
{
    steps++;
}

TEST_F(RendererTest, FrameIsClearedToTheWorldBackground)
{
    start(0);
    EXPECT_NE(dynamic_cast<RenderBasic *>(render), nullptr);
    EXPECT_EQ(old_render, 0);

    zudiColor.background_color[0] = 0.2f;
    zudiColor.background_color[1] = 0.4f;
    zudiColor.background_color[2] = 0.6f;
    dsFunctions fns = {};
    fns.step = count_step;
    steps = 0;
    dsDrawFrame(W, H, &fns, 0);
    EXPECT_EQ(steps, 1);

    // The centre and two opposite corners together show that the clear reaches the whole window.
    const int points[3][2] = {{W / 2, H / 2}, {0, 0}, {W - 1, H - 1}};
    for (const auto &p : points) {
        unsigned char px[4];
        glReadPixels(p[0], p[1], 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        // The background times 255: 0.2 gives 51, 0.4 gives 102 and 0.6 gives 153.
        EXPECT_NEAR(px[0], 51, 1) << p[0] << "," << p[1];
        EXPECT_NEAR(px[1], 102, 1);
        EXPECT_NEAR(px[2], 153, 1);
    }
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(RendererTest, ShaderRendererThatCannotStartFallsBack)
{
    // A stain target the driver cannot complete fails the start (and writes
    // no report line into the resources folder).
    render_shader_faults.incomplete_target = 1;
    start(1);
    // The fault is switched off straight after the start so that no later start in this process
    // fails by it.
    render_shader_faults.incomplete_target = -1;
    EXPECT_NE(dynamic_cast<RenderBasic *>(render), nullptr);
    EXPECT_EQ(options[OPT_SHADERS].value, 0) << "the saved settings name what runs";
    EXPECT_EQ(old_render, 1) << "the next restart must see the change";

    ASSERT_NE(render->body_textures[3][20], nullptr);
    // The global tables must name the objects of the renderer that took over, not those of the one
    // that failed.
    EXPECT_EQ(body_textures[3][20], render->body_textures[3][20]);
    EXPECT_EQ(comicfx_textures[2][66], render->comicfx_textures[2][66]);
    EXPECT_EQ(luaobj_model[127], render->luaobj_model[127]);
    EXPECT_EQ(world_model, render->world_model);
    EXPECT_EQ(nz2Capsule[38], render->nz2Capsule[38]);
    EXPECT_EQ(aCap, render->aCap);
}

TEST_F(RendererTest, StopFreesTheSharedTexturesAndAStartRecreatesThem)
{
    start(0);
    for (int i = 0; i < 9; i++)
        EXPECT_NE(textures[i].texture, nullptr) << i;
    // The start fills slots 0 to 8 only, so the last slot is empty even while a renderer runs.
    EXPECT_EQ(textures[9].texture, nullptr);
    EXPECT_NE(flag_atlas[1], nullptr);
    Texture2 *first = render->icon_texture[0];
    EXPECT_NE(first, nullptr);

    dsStopGraphics();
    EXPECT_EQ(render, nullptr);
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(textures[i].texture, nullptr) << i;
    EXPECT_EQ(flag_atlas[0], nullptr);
    EXPECT_EQ(flag_atlas[1], nullptr);
    // A script's unload between a stop and the next start touches nothing
    // the stop deleted (it read freed slot objects before).
    EXPECT_EQ(luaobj_model[0], nullptr);
    dsUnloadLuaobjModel(0);
    dsReloadLuaObj();

    start(0);
    for (int i = 0; i < 9; i++)
        EXPECT_NE(textures[i].texture, nullptr) << i;
    EXPECT_NE(render->env_texture, 0u);
    EXPECT_NE(render->blood_texture, 0u);
}

// A renderer that implements nothing of its own.
class BareRender : public Render
{
  public:
    // The test also calls DeleteRender itself, so it runs twice on the same object and the second
    // call must find nothing left to free.
    ~BareRender() override { DeleteRender(); }
    void PrimitiveObjDump() override {}
};

TEST_F(RendererTest, BareRendererCannotStartDrawsNothingAndFreesEverything)
{
    // Built directly, not through dsStartGraphics, so the global renderer is not set. It still
    // needs the suite's window for its GL objects.
    BareRender bare;
    EXPECT_FALSE(bare.Start());
    EXPECT_EQ(bare.GetPrevTimex(), 0);
    float rands[16] = {7};
    bare.GetBloodRand(rands);
    EXPECT_EQ(rands[0], 7.0f) << "the caller's values stay";
    float pos[3] = {0, 0, 0}, R[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}, sides[3] = {1, 1, 1};
    bare.Box(pos, pos, pos, R, sides, 0, nullptr, nullptr, nullptr, false);
    bare.Sphere(pos, pos, pos, R, 1, 1, nullptr, nullptr, nullptr);
    EXPECT_FALSE(bare.LoadWorldModel(bare.world_model, false));
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);

    // These exist although Start returned false. Checking them first gives the null checks after
    // DeleteRender their meaning.
    ASSERT_NE(bare.usergroup_obj[3], nullptr);
    ASSERT_NE(bare.display_lists[DL_CAPSULE_BOTTOM], 0u);
    bare.DeleteRender();
    EXPECT_EQ(bare.usergroup_obj[3], nullptr);
    EXPECT_EQ(bare.comicfx_textures[3][66], nullptr);
    EXPECT_EQ(bare.world_model_bumpmap_texture, nullptr);
    EXPECT_EQ(bare.env_texture, 0u);
    EXPECT_EQ(bare.blood_texture, 0u);
    EXPECT_EQ(bare.display_lists[DL_ICOSPHERE], 0u);
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(textures[i].texture, nullptr) << i;
    EXPECT_EQ(flag_atlas[0], nullptr);
}

TEST_F(RendererTest, GeneratedTexturesHoldTheirMasks)
{
    start(0);
    std::vector<unsigned char> env = texture_rgba(render->env_texture, 16, 64);
    for (int row = 0; row < 64; row++) {
        // Alpha is flat at 127 up to row 30, climbs through 131, 191 and 251 in steps of 60, and
        // is 255 from row 34 on.
        int want = row <= 30 ? 127 : row == 31 ? 131 : row == 32 ? 191 : row == 33 ? 251 : 255;
        EXPECT_EQ(env[(row * 16 + 5) * 4 + 3], want) << "row " << row;
        EXPECT_EQ(env[(row * 16 + 5) * 4 + 0], 255);
    }

    std::vector<unsigned char> blood = texture_rgba(render->blood_texture, 128, 128);
    // The mask is a disc around (64, 64). With i = row - 64 and j = col - 64, row 1 and column 54
    // give 3906 + 90 = 3996, which is inside, while row 0 gives 4032 by itself and is outside.
    auto alpha = [&](int row, int col) { return blood[(row * 128 + col) * 4 + 3]; };
    EXPECT_EQ(alpha(0, 0), 0);
    EXPECT_EQ(alpha(0, 127), 0);
    EXPECT_EQ(alpha(127, 0), 0);
    EXPECT_EQ(alpha(127, 127), 0);
    EXPECT_EQ(alpha(64, 64), 255);
    EXPECT_EQ(alpha(0, 64), 0) << "i(i+1) = 4032 is outside";
    EXPECT_EQ(alpha(1, 64), 255);
    EXPECT_EQ(alpha(1, 54), 255) << "i(i+1) + j(j+1) = 3996";
}

TEST_F(RendererTest, CreatetextureSwapsRedAndBlueInTheCallersBuffer)
{
    start(0);
    unsigned char px[2 * 2 * 4] = {10, 20, 30, 40, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 9};
    // The swap is done in place: 10, 20, 30, 40 becomes 30, 20, 10, 40. A caller that uses its
    // buffer again finds it in the new order. The returned texture is deleted by the test.
    unsigned int id = render->createtexture(px, 2, 2);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(px[0], 30);
    EXPECT_EQ(px[2], 10);
    EXPECT_EQ(px[1], 20);
    EXPECT_EQ(px[3], 40);
    EXPECT_EQ(px[4], 3);
    EXPECT_EQ(px[6], 1);
    glDeleteTextures(1, &id);
}

TEST_F(RendererTest, CapsuleTablesSpanEquatorToPole)
{
    start(0);
    // Each band holds 13 points, so band 2 starts at index 26. The x component runs along the
    // capsule's axis: 0 on the equator, where y and z form a unit circle, and 1 at the pole.
    for (int p = 0; p < 13; p++) {
        EXPECT_EQ(render->nxCapsule[p], 0.0f) << "band 0 starts on the equator";
        EXPECT_NEAR(render->nx2Capsule[26 + p], 1.0f, 1e-5) << "band 2 ends at the pole";
        EXPECT_NEAR(render->ny2Capsule[26 + p], 0.0f, 1e-5);
        EXPECT_NEAR(render->nz2Capsule[26 + p], 0.0f, 1e-5);
        float x = render->nyCapsule[p], y = render->nzCapsule[p];
        EXPECT_NEAR(x * x + y * y, 1.0f, 1e-5);
    }
    EXPECT_NEAR(render->nyCapsule[3], 0.0f, 1e-5) << "a quarter turn after three steps";
    EXPECT_NEAR(render->nzCapsule[3], 1.0f, 1e-5);
}

TEST_F(RendererTest, IcosphereListHolds320Triangles)
{
    start(0);
    // A triangle takes 2 + 3 * 3 = 11 values, so 320 of them need 3520 of these 6400. If the
    // buffer overflowed, glRenderMode would return a negative count and the assertion on n would
    // fail.
    std::vector<GLfloat> buf(320 * 20);
    glFeedbackBuffer((GLsizei)buf.size(), GL_3D, buf.data());
    glRenderMode(GL_FEEDBACK);
    // Feedback records what is left after culling, so the triangles facing away would be missing
    // from the count.
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // With identity matrices the clip volume ends at 1 on each side. Halving the size keeps the
    // shape away from it, since a clipped triangle could come back with more than three vertices.
    glScalef(0.5f, 0.5f, 0.5f);
    glCallList(render->display_lists[DL_ICOSPHERE]);
    GLint n = glRenderMode(GL_RENDER);
    ASSERT_GT(n, 0);
    int polygons = 0;
    // Each record is the polygon token, the vertex count and three xyz triples, so the next one
    // starts 11 values on.
    for (GLint i = 0; i < n;) {
        ASSERT_EQ(buf[i], (GLfloat)GL_POLYGON_TOKEN);
        ASSERT_EQ(buf[i + 1], 3.0f);
        polygons++;
        i += 2 + 3 * 3;
    }
    EXPECT_EQ(polygons, 320);
}

TEST_F(RendererTest, FieldOfViewSurvivesTheOverlayPass)
{
    start(0);
    dsSetFov(70.0f);
    float want = 1.0f / tanf(35.0f * (float)M_PI / 180.0f);
    EXPECT_NEAR(projection(5), want, 1e-4);
    dsEnterOrtho();
    // The overlay pass has a 50 degree perspective of its own, a scale of about 2.14 against 1.43
    // for 70 degrees. Leaving it must bring back the field of view that was set, not a default.
    EXPECT_NEAR(projection(5), 1.0f / tanf(25.0f * (float)M_PI / 180.0f), 1e-4);
    dsExitOrtho();
    EXPECT_NEAR(projection(5), want, 1e-4);
}

TEST_F(RendererTest, SceneEndPicksTheNearPlaneForTheCameraDistance)
{
    start(0);
    RenderBasic *basic = dynamic_cast<RenderBasic *>(render);
    ASSERT_NE(basic, nullptr);
    EXPECT_EQ(basic->near_plane, 0.1f);
    // An empty scene is enough, as the near plane is chosen when the scene ends.
    render->BeginAll();
    render->EndAll();
    // No figure nearer than 150 units: the farthest band.
    EXPECT_EQ(basic->near_plane, 5.0f);
    float a = projection(10), b = projection(14);
    // For a perspective matrix, element 14 over (element 10 - 1) reduces to the near distance.
    // This shows that the new plane was loaded into OpenGL and not just stored in the field.
    EXPECT_NEAR(b / (a - 1.0f), 5.0f, 1e-3);
}

TEST_F(RendererTest, FrameCameraLooksFromEyeToTargetWithUpTurnedWhenLookingDown)
{
    start(0);
    lookfrom[0] = 0.0f;
    lookfrom[1] = -5.0f;
    // Eye and target are at the same height, so the view is level and the world's z axis falls
    // wholly on the camera's y axis, which makes the expected value exactly 1 or -1.
    lookfrom[2] = 1.0f;
    lookat[2] = 1.0f;
    for (bool down : {false, true}) {
        camera_look_down = down;
        render->BeginFrame();
        float m[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, m);
        // The camera's y axis is the world's z axis, or its opposite.
        EXPECT_NEAR(m[9], down ? -1.0f : 1.0f, 1e-5) << down;
        render->EndFrame();
    }
}

TEST_F(RendererTest, PickRayAndScreenProjectionMeetAtThePixel)
{
    start(0);
    lookfrom[1] = -5.0f;
    render->BeginFrame();
    double near_point[3], far_point[3], screen[3];
    // Both conversions need the camera that BeginFrame has set, so they run before EndFrame. The
    // far end of the ray through column 10 of the top row must project back to that pixel.
    dsWorldCoords(10.0f, 0.0f, near_point, far_point);
    dsScreenCoords((float)far_point[0], (float)far_point[1], (float)far_point[2], screen);
    EXPECT_NEAR(screen[0], 10.0, 0.01);
    EXPECT_NEAR(screen[1], 1.0, 0.01) << "the top row, measured from the top";
    dsScreenCoords((float)near_point[0], (float)near_point[1], (float)near_point[2], screen);
    // The near end of the ray lies on the near plane, where window depth is 0.
    EXPECT_NEAR(screen[2], 0.0, 1e-3);
    render->EndFrame();
}

} // namespace
