// The shader renderer's frame: what the drawing operations record between
// BeginAll and EndAll, the occluders each object gets, and the frame the
// passes draw, read back from the window.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

#include "RenderShader.h"
#include "camera.h"
#include "drawstuff.h"
#include "gl_fixture.h"
#include "kv_shaderloader.h"
#include "options.h"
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
                    OPT_BUMPMAPPING, OPT_REFLECTION, OPT_DEPTHOFFIELD, OPT_BLUR, OPT_BLOOD});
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
