// Script drawing under the fixed-function renderer, read back from the
// window: a quad of the draw2d hook in script pixels, a sphere of the
// draw3d hook where the camera sees it; screen positions of world points
// and the field of view as the drawn camera has them.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <lua.hpp>
#include <ode/ode.h>

#include "camera.h"
#include "drawstuff.h"
#include "font.h"
#include "gl_fixture.h"
#include "kv_draw.h"
#include "lua_wrapper.h"
#include "options.h"
#include "render.h"
#include "struct.h"
#include "test_util.h"

namespace
{

const int W = 400, H = 300;

std::function<void()> frame_body;
void step(int)
{
    if (frame_body)
        frame_body();
}

class ScriptDrawTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(gl.open("script drawing test", W, H, true));
        saved.keep({OPT_WIDTH, OPT_HEIGHT, OPT_SHADERS, OPT_GLEEINIT, OPT_HIGHDPI});
        ASSERT_NO_FATAL_FAILURE(kvtest::start_fixed_renderer(W, H));
        ASSERT_EQ(std::system(("mkdir -p '" + dir.file("data/script") + "'").c_str()), 0);
        kvtest::write_file(dir.file("data/script/startup.lua"), "");
        cd = new kvtest::ChangeDir(dir.path());
        host = new DIRodAvoruvo();
        saved_dpi = graphics_dpi;
    }
    void TearDown() override
    {
        frame_body = nullptr;
        delete host;
        delete cd;
        graphics_dpi = saved_dpi;
        dsStopGraphics();
        saved.restore();
        for (int i = 0; i < 3; i++)
            lookat[i] = lookfrom[i] = 0.0f;
        gl.close();
    }
    void load(const std::string &text)
    {
        kvtest::write_file(dir.file("data/script/t.lua"), text);
        ASSERT_EQ(host->parse_file2("t.lua"), 0);
    }
    void frame(std::function<void()> draw)
    {
        frame_body = [&draw]() {
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            draw();
        };
        dsFunctions fns = {};
        fns.step = step;
        dsDrawFrame(W, H, &fns, 0);
        frame_body = nullptr;
    }
    static kvtest::Pixel pixel(int x, int y) { return kvtest::window_pixel(x, y, H); }

    kvtest::GlWindow gl;
    kvtest::SavedOptions saved;
    kvtest::TempDir dir;
    kvtest::ChangeDir *cd = nullptr;
    DIRodAvoruvo *host = nullptr;
    float saved_dpi = 1;
};

bool red(kvtest::Pixel p)
{
    return p.r > 200 && p.g < 40 && p.b < 40;
}

TEST_F(ScriptDrawTest, Draw2dQuadFillsItsRectangleInScriptPixels)
{
    load("set_event_hook('draw2d', function() set_color(1, 0, 0, 1) draw_quad(10, 10, 5, 5) "
         "draw_quad(100, 100, 0, 5) end)");
    options[OPT_HIGHDPI].value = 1;
    graphics_dpi = 2;
    frame([]() { draw_hud(get_worldstate(), get_gamerules(), nullptr); });
    // Script (10, 10)-(15, 15) is window (20, 20)-(30, 30).
    EXPECT_TRUE(red(pixel(21, 21))) << pixel(21, 21);
    EXPECT_TRUE(red(pixel(28, 28))) << pixel(28, 28);
    EXPECT_FALSE(red(pixel(18, 25))) << pixel(18, 25);
    EXPECT_FALSE(red(pixel(32, 25))) << pixel(32, 25);
    EXPECT_FALSE(red(pixel(12, 12))) << pixel(12, 12);
    // The zero-width quad drew nothing.
    EXPECT_FALSE(red(pixel(201, 205))) << pixel(201, 205);

    options[OPT_HIGHDPI].value = 0;
    frame([]() { draw_hud(get_worldstate(), get_gamerules(), nullptr); });
    EXPECT_TRUE(red(pixel(12, 12))) << pixel(12, 12);
    EXPECT_FALSE(red(pixel(21, 21))) << pixel(21, 21);
}

