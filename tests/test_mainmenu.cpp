// The menu panels: layout, clicks, localised captions and the scripted
// main menu.
#include <gtest/gtest.h>

#include <string>

#include <guichan/actionevent.hpp>
#include <guichan/widgets/container.hpp>

#include "gui/coregui.h"
#include "gui/kvbutton.h"
#include "game.h"
#include "gui/mainmenu.h"
#include "kv_displays_gui.h"
#include "lua_host_fixture.h"
#include "options.h"
#include "sdl.h"

namespace
{

// Sets one option for as long as the guard lives. The old value is read before the constructor
// body overwrites it, so guards nest: the last one built is the first to put its value back.
struct OptionGuard {
    explicit OptionGuard(int id, int value) : id(id), saved(options[id].value)
    {
        options[id].value = value;
    }
    ~OptionGuard() { options[id].value = saved; }
    int id, saved;
};

// The same for the GUI scale. A guard has to stand before the panel it is meant for, since the
// sizes are already checked right after the panel is built.
struct ScaleGuard {
    explicit ScaleGuard(float s) : saved(dpiScale) { dpiScale = s; }
    ~ScaleGuard() { dpiScale = saved; }
    float saved;
};

// A table with a row count that lies between the two built-in ones. The closing row with id -1 is
// not counted, so the panel is given 7.
static menu_t seven_rows[] = {
    {0, "a", 0, 1, 0, 0}, {1, "b", 0, 1, 0, 0}, {2, "c", 0, 1, 0, 0}, {3, "d", 0, 1, 0, 0},
    {4, "e", 0, 1, 0, 0}, {5, "f", 0, 1, 0, 0}, {6, "g", 0, 1, 0, 0}, {-1, nullptr, 0, 0, 0, 0},
};

// The fewer the rows, the lower the column starts: 190 for 8 rows, 200 for 7, 225 for 5. At scale
// 2 the 8-row numbers double to 140, 380 and 520.
TEST(MainMenuPanel, ColumnStartsByRowCountAndScales)
{
    struct Case {
        menu_t *table;
        int count;
        float scale;
        int x, first_y, width;
    } cases[] = {
        {menus, 8, 1.0f, 70, 190, 260},
        {fs_menus, 5, 1.0f, 70, 225, 260},
        {seven_rows, 7, 1.0f, 70, 200, 260},
        {menus, 8, 2.0f, 140, 380, 520},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " rows at scale " << c.scale);
        ScaleGuard scale(c.scale);
        gcn::Container top;
        MainMenu panel(&top, c.table, c.count);
        int y = c.first_y;
        for (int i = 0; i < c.count; i++) {
            KVButton *b = panel.button(i);
            EXPECT_EQ(b->getX(), c.x);
            EXPECT_EQ(b->getY(), y) << "button " << i;
            EXPECT_EQ(b->getWidth(), c.width);
            // The height is pinned at scale 2 alone; at scale 1 the walk down the column takes
            // whatever height the button reports.
            if (c.scale > 1.0f) {
                EXPECT_EQ(b->getHeight(), 52);
            }
            // The next button stands 3 scaled pixels below the last one. At scale 2 the second is
            // expected at 380 + 52 + 6 = 438.
            y = (int)(y + b->getHeight() + 3 * c.scale);
        }
        EXPECT_EQ(panel.getPanel()->getWidth(), (int)(350 * c.scale));
        EXPECT_EQ(panel.getPanel()->getHeight(), (int)(450 * c.scale));
    }
}

TEST(MainMenuPanel, ClassicPanelIsCentredAndOpensOnlyOnce)
{
    OptionGuard menu(OPT_NEWMENU, 0);
    // The screen's centre is (640, 360) and the unscaled panel is 350 x 450, so its corner is
    // expected at (465, 135).
    OptionGuard w(OPT_WIDTH, 1280), h(OPT_HEIGHT, 720);
    gcn::Container top;
    MainMenu panel(&top, menus, 8);
    EXPECT_FALSE(panel.isVisible());
    panel.close(); // closing a hidden panel changes nothing
    EXPECT_FALSE(panel.isVisible());

    panel.open();
    panel.open();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.getPanel()->getParent(), &top);
    EXPECT_EQ(panel.getPanel()->getX(), 640 - 175);
    EXPECT_EQ(panel.getPanel()->getY(), 360 - 225);
    // Just the last nine characters are compared, the length of "Free Play", because the caption
    // may carry a prefix.
    EXPECT_EQ(panel.button(0)->getCaption().substr(panel.button(0)->getCaption().size() - 9),
              "Free Play");
    EXPECT_NE(panel.button(0)->getHighLightCaption().find("^67> "), std::string::npos);

    panel.close();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(panel.getPanel()->getParent(), nullptr);
    panel.open(); // a second opening after a close is allowed
    EXPECT_EQ(panel.getPanel()->getParent(), &top);
}

