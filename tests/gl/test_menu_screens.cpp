// The screens drawn behind the menu displays, read back from a real
// window: the login backdrop fitted to a 1280 x 720 screen and the classic
// main-menu artwork.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "drawstuff.h"
#include "font.h"
#include "gl_fixture.h"
#include "gui/coregui.h"
#include "kv_draw_util.h"
#include "options.h"
#include "render.h"
#include "kv_draw.h"
#include "palette.h"
#include "texture.h"
#include "tga.h"
#include "sdl.h"

namespace
{

const int W = 1280, H = 720;

bool near(kvtest::Pixel p, int r, int g, int b, int tol)
{
    return std::abs(p.r - r) <= tol && std::abs(p.g - g) <= tol && std::abs(p.b - b) <= tol;
}

class MenuScreens : public kvtest::WindowSuite<MenuScreens>
{
  public:
    static kvtest::WindowSpec window() { return {"menu screens", W, H, false}; }

  protected:
    void SetUp() override
    {
        saved.keep({OPT_WIDTH, OPT_HEIGHT, OPT_SHADERS, OPT_GLEEINIT, OPT_NEWMENU});
        ASSERT_NO_FATAL_FAILURE(kvtest::start_fixed_renderer(W, H));
        // What the frames upload of the interface images.
        LoadQueuedTextures();
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
    }
    void TearDown() override
    {
        dsStopGraphics();
        saved.restore();
    }
    kvtest::Pixel at(int x, int y)
    {
        glFinish();
        return kvtest::window_pixel(x, y, H);
    }
    kvtest::SavedOptions saved;
};

TEST_F(MenuScreens, LoginBackdropFitsTheSplashToTheScreenHeight)
{
    ASSERT_NE(textures[7].texture, nullptr);
    ASSERT_EQ(textures[7].texture->height, 1024u);
    Go2d();
    draw_login_register_menu();
    Exit2d();
    // 720 / 1024 of the splash from y 0: its floor from y 562 down, its
    // left post at x 84..101 from y 296; the sky gradient elsewhere.
    const kvtest::Pixel floor = at(360, 700), post = at(92, 400), sky_top = at(1100, 50),
                        sky_low = at(1100, 540), splash_sky = at(360, 100);
    EXPECT_GT(floor.r, 140) << floor;
    EXPECT_LT(floor.b, floor.r) << floor;
    EXPECT_TRUE(near(post, 90, 60, 40, 12)) << post;
    // The gradient runs from the second colour near the top to the first
    // at the bottom.
    EXPECT_TRUE(near(sky_top, 215, 237, 253, 20)) << sky_top;
    EXPECT_TRUE(near(sky_low, 130, 157, 195, 14)) << sky_low;
    // The splash is clear above its floor: the gradient shows through.
    EXPECT_GT(splash_sky.b, 150) << splash_sky;
    EXPECT_GT(splash_sky.b, splash_sky.r) << splash_sky;
    // The floor runs on to the right edge of the screen.
    for (int x : {900, 1279}) {
        const kvtest::Pixel right = at(x, 700);
        EXPECT_TRUE(near(right, floor.r, floor.g, floor.b, 6)) << x << ": " << right;
    }
}

// The backdrop's sky is a texture of the renderer it was first drawn with:
// a renderer started again (a restart of the graphics, a new window) draws
// it anew, not from a texture name the old one gave back.
TEST_F(MenuScreens, LoginBackdropOutlivesARestartOfTheRenderer)
{
    Go2d();
    draw_login_register_menu();
    Exit2d();
    ASSERT_TRUE(near(at(1100, 50), 215, 237, 253, 20)) << at(1100, 50);
    dsStopGraphics();
    gl.close();
    ASSERT_NO_FATAL_FAILURE(gl.open("menu screens", W, H, false));
    ASSERT_NO_FATAL_FAILURE(kvtest::start_fixed_renderer(W, H));
    LoadQueuedTextures();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    Go2d();
    draw_login_register_menu();
    Exit2d();
    EXPECT_TRUE(near(at(1100, 50), 215, 237, 253, 20)) << at(1100, 50);
    EXPECT_TRUE(near(at(1100, 540), 130, 157, 195, 14)) << at(1100, 540);
}

TEST_F(MenuScreens, ClassicArtworkStandsAroundTheScreenCentre)
{
    options[OPT_NEWMENU].value = 0;
    dpiScale = 1.0f;
    Go2d();
    draw_menu();
    Exit2d();
    // The background image from the base point (640 - 172, 360 - 225):
    // light behind the logo, a slate behind the button column, which
    // starts 190 pixels down; outside it nothing is drawn.
    const kvtest::Pixel logo = at(468 + 300, 135 + 140), column = at(468 + 40, 135 + 300),
                        outside = at(50, 650);
    EXPECT_GT(logo.r, 150) << logo;
    EXPECT_TRUE(near(column, 100, 110, 126, 8)) << column;
    EXPECT_TRUE(near(outside, 0, 0, 0, 4)) << outside;
}

// Whether any pixel of the rectangle is brighter than level.
bool lit(int x0, int y0, int x1, int y1, int level = 60)
{
    std::vector<unsigned char> px((size_t)W * H * 4);
    glFinish();
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            const unsigned char *p = &px[((size_t)(H - 1 - y) * W + x) * 4];
            if (p[0] > level || p[1] > level || p[2] > level)
                return true;
        }
    return false;
}

TEST_F(MenuScreens, AboutScreenPrintsItsHeaderListAndFooter)
{
    ASSERT_EQ(dsInitFont(), 0);
    // The light texts of play, on the cleared black frame.
    colorset_nomenus();
    Go2d();
    draw_about();
    Exit2d();
    EXPECT_TRUE(lit(400, 25, 880, 75)) << "header";
    EXPECT_TRUE(lit(200, 150, 1080, 180)) << "first about line";
    EXPECT_TRUE(lit(200, 230, 1080, 260)) << "third about line";
    EXPECT_FALSE(lit(0, 600, 150, 680)) << "nothing at the left";
    // The footer has no shadow and text row 0 is dark: on a white frame.
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    Go2d();
    draw_about();
    Exit2d();
    bool dark = false;
    for (int x = 300; x < 980 && !dark; x += 2)
        for (int y = 690; y < 718 && !dark; y += 2)
            dark = at(x, y).r < 100;
    EXPECT_TRUE(dark) << "footer";
    dsKillFont();
}

TEST_F(MenuScreens, BoxedTextPrintsOnlyTheLinesThatFit)
{
    ASSERT_EQ(dsInitFont(), 0);
    unsigned short text[64];
    const char *words = "several words that need more than one line";
    int n = 0;
    for (const char *p = words; *p; p++)
        text[n++] = (unsigned char)*p;
    text[n] = 0;
    const int font = KV_FONTS->slot[MEDIUM];
    Go2d();
    set_color(1);
    // A line height above the box's height: no line fits.
    draw_boxed_text(text, font, 100, 100, 200, 20, 30);
    Exit2d();
    EXPECT_FALSE(lit(90, 90, 400, 200));
    Go2d();
    set_color(1);
    draw_boxed_text(text, font, 100, 300, 200, 200, 30);
    Exit2d();
    EXPECT_TRUE(lit(100, 300, 310, 330)) << "first line";
    EXPECT_TRUE(lit(100, 330, 310, 360)) << "second line";
    EXPECT_FALSE(lit(320, 300, 700, 500)) << "nothing past the box's width";
    dsKillFont();
}

} // namespace