TEST_F(ScriptDrawTest, Draw3dSphereShowsWhereTheCameraLooks)
{
    load("set_event_hook('draw3d', function() set_color(0, 0, 1, 1) "
         "draw_sphere(0, 0, 1, 0.5) end)");
    const float eye[3] = {5, 0, 1}, target[3] = {0, 0, 1};
    for (int i = 0; i < 3; i++) {
        lookfrom[i] = eye[i];
        lookat[i] = target[i];
    }
    auto scene = [this]() {
        render->BeginAll();
        host->draw3d_callback();
        render->EndAll();
    };
    frame(scene);
    const kvtest::Pixel centre = pixel(W / 2, H / 2);
    EXPECT_GT(centre.b, 60) << centre;
    EXPECT_GT(centre.b, centre.r + 30) << centre;
    const kvtest::Pixel corner = pixel(5, 5);
    EXPECT_LT(corner.b, 20) << corner;

    // Without the hook nothing is drawn there.
    load("set_event_hook('draw3d', nil)");
    frame(scene);
    EXPECT_LT(pixel(W / 2, H / 2).b, 20) << pixel(W / 2, H / 2);
}

// The rotation table of the _m forms for the Euler angles (degrees) of
// the other forms.
std::string rotation_table(double x, double y, double z)
{
    const double k = M_PI / 180.0;
    dMatrix3 R;
    dRFromEulerAngles(R, x * k, y * k, z * k);
    std::string t = "{";
    for (int i = 0; i < 12; i++) {
        char item[48];
        snprintf(item, sizeof item, "%sr%d = %.17g", i ? ", " : "", i, R[i]);
        t += item;
    }
    return t + "}";
}

TEST_F(ScriptDrawTest, ShapeCallsReadTheirSizesRotationAndTexture)
{
    auto picture = [this](const std::string &call) {
        const float eye[3] = {5, 0, 1}, target[3] = {0, 0, 1};
        for (int i = 0; i < 3; i++) {
            lookfrom[i] = eye[i];
            lookat[i] = target[i];
        }
        load("set_event_hook('draw3d', function() set_color(0, 0, 1, 1) " + call + " end)");
        frame([this]() {
            render->BeginAll();
            host->draw3d_callback();
            render->EndAll();
        });
        std::vector<unsigned char> px(W * H * 4);
        glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    };
    auto drawn = [](const std::vector<unsigned char> &px) {
        int n = 0;
        for (size_t i = 0; i < px.size(); i += 4)
            n += px[i] + px[i + 1] + px[i + 2] > 30;
        return n;
    };
    // The first frame loads the renderer's textures, which shade the
    // shapes from then on: every picture compared comes after it.
    picture("");
    const std::string T = rotation_table(30, 20, 10);
    struct Case {
        const char *name;
        std::string euler, table, other;
    };
    const Case cases[] = {
        {"box", "draw_box(0, 0, 1, 0.2, 1.2, 0.4, 30, 20, 10)",
         "draw_box_m(0, 0, 1, 0.2, 1.2, 0.4, " + T + ")",
         "draw_box(0, 0, 1, 0.2, 1.2, 0.4, 10, 20, 30)"},
        {"capsule", "draw_capsule(0, 0, 1, 1.0, 0.2, 30, 20, 10)",
         "draw_capsule_m(0, 0, 1, 1.0, 0.2, " + T + ")",
         "draw_capsule(0, 0, 1, 1.0, 0.2, 10, 20, 30)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<unsigned char> euler = picture(c.euler);
        EXPECT_GT(drawn(euler), 100);
        EXPECT_TRUE(euler == picture(c.table)) << "the two forms drew different pictures";
        EXPECT_FALSE(euler == picture(c.other)) << "the rotation was not read";
    }
    // A texture id that names no texture draws nothing, in either form.
    for (const std::string &call :
         {std::string("draw_box(0, 0, 1, 0.2, 1.2, 0.4, 30, 20, 10, 9999)"),
          "draw_box_m(0, 0, 1, 0.2, 1.2, 0.4, " + T + ", 9999)",
          std::string("draw_capsule(0, 0, 1, 1.0, 0.2, 30, 20, 10, 9999)"),
          "draw_capsule_m(0, 0, 1, 1.0, 0.2, " + T + ", 9999)"}) {
        SCOPED_TRACE(call);
        EXPECT_EQ(drawn(picture(call)), 0);
    }
}

} // namespace

// A script global as a number.
static double script_number(DIRodAvoruvo *host, const char *name)
{
    lua_State *L = host->getLuaState();
    lua_getglobal(L, name);
    const double v = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return v;
}

