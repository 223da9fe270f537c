// The scripts the game ships under data/script/: every one the program
// loads is there, the menu shortcuts open their menus, and the scripted
// main menu shows, hides and answers clicks.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

// The pickers of Ctrl + M, Ctrl + L and Ctrl + G, driven by their keys:
// each row runs the game command a player would type, and Escape takes
// every hook of the picker away.
TEST_F(ShippedScriptTest, PickersRunTheCommandOfTheRowPicked)
{
    for (const char *name : {"system/panel.lua", "system/picker.lua"})
        ship(name);
    mkdir_p(dir.file("data/mod/sub"));
    kvtest::write_file(dir.file("data/mod/a.kvm"), "version 13\n");
    kvtest::write_file(dir.file("data/mod/sub/b.kvm"), "version 13\n");
    kvtest::write_file(dir.file("data/flames.dat"),
                       "# flames\nFLAME0 0; 1 100 90 0 1 240 120 20 255\n"
                       "FLAME0 0; 2 100 90 0 1 20 80 200 255\n");
    ASSERT_EQ(
        run("CALLS = ''\n"
            "run_cmd = function(c) CALLS = CALLS .. c .. ';' end\n"
            "set_gamerule = function(k, v) CALLS = CALLS .. 'rule ' .. k .. '=' .. v .. ';' end",
            "rec.lua"),
        0);
    const int UP = 273, DOWN = 274, RET = 13, ESC = 27, BACK = 8;
    struct Case {
        const char *script;
        std::vector<int> keys;
        const char *calls;
        bool closes; // the last row run closes the picker
    };
    const Case cases[] = {
        // Rows: [sub], a.kvm; in sub: [..], b.kvm. A world loaded closes
        // the picker.
        {"system/mods.lua", {DOWN, UP, RET, DOWN, RET}, "lm sub/b.kvm;", true},
        {"system/flames.lua", {DOWN, RET, UP, RET}, "loadflame 0 2;loadflame 0 1;", false},
        // The second rule is matchframes: its value typed over.
        {"system/gamerules.lua",
         {DOWN, RET, BACK, BACK, BACK, BACK, BACK, BACK, '7', '5', RET, DOWN, RET, ESC},
         "rule matchframes=75;",
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        ASSERT_EQ(run("CALLS = ''", "clear.lua"), 0);
        ship(c.script);
        ASSERT_EQ(host->parse_file2(c.script), 0);
        EXPECT_NE(hooks[HOOK_DRAW2D], -2);
        for (int k : c.keys)
            EXPECT_EQ(host->key_event_callback(k, 1, 0), 1) << k;
        EXPECT_EQ(global_string("CALLS"), c.calls);
        if (c.closes) {
            EXPECT_EQ(hooks[HOOK_DRAW2D], -2);
            continue;
        }
        EXPECT_EQ(host->key_event_callback(ESC, 1, 0), 1);
        EXPECT_EQ(host->key_event_callback(ESC, 0, 0), 0);
        EXPECT_EQ(hooks[HOOK_DRAW2D], -2);
        EXPECT_EQ(hooks[HOOK_KEY_UP], -2);
    }
}

TEST_F(ShippedScriptTest, MainMenuFlipsOnEachRunAndOpensWithAnArgument)
{
    for (const char *name : {"system/menu_main.lua", "system/panel.lua", "system/kc_purchase.lua"})
        ship(name);
    record_menus();
    struct Step {
        const char *line;
        bool shown;
    };
    const Step steps[] = {
        {"system/menu_main.lua", true},           {"system/menu_main.lua", false},
        {"system/menu_main.lua matchmake", true}, {"system/menu_main.lua register", true},
        {"system/menu_main.lua", false},          {"system/menu_main.lua", true},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.line);
        ASSERT_EQ(host->parse_file2(s.line), 0);
        EXPECT_EQ(hooks[HOOK_DRAW2D] != -2, s.shown);
        EXPECT_EQ(hooks[HOOK_MOUSE_BUTTON_DOWN] != -2, s.shown);
    }
}

