// The input, sound, graphics-option and link functions: what scripts read
// of the keyboard, the options and sound settings they change, the sound
// they play, and which links open_url lets through to the browser.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <thread>

#include <SDL.h>
#include <lua.hpp>

#include "config.h"
#include "kv_draw.h"
#include "lua_api_checks.h"
#include "lua_host_fixture.h"
#include "kv_shaderloader.h"
#include "options.h"
#include "sdl_sound.h"
#include "sound_test_util.h"

namespace
{

// Runs small Lua scripts against a live host and compares what they report with the C++ globals
// behind the functions. Options, sound categories, the SDL modifier state and the cursor override
// outlive a single test, so the fixture saves or resets them around it. A script hands its
// findings back through Lua globals: R for a number, MSG for a message and FAILS for checks that
// did not hold. The sound tests at the end use a separate fixture, which builds its own host in a
// sound folder and reads a log of played sounds.
class ScriptInputTest : public kvtest::ScriptHostTest
{
  protected:
    void SetUp() override
    {
        kvtest::ScriptHostTest::SetUp();
        // These are the options the tests write directly or change through a script. One that a
        // new test touches has to join the list, or its value carries over into later tests.
        for (int id : {OPT_SOUND, OPT_SOUNDVOLUME, OPT_SHADERS, OPT_BLUR, OPT_DEPTHOFFIELD})
            saved_options[id] = options[id].value;
        memcpy(saved_cats, sound_cats, sizeof saved_cats);
    }
    void TearDown() override
    {
        for (auto &kv : saved_options)
            options[kv.first].value = kv.second;
        memcpy(sound_cats, saved_cats, sizeof saved_cats);
        // SDL keeps a modifier state until it is set again, so a Shift left on here would still be
        // seen by the next test.
        SDL_SetModState(KMOD_NONE);
        set_lua_cursor_override(-1);
        kvtest::ScriptHostTest::TearDown();
    }
    // Puts the Lua check helpers in front of the body, so scripts can call check and check_cases.
    // ASSERT_EQ leaves only this helper when the script fails to run; the calling test carries on
    // with the failure recorded.
    void expect_script(const std::string &body)
    {
        ASSERT_EQ(run(std::string(kvtest::LUA_CHECKS) + body), 0);
        EXPECT_EQ(global_string("FAILS"), "");
    }

    std::map<int, int> saved_options;
    sound_cat_t saved_cats[NUM_SOUND_CATS];
};

} // namespace

TEST_F(ScriptInputTest, ModifierQueriesReturnTheMaskedBits)
{
    struct Case {
        int mods;
        const char *function;
        int expected;
    };
    // A query returns the raw SDL bits of its key, not a boolean: both Shift keys give 1 | 2 = 3,
    // and right Shift with Caps Lock gives 2 because the Caps bit is masked away. The right Alt
    // query ignores the left key, so KMOD_LALT yields 0.
    const Case cases[] = {
        {KMOD_LSHIFT | KMOD_RSHIFT, "get_keyboard_shift", 3},
        {KMOD_LSHIFT | KMOD_RSHIFT, "get_shift_key_state", 3},
        {KMOD_RSHIFT | KMOD_CAPS, "get_keyboard_shift", 2},
        {KMOD_RCTRL, "get_keyboard_ctrl", 0x80},
        {KMOD_LCTRL | KMOD_LALT, "get_keyboard_alt", 0x100},
        {KMOD_LALT, "get_right_alt_key_state", 0},
        {KMOD_RALT, "get_right_alt_key_state", 0x200},
        {KMOD_LGUI | KMOD_RGUI, "get_keyboard_gui", 0xc00},
        {KMOD_NUM | KMOD_LSHIFT, "get_keyboard_numlock", 0x1000},
        {KMOD_CAPS, "get_keyboard_capslock", 0x2000},
        {KMOD_SCROLL, "get_keyboard_scrolllock", KMOD_SCROLL},
        {KMOD_NONE, "get_keyboard_ctrl", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.function);
        SDL_SetModState((SDL_Keymod)c.mods);
        ASSERT_EQ(run(std::string("R = ") + c.function + "()"), 0);
        EXPECT_EQ(global_number("R"), c.expected);
    }
}