// The panels as CoreGui owns them. An opened display leaves traces in globals, so the teardown
// also clears the previous display and the displays' arguments.
class MenuClicks : public testing::Test
{
  protected:
    void SetUp() override
    {
        saved_display = game_display;
        game_display = 0;
        coregui = new CoreGui();
    }
    void TearDown() override
    {
        delete coregui;
        coregui = nullptr;
        game_display = saved_display;
        set_prev_display(0);
        for (display_t &d : displays)
            d.argument = -1;
    }
    // Clicks the button whose action id is caption.
    static void click(MainMenu *panel, int count, const char *caption)
    {
        // The search goes by action id and not by the shown caption, so it still works after the
        // texts are localised.
        for (int i = 0; i < count; i++)
            if (panel->button(i)->getActionEventId() == caption) {
                panel->action(gcn::ActionEvent(panel->button(i), caption));
                return;
            }
        ADD_FAILURE() << "no button " << caption;
    }
    int saved_display = 0;
    OptionGuard menu{OPT_NEWMENU, 0};
};

TEST_F(MenuClicks, EachButtonOpensItsRowsDisplay)
{
    struct Case {
        // A pointer to member, because the table names a panel and the loop then looks it up in
        // the current coregui.
        MainMenu *CoreGui::*panel;
        int count;
        const char *caption;
        int display;
    } cases[] = {
        {&CoreGui::utilsmenu, 8, "Back", 17},    {&CoreGui::setupmenu, 8, "Back", 16},
        {&CoreGui::fsmenu, 5, "Back", 16},       {&CoreGui::setupmenu, 8, "Game Rules", 14},
        {&CoreGui::setupmenu, 8, "Utils", 21},   {&CoreGui::mainmenu, 8, "Setup", 17},
        {&CoreGui::utilsmenu, 8, "Credits", 38},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption);
        // 99 is none of the expected displays, so a click that did nothing cannot pass.
        game_display = 99;
        click(coregui->*c.panel, c.count, c.caption);
        EXPECT_EQ(game_display, c.display);
    }
    // An id that names no row does nothing.
    game_display = 99;
    coregui->mainmenu->action(gcn::ActionEvent(coregui->mainmenu->button(0), "Nothing"));
    EXPECT_EQ(game_display, 99);
}

TEST_F(MenuClicks, LocalisedButtonsKeepEnglishActionIds)
{
    MainMenu *setup = coregui->setupmenu;
    setup->localizeText();
    // The built-in text of 195 differs from its row's caption.
    const std::string caption = setup->button(4)->getCaption();
    // "Matchmaking" has eleven letters. It differs from the id "MatchMaking" in one capital, which
    // shows that the caption changed while the id stayed.
    EXPECT_EQ(caption.substr(caption.size() - 11), "Matchmaking");
    EXPECT_EQ(setup->button(4)->getActionEventId(), "MatchMaking");
    game_display = 99;
    click(setup, 8, "Options");
    EXPECT_EQ(game_display, 12);
}

class ScriptedMenu : public kvtest::ScriptHostTest
{
};

TEST_F(ScriptedMenu, EachRunTakesTheArgumentOnce)
{
    OptionGuard menu(OPT_NEWMENU, 1);
    // The script appends its argument in brackets to a global, so the number of runs and what each
    // received can be read afterwards. RUNS is nil before the first run, hence the fallback.
    script("system/menu_main.lua", "RUNS = (RUNS or '') .. '[' .. ARG .. ']'\n");
    gcn::Container top;
    MainMenu panel(&top, menus, 8);
    panel.setArg("15");
    EXPECT_STREQ(panel.scriptCommand(), "system/menu_main.lua 15");
    // The two opens and two closes below make just two runs. The first takes "15"; the second
    // finds the argument used up and gets an empty one.
    panel.open();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.getPanel()->getParent(), nullptr); // the panel itself never shows
    panel.open();
    panel.close();
    panel.close();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(global_string("RUNS"), "[15][]");

    // An argument too long for the command is cut, never overflowing it.
    panel.setArg(std::string(600, 'x').c_str());
    // The path and its blank take 21 characters, so the whole command would be 621 long. It is cut
    // to 511, which with the terminator makes 512.
    EXPECT_EQ(std::string(panel.scriptCommand()).size(), 511u);
}

} // namespace