// The scripted menu leads where the classic menu's four panels lead: each
// button of each page, clicked in turn, opens its menu number or lesson,
// and the page buttons and Back turn the pages.
TEST_F(ShippedScriptTest, MainMenuButtonsOpenTheirMenus)
{
    ship("system/menu_main.lua");
    record_menus();
    ASSERT_EQ(run("run_tutorial = function(n) MENUS = MENUS .. 't' .. n .. ' ' end "
                  "close_menu = function() MENUS = MENUS .. 'close ' end",
                  "rec2.lua"),
              0);
    ASSERT_EQ(host->parse_file2("system/menu_main.lua"), 0);
    // The buttons stand 46 pixels apart from y 176, from x 60; row 1 is
    // the top one.
    struct Click {
        int row;
        const char *opened; // what the click opened, "" for a page turn
    };
    const Click clicks[] = {
        // The main page. Each window closes the menu first.
        {1, "close 1 "},
        {2, "close 2 "},
        {4, "close 12 "},
        {6, "close 15 "},
        {7, "close 24 "},
        {8, "close 4 "},
        // Fight School: each lesson closes the menu first.
        {3, ""},
        {1, "close t1 "},
        {2, "close t2 "},
        {3, "close t3 "},
        {4, "close t4 "},
        {6, ""}, // below its five buttons: nothing
        {5, ""}, // Back to the main page
        // Setup.
        {5, ""},
        {1, "close 3 "},
        {2, "close 7 "},
        {4, "close 6 "},
        {5, "close 23 "},
        {6, "close 5 "},
        {7, "close 18 "},
        // Utils, and Back to Setup.
        {3, ""},
        {1, "close 9 "},
        {2, "close 20 "},
        {3, "close 21 "},
        {4, "close 17 "},
        {5, "close 8 "},
        {6, "close 16 "},
        {7, "close 22 "},
        {8, ""},
        {1, "close 3 "},
        // Back from Setup to the main page.
        {8, ""},
        {1, "close 1 "},
    };
    int step = 0;
    for (const Click &c : clicks) {
        SCOPED_TRACE("click " + std::to_string(step++) + " on row " + std::to_string(c.row));
        ASSERT_EQ(run("MENUS = ''", "clear.lua"), 0);
        EXPECT_EQ(host->mouse_button_event_callback(1, 1, 100, 196 + 46 * (c.row - 1)), 1);
        EXPECT_EQ(global_string("MENUS"), c.opened);
    }
    // The panel around the buttons takes the click; outside it the game's.
    ASSERT_EQ(run("MENUS = ''", "clear.lua"), 0);
    EXPECT_EQ(host->mouse_button_event_callback(1, 1, 50, 150), 1);
    EXPECT_EQ(host->mouse_button_event_callback(1, 1, 600, 190), 0);
    EXPECT_EQ(global_string("MENUS"), "");
    EXPECT_EQ(host->mouse_move_callback(100, 190), 0);

    // Ctrl + Y runs the menu with "settings_sounds": the sounds window.
    ASSERT_EQ(run("MENUS = ''", "clear.lua"), 0);
    ASSERT_EQ(host->parse_file2("system/menu_main.lua settings_sounds"), 0);
    EXPECT_EQ(global_string("MENUS"), "16 ");
}

