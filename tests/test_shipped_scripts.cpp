// The scripts the game ships under data/script/: every one the program
// loads is there, the menu shortcuts open their menus, and the scripted
// main menu shows, hides and answers clicks.
#include <gtest/gtest.h>

#include <string>

#include <lua.hpp>

#include "lua_host_fixture.h"
#include "lua_wrapper.h"
#include "test_util.h"

namespace
{

const std::string SHIPPED = KV_SOURCE_DIR "/resources/data/script/";

class ShippedScriptTest : public kvtest::ScriptHostTest
{
  protected:
    // Copies a shipped script into the scratch folder; open_menu records
    // its calls in MENUS instead of opening anything.
    void ship(const std::string &name) { script(name, kvtest::read_file(SHIPPED + name)); }
    void record_menus()
    {
        ASSERT_EQ(
            run("MENUS = '' open_menu = function(n) MENUS = MENUS .. n .. ' ' end", "rec.lua"), 0);
    }
};

} // namespace

TEST(ShippedScripts, EveryLoadedScriptIsShipped)
{
    const char *const names[] = {
        "startup.lua",
        "system/menu_main.lua",
        "system/mods.lua",
        "system/atmo.lua",
        "system/gamerules.lua",
        "system/replay_hud.lua",
        "system/replay_save.lua",
        "system/flames.lua",
        "system/clans.lua",
        "system/quest_popup.lua",
        "system/kc_purchase.lua",
        "tutorial/tutorial1.lua",
        "tutorial/tutorial6.lua",
        "tutorial/tutorial7.lua",
        "tutorial/fight_uke_v01.lua",
        "tutorial/cbpractice.lua",
    };
    for (const char *name : names) {
        FILE *f = fopen((std::string(KV_TEST_RESOURCES "/data/script/") + name).c_str(), "r");
        EXPECT_NE(f, nullptr) << name << " is missing from the built resources";
        if (f)
            fclose(f);
    }
}

TEST_F(ShippedScriptTest, MenuShortcutsOpenTheirMenus)
{
    record_menus();
    struct Case {
        const char *name;
        const char *menus;
    };
    const Case cases[] = {
        {"system/mods.lua", "7 "}, {"system/atmo.lua", "9 "}, {"system/gamerules.lua", "5 "}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(run("MENUS = ''", "clear.lua"), 0);
        ship(c.name);
        ASSERT_EQ(host->parse_file2(c.name), 0);
        EXPECT_EQ(global_string("MENUS"), c.menus);
    }
}

TEST_F(ShippedScriptTest, MainMenuFlipsOnEachRunAndOpensWithAnArgument)
{
    ship("system/menu_main.lua");
    record_menus();
    struct Step {
        const char *line;
        bool shown;
    };
    const Step steps[] = {
        {"system/menu_main.lua", true},           {"system/menu_main.lua", false},
        {"system/menu_main.lua matchmake", true}, {"system/menu_main.lua 15", true},
        {"system/menu_main.lua", false},          {"system/menu_main.lua", true},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.line);
        ASSERT_EQ(host->parse_file2(s.line), 0);
        EXPECT_EQ(hooks[HOOK_DRAW2D] != -2, s.shown);
        EXPECT_EQ(hooks[HOOK_MOUSE_BUTTON_DOWN] != -2, s.shown);
    }
}

TEST_F(ShippedScriptTest, MainMenuButtonsOpenTheirMenus)
{
    ship("system/menu_main.lua");
    record_menus();
    ASSERT_EQ(host->parse_file2("system/menu_main.lua"), 0);
    // The buttons stand 46 pixels apart from y 170, x 60 to 300.
    struct Click {
        int x, y;
        int consumed;
        const char *menus;
    };
    const Click clicks[] = {
        {280, 190, 1, "1 "},       // Free Play
        {100, 236, 1, "1 2 "},     // Multi Player
        {100, 420, 1, "1 2 8 "},   // Scripts
        {100, 466, 1, "1 2 8 4 "}, // Quit
        {50, 150, 1, "1 2 8 4 "},  // the panel around the buttons
        {600, 190, 0, "1 2 8 4 "}, // outside the menu: the game's
    };
    for (const Click &c : clicks) {
        SCOPED_TRACE(c.menus);
        EXPECT_EQ(host->mouse_button_event_callback(1, 1, c.x, c.y), c.consumed);
        EXPECT_EQ(global_string("MENUS"), c.menus);
    }
    EXPECT_EQ(host->mouse_move_callback(100, 190), 0);
}
