// Screen projections of the script API under the fixed-function renderer:
// a world point's window position as the draw3d hook's camera sees it,
// x from the left and y from the top, in whole pixels.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "camera.h"
#include "drawstuff.h"
#include "gl_fixture.h"
#include "lua_wrapper.h"
#include "options.h"
#include "render.h"
#include "test_util.h"

#include <lua.hpp>

namespace
{

const int W = 400, H = 300;

DIRodAvoruvo *drawing_host = nullptr;

// The frame's step: the 3D pass with the camera the frame has set.
void draw3d_step(int)
{
    render->BeginAll();
    drawing_host->draw3d_callback();
    render->EndAll();
}

class ScriptScreenPosTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(gl.open("script screen position test", W, H, true));
        saved.keep({OPT_WIDTH, OPT_HEIGHT, OPT_SHADERS, OPT_GLEEINIT, OPT_HIGHDPI});
        ASSERT_NO_FATAL_FAILURE(kvtest::start_fixed_renderer(W, H));
        ASSERT_EQ(std::system(("mkdir -p '" + dir.file("data/script") + "'").c_str()), 0);
        kvtest::write_file(dir.file("data/script/startup.lua"), "");
        cd = new kvtest::ChangeDir(dir.path());
        host = new DIRodAvoruvo();
    }
    void TearDown() override
    {
        delete host;
        delete cd;
        dsStopGraphics();
        saved.restore();
        for (int i = 0; i < 3; i++)
            lookat[i] = lookfrom[i] = 0.0f;
        gl.close();
    }
    double global(const char *name)
    {
        lua_State *L = host->getLuaState();
        lua_getglobal(L, name);
        const double v = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return v;
    }

    kvtest::GlWindow gl;
    kvtest::SavedOptions saved;
    kvtest::TempDir dir;
    kvtest::ChangeDir *cd = nullptr;
    DIRodAvoruvo *host = nullptr;
};

} // namespace

TEST_F(ScriptScreenPosTest, PointsProjectWithTheDrawnCamera)
{
    kvtest::write_file(dir.file("data/script/t.lua"), "set_event_hook('draw3d', function()\n"
                                                      "  CX, CY, CZ = get_screen_pos(0, 0, 1)\n"
                                                      "  UX, UY = get_screen_pos(0, 0, 1.5)\n"
                                                      "  RX, RY = get_screen_pos(0, 0.5, 1)\n"
                                                      "end)\n");
    ASSERT_EQ(host->parse_file2("t.lua"), 0);
    // The eye on the x axis looks back at the origin, 1 above the floor:
    // +y is to the right of the view.
    const float eye[3] = {5, 0, 1}, target[3] = {0, 0, 1};
    for (int i = 0; i < 3; i++) {
        lookfrom[i] = eye[i];
        lookat[i] = target[i];
    }
    drawing_host = host;
    dsFunctions fns = {};
    fns.step = draw3d_step;
    dsDrawFrame(W, H, &fns, 0);
    drawing_host = nullptr;

    EXPECT_NEAR(global("CX"), W / 2, 1);
    EXPECT_NEAR(global("CY"), H / 2, 1);
    // Depth lies between the planes: truncated, the whole part is 0.
    EXPECT_EQ(global("CZ"), 0);
    EXPECT_LT(global("UY"), global("CY") - 10);
    EXPECT_NEAR(global("UX"), global("CX"), 1);
    EXPECT_GT(global("RX"), global("CX") + 10);
    for (const char *v : {"CX", "CY", "UY", "RX"})
        EXPECT_EQ(global(v), (double)(long)global(v)) << v << " is not a whole pixel";
}

TEST_F(ScriptScreenPosTest, FieldOfViewRebuildsTheProjection)
{
    kvtest::write_file(dir.file("data/script/fov.lua"), "set_fov(30)");
    ASSERT_EQ(host->parse_file2("fov.lua"), 0);
    EXPECT_FLOAT_EQ(render->fov, 30);
    GLdouble projection[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    // The perspective's vertical scale is 1 / tan(fov / 2).
    EXPECT_NEAR(projection[5], 1 / std::tan(15 * M_PI / 180), 1e-6);
    kvtest::write_file(dir.file("data/script/fov.lua"), "set_fov('x')");
    ASSERT_EQ(host->parse_file2("fov.lua"), 0);
    EXPECT_FLOAT_EQ(render->fov, 0);
}