TEST_F(ScriptInputTest, KeyboardCursorSoundAndGraphicsSettings)
{
    // No depth-of-field programs here, whatever a renderer test left.
    support_dof(0);
    // With shaders off, enable_blur must return 0 and leave OPT_BLUR alone; the second half of the
    // test repeats the call with shaders on.
    options[OPT_SHADERS].value = 0;
    options[OPT_SOUNDVOLUME].value = 100;
    // The volume checks depend on their order. While sound is off get_volume reports 0, yet
    // set_volume(64) is still stored and shows up once sound is back on. A nonzero default flag is
    // reduced to 1, so 7 reads back as 1. In check_cases a row holds the expected message, the
    // function and its arguments; disable_sound fails there because it was given an argument at
    // all.
    expect_script(R"lua(
enable_menu_keyboard()
KEYBOARD_ON = true
set_mouse_cursor(5)
check("nil result", select("#", set_mouse_cursor(1)) == 1 and set_mouse_cursor(1) == nil)
set_mouse_cursor(5)
disable_sound()
check("silent volume", get_volume() == 0)
set_volume(64)
check("still silent", get_volume() == 0)
enable_sound()
check("volume", get_volume() == 64)
set_sound_category(3, 0, 7)
local enabled, keep = get_sound_category(3)
check("category", enabled == 0 and keep == 1)
check("blur needs shaders", enable_blur() == 0)
local dof = enable_depth_of_field(0.5, 20)
check("dof table", dof.supported == 0 and dof.Focal_Length == 0.5 and dof.fStop == 20)
dof = disable_depth_of_field(1, 2, 3)
check("dof kept", dof.Focal_Length == 0.5)
set_graphics_option(0, "0")
reload_graphics()
check_cases({
  {"Usage: disable_sound()", disable_sound, 1},
  {"Usage: enable_sound()", enable_sound, 0},
  {"Usage: volume = get_volume()", get_volume, 1},
  {"Usage: set_volume(integer volume)", set_volume},
  {"Usage: set_mouse_cursor(integer cursor[, bool instant])", set_mouse_cursor},
  {"Usage: play_sound(integer index[, number volume])", play_sound},
  {"sound index out of range", play_sound, 67},
  {"Usage:  set_sound_category(integer id, integer enable, integer default)", set_sound_category, 1, 1},
  {"category index out of range", set_sound_category, 17, 1, 1},
  {"Usage: enable, default = get_sound_category(integer id)", get_sound_category},
  {"Usage: enable, default = get_sound_category(integer id)", get_sound_category, 1, 2},
  {"category index out of range", get_sound_category, -1},
  {"Usage: enable_depth_of_field(number FocalLength, number fStop)", enable_depth_of_field, 1, 2, 3},
  {"Usage: set_graphics_option(integer option, string value)", set_graphics_option, 1},
  {"option index out of range", set_graphics_option, 11, "1"},
  {"Usage: open_url(string URL)", open_url},
})
)lua");
    EXPECT_TRUE(host->get_keyboard_on());
    // The stored number is not the script's own: the last call passed 5 and 2 is expected here,
    // while -1 further down gives 0.
    EXPECT_EQ(lua_cursor_deferred, 2);
    EXPECT_EQ(options[OPT_SOUND].value, 1);
    EXPECT_EQ(options[OPT_SOUNDVOLUME].value, 64);
    EXPECT_EQ(sound_cats[3].enabled, 0);
    EXPECT_EQ(sound_cats[3].keep_default, 1);
    EXPECT_EQ(options[OPT_BLUR].value, 0);
    // Depth of field is not available here, so it stays off.
    EXPECT_EQ(options[OPT_DEPTHOFFIELD].value, 0);
    EXPECT_EQ(options[OPT_SHADERS].value, 0);

    // Shaders go on before the script runs, since enable_blur looks at the option when it is
    // called. The closing set_graphics_option call then turns them off again, and blur keeps its
    // 1.
    options[OPT_SHADERS].value = 1;
    expect_script("check('blur', enable_blur() == 1) set_mouse_cursor(-1) disable_menu_keyboard()"
                  " set_graphics_option(0, '0')");
    EXPECT_EQ(options[OPT_BLUR].value, 1);
    EXPECT_EQ(lua_cursor_deferred, 0);
    EXPECT_FALSE(host->get_keyboard_on());
    // The settings row switched shaders off.
    EXPECT_EQ(options[OPT_SHADERS].value, 0);
}

TEST_F(ScriptInputTest, ErrnoTellsWhetherTheLastLoadFailed)
{
    // Calls get_errno directly on the Lua state. Going through run() would load another script,
    // and its result would replace the one being asked about.
    auto errno_now = [&]() {
        lua_getglobal(L, "get_errno");
        EXPECT_EQ(lua_pcall(L, 0, 1, 0), 0);
        const int v = (int)lua_tointeger(L, -1);
        // Takes the result off again, so repeated calls leave the Lua stack at the height they
        // found it.
        lua_pop(L, 1);
        return v;
    };
    EXPECT_EQ(run("error('broken')"), 1);
    EXPECT_EQ(errno_now(), 1);
    EXPECT_EQ(run("x = 1"), 0);
    EXPECT_EQ(errno_now(), 0);
}