// The lessons' shared runner loaded on its own says what it is; run by a
// lesson it says nothing of the kind, and once the lesson's last step is
// done its panel says the lesson is done and names the next one.
TEST_F(ShippedScriptTest, TheLessonRunnerSaysWhatItIsAndEachLessonEndsByNamingTheNext)
{
    mkdir_p(dir.file("data/script/tutorial"));
    for (const char *name : {"tutorial/lesson.lua", "system/panel.lua"})
        ship(name);
    // What is said and drawn is written down; no renderer draws here.
    const char *record = "ECHOED = '' echo = function(t) ECHOED = ECHOED .. t .. '|' end "
                         "DRAWN = '' draw_text = function(t) DRAWN = DRAWN .. t .. '|' end "
                         "set_color = function() end draw_quad = function() end "
                         "get_string_length = function(t) return 8 * #t end";
    ASSERT_EQ(run(record, "rec.lua"), 0);
    ASSERT_EQ(host->parse_file2("tutorial/lesson.lua"), 0);
    host->draw2d_callback();
    host->draw2d_callback();
    const std::string alone = global_string("ECHOED");
    EXPECT_NE(alone.find("the lessons' shared runner"), std::string::npos) << alone;
    EXPECT_EQ(alone.find('|'), alone.size() - 1) << "said more than once: " << alone;

    ASSERT_EQ(run(std::string(record) + R"(
        local lesson = dofile("tutorial/lesson.lua")
        LESSON = {}
        lesson.run{set = "t", state = LESSON, name = "the test lesson",
                   next = "Next: the second lesson.",
                   steps = {{title = "Only step", text = "Nothing to do.",
                             poll = function() return DONE end}}})",
                  "les.lua"),
              0);
    host->draw2d_callback();
    lua_pushboolean(L, 1);
    lua_setglobal(L, "DONE");
    host->draw2d_callback();
    host->draw2d_callback();
    EXPECT_EQ(global_string("ECHOED"), "");
    // The panel's lines, joined again where it wrapped them.
    std::string drawn = global_string("DRAWN");
    std::replace(drawn.begin(), drawn.end(), '|', ' ');
    EXPECT_NE(drawn.find("1/1  Only step"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("Lesson done"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("the test lesson"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("Next: the second lesson."), std::string::npos) << drawn;
}

// A player's startup.lua that sets itself up once behind a global of its
// own: a lesson is a full load, which takes every hook away and runs
// startup.lua again; the player's hook and wrapped function stand again,
// through the lesson and after it, and the wrap is not doubled.
TEST_F(ShippedScriptTest, AGuardedStartupSetUpStandsAgainThroughAndAfterALesson)
{
    mkdir_p(dir.file("data/script/tutorial"));
    for (const char *name : {"tutorial/lesson.lua", "system/panel.lua"})
        ship(name);
    script("startup.lua", kvtest::read_file(SHIPPED + "startup.lua") + R"(
if not MY_SETUP_DONE then
    MY_SETUP_DONE = true
    add_hook("enter_frame", "mine", function() MINE = (MINE or 0) + 1 end)
    local plain = tostring
    tostring = function(v) WRAPPED = (WRAPPED or 0) + 1 return plain(v) end
end
)");
    const char *quiet = "echo = function() end draw_text = function() end "
                        "set_color = function() end draw_quad = function() end "
                        "get_string_length = function(t) return 8 * #t end ";
    // A first full load as at start-up, then a lesson as Fight School
    // starts one, run to its end.
    script("first.lua", "FIRST = 1");
    ASSERT_EQ(host->parse_file("first.lua"), 0);
    script("les.lua", std::string(quiet) + R"(
        local lesson = dofile("tutorial/lesson.lua")
        LESSON = {}
        lesson.run{set = "t", state = LESSON, name = "a lesson",
                   steps = {{title = "Only step", text = "Nothing to do.",
                             poll = function() return DONE end}}})");
    ASSERT_EQ(host->parse_file("les.lua"), 0);
    const double frames_before = global_number("MINE");
    host->enter_frame_callback();
    EXPECT_EQ(global_number("MINE"), frames_before + 1) << "the hook is gone in the lesson";
    lua_pushboolean(L, 1);
    lua_setglobal(L, "DONE");
    host->draw2d_callback();
    host->draw2d_callback();
    ASSERT_EQ(run("LESSON_DONE = tostring(LESSON.done)", "done.lua"), 0);
    ASSERT_EQ(global_string("LESSON_DONE"), "true");
    host->enter_frame_callback();
    EXPECT_EQ(global_number("MINE"), frames_before + 2) << "the hook is gone after the lesson";

    // The next lesson: the same once more; the lesson's own globals stay.
    script("next.lua", "NEXT_LESSON = 1");
    ASSERT_EQ(host->parse_file("next.lua"), 0);
    host->enter_frame_callback();
    EXPECT_EQ(global_number("MINE"), frames_before + 3) << "the hook is gone in the next lesson";
    ASSERT_EQ(run("WRAPPED = 0 local _ = tostring(1)"), 0);
    EXPECT_EQ(global_number("WRAPPED"), 1) << "tostring is wrapped more than once";
    lua_getglobal(L, "LESSON");
    EXPECT_TRUE(lua_istable(L, -1)) << "a lesson's own global was taken away";
    lua_pop(L, 1);
}

// Every script under data/script/ holds a script: none is empty or a
// single line, and each one compiles.
TEST(ShippedScripts, NoScriptIsEmptyOrOneLine)
{
    lua_State *L = luaL_newstate();
    int seen = 0;
    for (const auto &e : std::filesystem::recursive_directory_iterator(SHIPPED)) {
        if (!e.is_regular_file() || e.path().extension() != ".lua")
            continue;
        seen++;
        std::ifstream in(e.path());
        std::string line;
        int lines = 0;
        while (std::getline(in, line))
            if (line.find_first_not_of(" \t\r") != std::string::npos)
                lines++;
        EXPECT_GT(lines, 1) << e.path() << " is empty or a single line";
        EXPECT_EQ(luaL_loadfile(L, e.path().c_str()), 0) << lua_tostring(L, -1);
        lua_settop(L, 0);
    }
    lua_close(L);
    EXPECT_GT(seen, 15);
}
