// The HUD pass drawn into a real window and read back: which overlays the
// options let through, the players' custom texts beside their icons, the
// lost-connection notice, the head avatars, and the cursor choice.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "drawstuff.h"
#include "events.h"
#include "font.h"
#include "game.h"
#include "gl_fixture.h"
#include "gui/coregui.h"
#include "kv_chat.h"
#include "kv_draw_hud_parts.h"
#include "lua_wrapper.h"
#include "menu.h"
#include "test_util.h"
#include <guichan/widgets/container.hpp>
#include <guichan/widgets/window.hpp>
#include "kv_draw.h"
#include "kv_game.h"
#include "match_fixture.h"
#include "options.h"
#include "struct.h"

namespace
{
// Each test sets options and game state, runs a drawing pass over a white screen, reads the pixels
// back and checks where the dark ones lie. The fixture starts the renderer and a two-player game,
// and switches off the options that let overlays through, so ink in a band comes from what the
// test turned on. hud() draws and measures in one step, while ink() only measures, for tests that
// call a drawing function themselves. The cursor test reads no pixels and checks the number chosen
// from the pointer, joint and script state.
const int W = 640, H = 480;

// Bounds are inclusive, in window pixels with y counted down from the top. The start values are
// inside out, so the first pixel found sets all four sides, and x1 stays -1 when there was none.
struct Box {
    int x0 = W, y0 = H, x1 = -1, y1 = -1;
    bool empty() const { return x1 < 0; }
};

// SetUp and TearDown override those of the built-in world, so both call the base versions by hand.
class HudDraw : public kvtest::WindowSuite<HudDraw, kvtest::BuiltInWorldTest>
{
  public:
    static kvtest::WindowSpec window() { return {"hud draw test", W, H, false}; }