TEST_F(ScriptDrawTest, ScreenPositionsFollowTheDrawnCamera)
{
    load("set_event_hook('draw3d', function()\n"
         "  CX, CY, CZ = get_screen_pos(0, 0, 1)\n"
         "  UX, UY = get_screen_pos(0, 0, 1.5)\n"
         "  RX, RY = get_screen_pos(0, 0.5, 1)\n"
         "end)\n");
    // The eye on the x axis looks back at the origin, 1 above the floor:
    // +y is to the right of the view.
    const float eye[3] = {5, 0, 1}, target[3] = {0, 0, 1};
    for (int i = 0; i < 3; i++) {
        lookfrom[i] = eye[i];
        lookat[i] = target[i];
    }
    frame([this]() {
        render->BeginAll();
        host->draw3d_callback();
        render->EndAll();
    });
    auto v = [this](const char *name) { return script_number(host, name); };
    EXPECT_NEAR(v("CX"), W / 2, 1);
    EXPECT_NEAR(v("CY"), H / 2, 1);
    // Depth lies between the planes: truncated, the whole part is 0.
    EXPECT_EQ(v("CZ"), 0);
    EXPECT_LT(v("UY"), v("CY") - 10);
    EXPECT_NEAR(v("UX"), v("CX"), 1);
    EXPECT_GT(v("RX"), v("CX") + 10);
    for (const char *name : {"CX", "CY", "UY", "RX"})
        EXPECT_EQ(v(name), (double)(long)v(name)) << name << " is not a whole pixel";
}

TEST_F(ScriptDrawTest, FieldOfViewRebuildsTheProjection)
{
    load("set_fov(30)");
    EXPECT_FLOAT_EQ(render->fov, 30);
    GLdouble projection[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    // The perspective's vertical scale is 1 / tan(fov / 2).
    EXPECT_NEAR(projection[5], 1 / std::tan(15 * M_PI / 180), 1e-6);
    load("set_fov('x')");
    EXPECT_FLOAT_EQ(render->fov, 0);
}

// The shipped main menu measures its texts with get_string_length and fits
// them: the title inside the panel, each caption inside its button, in the
// fonts the program ships.
TEST_F(ScriptDrawTest, MainMenuScriptFitsItsTextsInItsPanelAndButtons)
{
    // The script's FONTS table is made with the host, from the font slots.
    InitKVFonts();
    // The shipped menu with the shipped start-up script, which gives the
    // hook functions.
    const std::string shipped = KV_SOURCE_DIR "/resources/data/script/";
    const std::string copy = "mkdir -p '" + dir.file("data/script/system") + "' && cp '" + shipped +
                             "system/menu_main.lua' '" + dir.file("data/script/system/") +
                             "' && cp '" + shipped + "startup.lua' '" + dir.file("data/script/") +
                             "'";
    ASSERT_EQ(std::system(copy.c_str()), 0);
    delete host;
    host = new DIRodAvoruvo();
    // Every quad and text the menu draws, the texts with their widths.
    load("QUADS, TEXTS = {}, {}\n"
         "local quad, text = draw_quad, draw_text\n"
         "function draw_quad(x, y, w, h, ...) QUADS[#QUADS + 1] = {x, y, w, h} "
         "return quad(x, y, w, h, ...) end\n"
         "function draw_text(t, x, y, f) TEXTS[#TEXTS + 1] = {t, x, y, get_string_length(t, f)} "
         "return text(t, x, y, f) end\n");
    ASSERT_EQ(host->parse_file2("system/menu_main.lua"), 0);
    frame([]() { draw_hud(get_worldstate(), get_gamerules(), nullptr); });
    load("local function inside(t, q) return t[2] >= q[1] and t[2] + t[4] <= q[1] + q[3] end\n"
         "MISFITS = ''\n"
         "if #TEXTS == 0 or #QUADS ~= #TEXTS then MISFITS = 'drew ' .. #TEXTS .. ' texts on ' .. "
         "#QUADS .. ' quads' end\n"
         "for i, t in ipairs(TEXTS) do\n"
         "  local q = QUADS[i]\n"
         "  if q == nil or not inside(t, q) or not inside(t, QUADS[1]) then\n"
         "    MISFITS = MISFITS .. t[1] .. ' ' .. t[4] .. ' wide at ' .. t[2] .. '; ' end\n"
         "end\n");
    lua_State *L = host->getLuaState();
    lua_getglobal(L, "MISFITS");
    const char *misfits = lua_tostring(L, -1);
    EXPECT_STREQ(misfits ? misfits : "(none)", "");
    lua_pop(L, 1);
}