TEST_F(ScriptInputTest, OpenUrlOpensOnlyLinksOfTheOwnDomain)
{
    // A browser of our own on the PATH writes down the address it got.
    const std::string log = dir.file("opened");
    kvtest::write_file(dir.file("xdg-open"), "#!/bin/sh\necho \"$1\" > '" + log + "'\n");
    // The shell looks for xdg-open on the PATH and needs the execute bit to start it.
    chmod(dir.file("xdg-open").c_str(), 0755);
    const std::string old_path = getenv("PATH") ? getenv("PATH") : "";
    // The test folder comes first, so this xdg-open is found before an installed one.
    setenv("PATH", (dir.path() + ":" + old_path).c_str(), 1);
    Config *saved = ::config;
    // This Config lives on the stack, so the global pointer has to be put back before the test
    // returns.
    Config own;
    own.setKey("webdomain", "kavoslam.test");
    ::config = &own;

    struct Case {
        const char *url;
        const char *opened; // null: refused
    };
    const Case cases[] = {
        {"https://kavoslam.test/forum", "https://kavoslam.test/forum"},
        {"http://kavoslam.test", "http://kavoslam.test"},
        {"kavoslam.test/x?y=1", "https://kavoslam.test/x?y=1"},
        {"https://www_2.kavoslam.test:8080/a", "https://www_2.kavoslam.test:8080/a"},
        {"https://forum.kavoslam.test#top", "https://forum.kavoslam.test#top"},
        {"https://evil.test/kavoslam.test", nullptr},
        {"https://a.b.kavoslam.test/", nullptr},
        {"https://kavoslam.testing.com/", nullptr},
        {"https://kavoslamxtest/", nullptr},
        {"HTTPS://kavoslam.test/", nullptr},
        {"ftp://kavoslam.test/", nullptr},
        {"javascript:kavoslam.test", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        // Removing the log first keeps the address of the previous case from passing for this one.
        std::remove(log.c_str());
        // pcall catches the refusal inside the script, so run() returns 0 in both outcomes and the
        // message decides.
        ASSERT_EQ(run(std::string(kvtest::LUA_CHECKS) + "local ok, msg = pcall(open_url, '" +
                      c.url + "')\nOK = ok MSG = msg"),
                  0);
        if (!c.opened) {
            EXPECT_EQ(global_string("MSG"),
                      "open_url() deprecated error: URL must be a Kavoslam link");
            continue;
        }
        EXPECT_EQ(global_string("MSG"), "<nil>");
        // The browser command may still be running when open_url returns, so the log is polled for
        // up to 200 x 25 ms = 5 seconds.
        for (int i = 0; i < 200 && kvtest::read_file(log).empty(); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        EXPECT_EQ(kvtest::read_file(log), std::string(c.opened) + "\n");
    }
    ::config = saved;
    setenv("PATH", old_path.c_str(), 1);
}

// play_sound through the real mixer on SDL's dummy driver.
class ScriptSoundTest : public kvtest::SoundFolder
{
  protected:
    void SetUp() override
    {
        kvtest::SoundFolder::SetUp();
        ASSERT_EQ(std::system(("mkdir -p '" + dir.file("data/script") + "'").c_str()), 0);
        // The real startup script is copied into the test folder, so it is in place by the time
        // the host is constructed.
        kvtest::write_file(dir.file("data/script/startup.lua"),
                           kvtest::read_file(KV_SOURCE_DIR "/resources/data/script/startup.lua"));
        host = new DIRodAvoruvo();
    }
    void TearDown() override
    {
        delete host;
        options[OPT_SOUND].value = 1;
        kvtest::SoundFolder::TearDown();
    }
    // Overwrites the same t.lua for each call and has the host run it by its bare name.
    void play(const char *call)
    {
        kvtest::write_file(dir.file("data/script/t.lua"), call);
        ASSERT_EQ(host->parse_file2("t.lua"), 0);
    }
    DIRodAvoruvo *host = nullptr;
};

TEST_F(ScriptSoundTest, AVolumePlaysWhileSoundIsOffAndTheShortFormDoesNot)
{
    options[OPT_SOUND].value = 0;
    play("play_sound(3)");
    EXPECT_TRUE(kvtest::played_log().empty());
    play("play_sound(3, 64)");
    ASSERT_EQ(kvtest::played_log().size(), 1u);
    // The 64 is the volume passed by the script; it is used as given although the sound option is
    // off.
    EXPECT_EQ(kvtest::played_log()[0], (kvtest::Played{4, 3, 7, 64}));

    options[OPT_SOUND].value = 1;
    options[OPT_SOUNDVOLUME].value = 100;
    // A fractional index is cut down, not rounded: 5.7 plays sound 5.
    play("play_sound(5.7)");
    ASSERT_EQ(kvtest::played_log().size(), 2u);
    EXPECT_EQ(kvtest::played_log()[1].sound, 5);
    EXPECT_EQ(kvtest::played_log()[1].channel, 7);
    EXPECT_EQ(kvtest::played_log()[1].set, 4);
}