  protected:
    void SetUp() override
    {
        // The values are kept before the lines below overwrite them.
        saved.keep({OPT_WIDTH, OPT_HEIGHT, OPT_SHADERS, OPT_GLEEINIT, OPT_HUD, OPT_DEBUG,
                    OPT_AVATAR, OPT_TEXT, OPT_CHAT, OPT_TIMER, OPT_EQUIPMENT, OPT_DL});
        // A renderer that fails to start ends SetUp here, before the world and the game are built.
        ASSERT_NO_FATAL_FAILURE(kvtest::start_fixed_renderer(W, H));
        kvtest::BuiltInWorldTest::SetUp();
        kvtest::start_default_game(2);
        // Only what a test switches on draws.
        for (int id :
             {OPT_HUD, OPT_DEBUG, OPT_AVATAR, OPT_TEXT, OPT_CHAT, OPT_TIMER, OPT_EQUIPMENT, OPT_DL})
            options[id].value = 0;
        gamestate.game_type = 0;
        gamestate.replay_mode = 0;
        no_avatar = 0;
        lua_cursor_deferred = -1;
    }
    void TearDown() override
    {
        // The custom data that tests write into players is zeroed so that no text or icon carries
        // over to the next test.
        for (int i = 0; i < 4; i++)
            memset(&get_player(i)->custom, 0, sizeof(custom_t));
        gamestate.game_type = 0;
        gamestate.num_bouts = 0;
        no_avatar = 0;
        kvtest::BuiltInWorldTest::TearDown();
        dsStopGraphics();
        // Options come back last, after the world and the renderer that ran under the test's
        // values are gone.
        saved.restore();
    }
    // The HUD pass over a white screen; the box of the pixels it darkened.
    Box hud(int y0 = 0, int y1 = H - 1)
    {
        glViewport(0, 0, W, H);
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        draw_hud(ws, get_gamerules(), get_net_gameinfo());
        return ink(y0, y1);
    }
    // Scans rows y0 to y1, clamped to the window, across the full width of the frame just drawn.
    Box ink(int y0, int y1)
    {
        glFinish();
        std::vector<unsigned char> px((size_t)W * H * 4);
        glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        Box b;
        for (int y = std::max(0, y0); y <= std::min(H - 1, y1); y++)
            for (int x = 0; x < W; x++) {
                // OpenGL returns the bottom row first, so window row 0 is read from buffer row
                // 479.
                const unsigned char *p = &px[((size_t)(H - 1 - y) * W + x) * 4];
                // One low channel is enough: pure red (255, 0, 0) counts as ink, a pale grey of
                // 200 does not.
                if (std::min({p[0], p[1], p[2]}) < 160) {
                    b.x0 = std::min(b.x0, x);
                    b.y0 = std::min(b.y0, y);
                    b.x1 = std::max(b.x1, x);
                    b.y1 = std::max(b.y1, y);
                }
            }
        return b;
    }
    kvtest::SavedOptions saved;
};

TEST_F(HudDraw, HudOptionGatesTheOverlays)
{
    options[OPT_DEBUG].value = 1;
    // The debug read-out is already on here, so an empty screen shows that the hud option alone
    // holds it back.
    EXPECT_TRUE(hud().empty()) << "option hud off";
    options[OPT_HUD].value = 1;
    const Box b = hud(290, 420);
    ASSERT_FALSE(b.empty());
    // The read-out lines from y 300 to 400 at x 10.
    EXPECT_GE(b.x0, 9);
    EXPECT_LE(b.x0, 14);
    EXPECT_LE(b.y0, 305);
    EXPECT_GE(b.y1, 400);
}

TEST_F(HudDraw, LostConnectionNoticeOnlyInANetworkGame)
{
    options[OPT_HUD].value = 1;
    EXPECT_TRUE(hud(280, 330).empty());
    gamestate.game_type = 1;
    const Box b = hud(280, 330);
    ASSERT_FALSE(b.empty());
    // The middle of the inked columns must lie within 4 pixels of 320.
    EXPECT_NEAR((b.x0 + b.x1) / 2, W / 2, 4);
    gamestate.replay_mode = 1;
    EXPECT_TRUE(hud(280, 330).empty()) << "a replay shows no notice";
}

TEST_F(HudDraw, CustomTextStandsBesideAvatarIconsAndBooster)
{
    options[OPT_AVATAR].value = 1;
    gamestate.game_type = 1;
    gamestate.num_bouts = 2;
    custom_t &c = get_player(0)->custom;
    strcpy(c.text, "Hi");
    c.item_value_7 = 1;
    c.has_icon = 1;
    c.has_clan_icon = 1;
    c.booster_colors[0] = c.booster_colors[1] = 3;
    // right_gap is the number of blank columns right of the text: 136 puts its last inked column
    // at 503, 104 at 535. The text thus moves 32 pixels right when the flag is set.
    struct Case {
        unsigned char no_avatar;
        int right_gap;
    } cases[] = {{0, 8 + 128}, {1, 8 + 96}};
    for (const Case &k : cases) {
        no_avatar = k.no_avatar;
        const Box b = hud(110, 140);
        ASSERT_FALSE(b.empty()) << (int)k.no_avatar;
        EXPECT_NEAR(W - 1 - b.x1, k.right_gap, 3) << (int)k.no_avatar;
    }
    // Three fighters: no custom texts.
    ws->num_players = 3;
    EXPECT_TRUE(hud(110, 140).empty());
}

TEST_F(HudDraw, HeadAvatarsDrawOnlyWithoutTheNoAvatarFlag)
{
    get_player(0)->custom.item_value_7 = 1;
    // Calls the avatar drawing directly, inside its own ortho section, so nothing else of the HUD
    // pass adds ink.
    auto avatar = [&]() {
        glViewport(0, 0, W, H);
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        dsEnterOrtho();
        draw_head_avatar();
        dsExitOrtho();
        // Player 0's square at the right edge, ending 142 pixels down.
        const Box b = ink(0, H - 1);
        return b;
    };
    const Box b = avatar();
    ASSERT_FALSE(b.empty());
    EXPECT_GE(b.x0, W - 32);
    EXPECT_GE(b.y0, 142 - 32);
    EXPECT_LE(b.y1, 142);
    no_avatar = 1;
    EXPECT_TRUE(avatar().empty());
}

// A window over the chat's corner leaves out the chat lines it stands over
// and every line above them (through its half-clear panel they would show
// and the longer ones would run out past its edge); the lines below it show
// whole. A window beside the lines, or one that draws no panel, hides none.
TEST_F(HudDraw, ChatLinesAWindowStandsOverAreLeftOut)
{
    options[OPT_HUD].value = 1;
    options[OPT_CHAT].value = 1;
    kvtest::TempDir dir;
    ASSERT_EQ(std::system(("mkdir -p '" + dir.file("data/script") + "'").c_str()), 0);
    kvtest::write_file(dir.file("data/script/startup.lua"), "");
    DIRodAvoruvo *host;
    {
        // The host is created with the temporary directory as the working directory, where the
        // empty startup script lies; the old directory returns at the end of the block.
        kvtest::ChangeDir cd(dir.path());
        host = new DIRodAvoruvo();
    }
    coregui = new CoreGui();
    chat_tab = 0;
    init_chat();
    set_chat_lines(5);
    for (int i = 0; i < 5; i++)
        push_chat_message(0, "/addbuddy[/ab] <playername", 4, 1);
    draw_chat_to_texture();
    KvMenu *m = get_chat_menu();
    ASSERT_EQ(m->visible, 5);
    // Redraws the HUD and measures a 14-pixel strip inside row i, set in from the row's top so
    // that ink from the row above is not counted.
    auto row = [&](int i) { return hud(m->getListPos(i) + 2, m->getListPos(i) + 15); };

    // The panel lives on the stack, so each case that adds it to the top container takes it out
    // again before coregui is deleted.
    gcn::Window panel;
    panel.setBaseColor(gcn::Color(255, 255, 255, 250));
    // Rows before first_shown must be blank. A box ending 6 pixels into row 2 hides rows 0 to 2,
    // giving 3. One that only touches row 1 also takes row 0 above it, giving 2. With alpha 0 even
    // a box over the whole height hides nothing.
    struct Case {
        const char *what;
        gcn::Rectangle box;
        int alpha;
        int first_shown;
    } cases[] = {
        {"no window", gcn::Rectangle(0, 0, 0, 0), 250, 0},
        {"over rows 0 to 2", gcn::Rectangle(0, 0, 300, m->getListPos(2) + 6), 250, 3},
        {"over the right end of row 1", gcn::Rectangle(100, m->getListPos(1) + 4, 400, 6), 250, 2},
        {"beside the lines", gcn::Rectangle(420, 0, 200, H), 250, 0},
        {"without a panel", gcn::Rectangle(0, 0, 300, H), 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        panel.setDimension(c.box);
        panel.setBaseColor(gcn::Color(255, 255, 255, c.alpha));
        if (c.box.width > 0)
            coregui->getTop()->add(&panel);
        for (int i = 0; i < 5; i++)
            EXPECT_EQ(row(i).empty(), i < c.first_shown) << "row " << i;
        if (c.box.width > 0)
            coregui->getTop()->remove(&panel);
    }
    delete coregui;
    // The pointer is global, so it is cleared to keep later tests from reaching the deleted GUI.
    coregui = nullptr;
    delete host;
}

TEST_F(HudDraw, CursorFollowsTheFigureTheDisplayAndTheScript)
{
    ws->game_paused = 1;
    select_player(0);
    gamestate.selected_joint = 1;
    mouse_on_player = 1;
    EXPECT_EQ(hud_cursor_type(), 1) << "a joint under the pointer";
    mouse_on_player = 0;
    EXPECT_EQ(hud_cursor_type(), 0);
    set_lua_cursor_override(2);
    // The pointer is back on the figure, which alone would give 1, so the 2 shows that the
    // script's choice wins.
    mouse_on_player = 1;
    EXPECT_EQ(hud_cursor_type(), 2) << "a script's cursor holds for the frame";
    // -1 lifts the override, and the choice falls back to the joint under the pointer.
    set_lua_cursor_override(-1);
    EXPECT_EQ(hud_cursor_type(), 1);
}

} // namespace
