// The scripting host: the sandbox as the real interpreter sees it, script
// loading and its arguments, hooks, queues and error reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <lua.hpp>

#include "kv_console.h"
#include "lua_filebrowser.h"
#include "lua_host_fixture.h"
#include "lua_util.h"
#include "lua_wrapper.h"
#include "options.h"
#include "palette.h"
#include "render.h"
#include "util.h"

using kvtest::ScriptHostTest;

namespace
{

// A script prelude: check(name, ok) collects every failed check's name in
// FAILS, so that one load reports all of them.
const char *CHECK = "FAILS = ''\n"
                    "local function check(name, ok)\n"
                    "  if not ok then FAILS = FAILS .. name .. '; ' end\n"
                    "end\n";

// The processor time of this thread that fn takes, in milliseconds.
double thread_ms(const std::function<void()> &fn)
{
    // The clock counts the processor time of the calling thread, so waiting and the work of other
    // threads stay out of the result. For the same reason fn must do its work on this thread.
    timespec a, b;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
    fn();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
    // The nanosecond part may be negative, and the sum still comes out right: from 1 s 900 ms to 2
    // s 100 ms it is 1000 - 800 = 200 ms.
    return (b.tv_sec - a.tv_sec) * 1e3 + (b.tv_nsec - a.tv_nsec) / 1e6;
}

} // namespace

TEST_F(ScriptHostTest, IoOpenRefusesNamesAndWritesOutsideTheScriptFolder)
{
    // The two files lie in different folders and hold different texts, so a read shows which
    // folder it was answered from.
    kvtest::write_file(dir.file("root.txt"), "from the root");
    kvtest::write_file(dir.file("data/script/notes.txt"), "from the scripts");
    ASSERT_EQ(run(std::string(CHECK) + R"lua(
local function refused(...)
  local f, msg = io.open(...)
  return f == nil and msg == "invalid access"
end
check("dotdot", refused("../x"))
check("dotdot deeper", refused("sub/../../x"))
check("backslash", refused("..\\x"))
check("startup any case", refused("Startup.LUA"))
check("login store", refused("sub/KV_Login.dat"))
check("absolute", refused("/etc/passwd"))
-- Writes: only below data/script, never the game's own folders, never
-- the working folder.
check("write in root", refused("notes.txt", "w", true))
check("append in root", refused("notes.txt", "a", 1))
check("system", refused("system/menu_main.lua", "w"))
check("events", refused("Events/x.lua", "w+"))
check("kavoui", refused("kavoui/x.lua", "a"))
check("tutorial", refused("tutorial/x.lua", "r+"))
local w = io.open("out/../own.txt", "w")
check("dotdot write", w == nil)
w = io.open("own.txt", "w")
check("own write", w ~= nil)
if w then w:write("written") w:close() end
local r = io.open("root.txt", "r", true)
check("root read", r ~= nil and r:read("*a") == "from the root")
r = io.open("notes.txt", "r", 0)
check("in_root 0", r ~= nil and r:read("*a") == "from the scripts")
check("missing", io.open("nothing.txt") == nil)
-- The named forms of lines, input and output take the same checks.
check("lines dotdot", not pcall(io.lines, "../root.txt"))
check("output system", not pcall(io.output, "system/x.lua"))
local lines = {}
for l in io.lines("notes.txt") do lines[#lines + 1] = l end
check("lines read", lines[1] == "from the scripts")
)lua"),
              0);
    // The script ran to its end, or run would have failed above; this shows the checks that failed
    // by name. Its third argument to io.open picks the working folder, and a number 0 there counts
    // as false, although Lua itself takes 0 as true.
    EXPECT_EQ(global_string("FAILS"), "");
    // Read from outside the script, which proves that the file landed in data/script and that its
    // content was written.
    EXPECT_EQ(kvtest::read_file(dir.file("data/script/own.txt")), "written");
}

TEST_F(ScriptHostTest, ScriptsNeverKeepTheRemovedFunctions)
{
    // The first script puts functions of its own under the removed names and takes io.open away.
    // What it left must be gone when the next script starts.
    ASSERT_EQ(run(R"lua(
os.execute = print
os.exit = print
os.getenv = print
os.remove = print
os.rename = print
os.setlocale = print
io.popen = print
io.open = nil
package.loadlib = print
)lua",
                  "first.lua"),
              0);
    // A second load in the same Lua state: the removed names are nil again and io.open is a
    // function again, so the host resets them between loads and not just once at its start.
    ASSERT_EQ(run(std::string(CHECK) + R"lua(
for _, name in ipairs({"execute", "exit", "getenv", "remove", "rename", "setlocale"}) do
  check("os." .. name, os[name] == nil)
end
check("popen", io.popen == nil)
check("loadlib", package.loadlib == nil)
check("io.open back", type(io.open) == "function")
check("debug", debug == nil)
)lua"),
              0);
    EXPECT_EQ(global_string("FAILS"), "");
}

TEST_F(ScriptHostTest, RequireReadsScriptsAndTheBuiltInBitModuleOnly)
{
    mkdir_p(dir.file("data/script/lib"));
    // The script asks for this file as "lib.helper": in a module name the dot stands for the
    // folder separator.
    script("lib/helper.lua", "return { answer = 42 }");
    // The bit results are easy to follow: 12 and 10 share just the bit 8, while 5 and 3 differ in
    // the bits 4 and 2, which makes 6. An empty cpath leaves require no place to search for native
    // modules.
    ASSERT_EQ(run(std::string(CHECK) + R"lua(
local bit = require("bit")
check("bit", bit.band(12, 10) == 8 and bit.bxor(5, 3) == 6)
check("module", require("lib.helper").answer == 42)
check("no native", not pcall(require, "socket.core"))
check("no escape", not pcall(require, "..lib.helper"))
check("cpath", package.cpath == "")
)lua"),
              0);
    EXPECT_EQ(global_string("FAILS"), "");
}

TEST_F(ScriptHostTest, EveryLoaderRefusesPrecompiledChunks)
{
    // A real chunk of this interpreter, written as a script file.
    ASSERT_EQ(run("local f = io.open('compiled.lua', 'wb')\n"
                  "f:write(string.dump(function() COMPILED_RAN = true end))\n"
                  "f:close()\n"),
              0);
    // Both loaders of the host are tried on the file, and then each way a script has of loading
    // code itself.
    EXPECT_EQ(host->parse_file2("compiled.lua"), 1);
    EXPECT_EQ(host->parse_file("compiled.lua"), 1);
    // string.dump gives the binary form of a function. For load, the reader function hands over
    // the whole chunk once and then nil, which ends the input. The last check makes sure that the
    // refusal doesn't reach source text.
    ASSERT_EQ(run(std::string(CHECK) + R"lua(
local code = string.dump(function() COMPILED_RAN = true end)
check("loadstring", loadstring(code) == nil)
check("load", load(function() local c = code code = nil return c end) == nil)
check("loadfile", loadfile("compiled.lua") == nil)
check("dofile", not pcall(dofile, "compiled.lua"))
check("require", not pcall(require, "compiled"))
check("source still loads", loadstring("return 7")() == 7)
)lua"),
              0);
    EXPECT_EQ(global_string("FAILS"), "");
    // lua_getglobal pushes the value and yields nothing, so the comma expression supplies -1 as
    // the index of what was just pushed. A nil means that not one of the chunks ran.
    EXPECT_TRUE(lua_isnil(L, (lua_getglobal(L, "COMPILED_RAN"), -1)));
    // Takes off the value pushed inside the macro above, so the stack is as it was.
    lua_pop(L, 1);
}

TEST_F(ScriptHostTest, DofileAndLoadfileStayInTheirFolder)
{
    // Both library files count their runs, so the test can tell not just that a file was found but
    // how often each one ran.
    kvtest::write_file(dir.file("root_lib.lua"), "ROOT_LIB = (ROOT_LIB or 0) + 1");
    script("lib.lua", "SCRIPT_LIB = (SCRIPT_LIB or 0) + 1");
    ASSERT_EQ(run(std::string(CHECK) + R"lua(
dofile("lib.lua")
dofile("root_lib.lua", true)
dofile("root_lib.lua", 1)
check("dotdot dofile", not pcall(dofile, "../root_lib.lua"))
local f, msg = loadfile("../../root_lib.lua")
check("dotdot loadfile", f == nil and msg ~= nil)
check("missing", loadfile("none.lua") == nil)
)lua"),
              0);
    EXPECT_EQ(global_string("FAILS"), "");
    EXPECT_EQ(global_number("SCRIPT_LIB"), 1);
    // Two runs, one for the second argument true and one for 1: both select the working folder.
    EXPECT_EQ(global_number("ROOT_LIB"), 2);
}

TEST_F(ScriptHostTest, ScriptLinesSplitTheNameFromItsArguments)
{
    // The script copies both argument variables, because parse_file passes the arguments in ARG1
    // and parse_file2 in ARG.
    script("tool.lua", "SEEN1 = ARG1 SEEN = ARG");
    struct Case {
        const char *line;
        bool full;
        const char *arguments;
    };
    // The blanks between name and arguments go, be they spaces or a tab, while those inside and
    // after the arguments stay, as in "x  y ". Each line without arguments follows one with some,
    // so a value left over from the load before would show.
    const Case cases[] = {
        {"tool.lua  a b", true, "a b"},
        {"tool.lua", true, ""},
        {"tool.lua\tx  y ", false, "x  y "},
        {"tool.lua", false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        const int r = c.full ? host->parse_file(c.line) : host->parse_file2(c.line);
        ASSERT_EQ(r, 0);
        EXPECT_EQ(global_string(c.full ? "SEEN1" : "SEEN"), c.arguments);
    }
    // Names that leave the script folder are not loaded.
    kvtest::write_file(dir.file("data/evil.lua"), "EVIL = 1");
    // The file exists and would set EVIL, so the refusal comes from its name and not from a
    // missing file. A refused load returns 1 and also sets the flag read below.
    EXPECT_EQ(host->parse_file2("../evil.lua"), 1);
    EXPECT_EQ(host->parse_file("/etc/passwd"), 1);
    EXPECT_EQ(host->get_last_load_failed(), 1);
    // "<nil>" is what global_string gives for a global that isn't set.
    EXPECT_EQ(global_string("EVIL"), "<nil>");
}

TEST_F(ScriptHostTest, FullLoadsReplaceHooksAndRunStartupFirst)
{
    // The real startup script is kept and two lines are added, one to count its runs and one to
    // copy the argument variable it sees.
    script("startup.lua", kvtest::read_file(KV_SOURCE_DIR "/resources/data/script/startup.lua") +
                              "\nSTARTUP_RUNS = (STARTUP_RUNS or 0) + 1\nSTARTUP_ARG1 = ARG1\n");
    script("a.lua", "set_event_hook('enter_frame', function() A = (A or 0) + 1 end)");
    script("b.lua", "set_event_hook('end_game', function(t) B = t end)");
    // The argument x belongs to a.lua. The startup script runs first and must see an empty ARG1.
    ASSERT_EQ(host->parse_file("a.lua x"), 0);
    EXPECT_EQ(global_number("STARTUP_RUNS"), 1);
    EXPECT_EQ(global_string("STARTUP_ARG1"), "");
    // parse_file2 adds to what is there: the enter_frame hook of a.lua still fires after this
    // load, next to the end_game hook of b.lua.
    ASSERT_EQ(host->parse_file2("b.lua"), 0);
    host->enter_frame_callback();
    host->end_game_callback(2);
    EXPECT_EQ(global_number("A"), 1);
    EXPECT_EQ(global_number("B"), 2);

    // startup.lua itself neither clears the hooks nor runs twice.
    ASSERT_EQ(host->parse_file("startup.lua"), 0);
    // One run more and not two, so loading startup.lua by name doesn't run it a second time ahead
    // of itself.
    EXPECT_EQ(global_number("STARTUP_RUNS"), 2);
    host->enter_frame_callback();
    EXPECT_EQ(global_number("A"), 2);

    // A full load of another script drops the hooks set so far: the frame fired next leaves A at
    // 2.
    ASSERT_EQ(host->parse_file("b.lua"), 0);
    host->enter_frame_callback();
    EXPECT_EQ(global_number("A"), 2);
}

TEST_F(ScriptHostTest, AFailedStartupFailsNoLaterLoad)
{
    script("startup.lua", "this is not lua");
    script("fine.lua", "FINE = 1");
    // A syntax error in the startup script must show neither in the result of the load nor in the
    // flag for the last load.
    EXPECT_EQ(host->parse_file("fine.lua"), 0);
    EXPECT_EQ(host->get_last_load_failed(), 0);
    EXPECT_EQ(global_number("FINE"), 1);
    // Here the script itself fails, while it runs and not while it is read; that does count as a
    // failed load.
    script("broken.lua", "error('stop')");
    EXPECT_EQ(host->parse_file("broken.lua"), 1);
    EXPECT_EQ(host->get_last_load_failed(), 1);
}

TEST_F(ScriptHostTest, SetEventHookSetsReplacesAndClears)
{
    // A missing or a surplus argument raises the usage text, and so does a name that is no string
    // raise an error. A string that names no hook is accepted without one.
    ASSERT_EQ(run(std::string(CHECK) + R"lua(
set_event_hook("draw2d", function() DRAWN = (DRAWN or 0) + 1 end)
check("usage", not pcall(set_event_hook, "draw2d"))
local ok, msg = pcall(set_event_hook, "draw2d", print, 3)
check("usage text", not ok and msg == "Usage: set_event_hook(string hook_name, function callback)")
check("unknown", pcall(set_event_hook, "no_such_hook", print))
check("bad name", not pcall(set_event_hook, {}, print))
)lua"),
              0);
    EXPECT_EQ(global_string("FAILS"), "");
    host->draw2d_callback();
    EXPECT_EQ(global_number("DRAWN"), 1);
    // A value that is no function takes the hook away without an error, so the count stays at 1
    // when the event fires next.
    ASSERT_EQ(run("set_event_hook('draw2d', 5)"), 0);
    host->draw2d_callback();
    EXPECT_EQ(global_number("DRAWN"), 1);
    // This hook is set and then removed with nil before an event fires. Had it survived, DRAWN
    // would read 10 below.
    ASSERT_EQ(run("set_event_hook('draw2d', function() DRAWN = 10 end)"), 0);
    ASSERT_EQ(run("set_event_hook('draw2d', nil)"), 0);
    host->draw2d_callback();
    EXPECT_EQ(global_number("DRAWN"), 1);
}

TEST_F(ScriptHostTest, OnlyNumbersAndNumericStringsConsumeAKey)
{
    struct Case {
        const char *result;
        int consumed;
    };
    // The last three rows carry the rule: a number passes on, a numeric string is converted, and
    // 2.9 loses its fraction and gives 2. Booleans, nil, tables and other strings give 0, so a
    // script that returns true doesn't take the key.
    const Case cases[] = {{"true", 0},  {"false", 0}, {"nil", 0}, {"{}", 0},
                          {"'yes'", 0}, {"1", 1},     {"'1'", 1}, {"2.9", 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.result);
        // Setting the hook again replaces the one from the row before, so each row tests its own
        // return value.
        ASSERT_EQ(run(std::string("set_event_hook('key_down', function(key, scancode) KEY = key "
                                  "SCAN = scancode return ") +
                      c.result + " end)"),
                  0);
        // The host passes key, pressed state and scancode, whereas the script gets just the key
        // and the scancode.
        EXPECT_EQ(host->key_event_callback(97, 1, 4), c.consumed);
        EXPECT_EQ(global_number("KEY"), 97);
        EXPECT_EQ(global_number("SCAN"), 4);
    }
    // Releases fire key_up, not key_down.
    EXPECT_EQ(host->key_event_callback(97, 0, 4), 0);
}

TEST_F(ScriptHostTest, AFailingHookKeepsFiringAndIsReportedOnce)
{
    // The file lies in the system folder because errors are listed for scripts from there, as the
    // second half of the test shows with a script elsewhere.
    script("system/bad.lua", "set_event_hook('enter_frame', function() CALLS = (CALLS or 0) + 1 "
                             "error('broken') end)");
    ASSERT_EQ(host->parse_file2("system/bad.lua"), 0);
    for (int i = 0; i < 3; i++)
        EXPECT_NE(host->enter_frame_callback(), 0);
    // The hook was called all three times: an error doesn't take it out of its slot, even though
    // the list below gets a single entry.
    EXPECT_EQ(global_number("CALLS"), 3);
    // An ASSERT, since the next line reads the first entry.
    ASSERT_EQ(errorsList.size(), 1u);
    EXPECT_NE(errorsList[0].find("data/script/system/bad.lua"), std::string::npos);
    EXPECT_NE(luaStackTrace.find("bad.lua"), std::string::npos);

    // Errors of players' scripts elsewhere are never reported.
    errorsList.clear();
    ASSERT_EQ(run("set_event_hook('enter_frame', function() error('mine') end)", "mine.lua"), 0);
    host->enter_frame_callback();
    EXPECT_TRUE(errorsList.empty());
}

// A hook fired while a script runs (a game function the script called
// fires it) runs under a message handler of its own: its error still comes
// with its trace, whatever the calling function was given, and the script
// goes on.
TEST_F(ScriptHostTest, AHookFiredInsideAScriptsCallHasItsOwnHandler)
{
    // Gives the script a function that fires a hook from inside its own call. The lambda has to do
    // without captures to serve as a Lua C function, so it asks get_lua_wrapper for the host.
    lua_register(L, "fire_enter_frame", [](lua_State *S) -> int {
        lua_pushinteger(S, get_lua_wrapper()->enter_frame_callback());
        return 1;
    });
    // The call is given two arguments, so values are already on the stack of the calling function
    // when the hook fires. STATUS receives the error code of the hook, and AFTER shows that the
    // script ran past the failed call.
    script("system/nested.lua", "set_event_hook('enter_frame', function() error('nested') end)\n"
                                "STATUS = fire_enter_frame(12, 'x')\n"
                                "AFTER = 1");
    // Emptied first, so the trace found below comes from this load.
    luaStackTrace.clear();
    ASSERT_EQ(host->parse_file2("system/nested.lua"), 0);
    EXPECT_EQ(global_number("STATUS"), LUA_ERRRUN);
    EXPECT_EQ(global_number("AFTER"), 1);
    EXPECT_NE(luaStackTrace.find("nested.lua"), std::string::npos);

    // Back at the bottom of the stack, the hook fires from the host again.
    luaStackTrace.clear();
    EXPECT_EQ(host->enter_frame_callback(), LUA_ERRRUN);
    EXPECT_NE(luaStackTrace.find("nested.lua"), std::string::npos);
}

TEST_F(ScriptHostTest, MouseHooksGetScriptPixelsAndWheelAmounts)
{
    ASSERT_EQ(run("set_event_hook('mouse_button_down', function(b, x, y) "
                  "CLICK = b .. ',' .. x .. ',' .. y return 1 end)\n"
                  "set_event_hook('mouse_move', function(x, y) MOVE = x .. ',' .. y end)"),
              0);
    const int saved_highdpi = options[OPT_HIGHDPI].value;
    const float saved_dpi = graphics_dpi;
    // The factor applies just when this option is on, so the test sets both it and the scale.
    options[OPT_HIGHDPI].value = 1;
    graphics_dpi = 2;
    // At a scale of 2, the position 301, 99 becomes 150.5 and 49.5, and the script gets 150 and
    // 49. The return value 1 of the hook is passed on.
    EXPECT_EQ(host->mouse_button_event_callback(1, 1, 301, 99), 1);
    EXPECT_EQ(global_string("CLICK"), "1,150,49");
    host->mouse_move_callback(301, 99);
    EXPECT_EQ(global_string("MOVE"), "150,49");
    // Button 4 reports the wheel, whose last two values are amounts and not a position: the 3
    // arrives undivided.
    host->mouse_button_event_callback(4, 1, 0, 3);
    EXPECT_EQ(global_string("CLICK"), "4,0,3");
    // With the option off, the position arrives as it is, although the scale is still 2.
    options[OPT_HIGHDPI].value = 0;
    host->mouse_button_event_callback(1, 1, 301, 99);
    EXPECT_EQ(global_string("CLICK"), "1,301,99");
    // Options and scale are shared by the whole process, so later tests need the old values back.
    options[OPT_HIGHDPI].value = saved_highdpi;
    graphics_dpi = saved_dpi;
}

TEST_F(ScriptHostTest, TheConsoleHookGetsTheWholeLineAsUtf8)
{
    ASSERT_EQ(run("set_event_hook('console', function(text, type, tab) "
                  "LINE = text TYPE = type TAB = tab return text == 'drop' and 1 or 0 end)"),
              0);
    // Three-byte characters: a buffer of two bytes a unit would cut them.
    std::vector<unsigned short> line;
    // 300 characters of three bytes each make 900 bytes of UTF-8, where two bytes a unit would
    // give room for 600.
    for (int i = 0; i < 300; i++)
        line.push_back(0x6f22);
    // The line is passed without a length; the zero unit marks its end.
    line.push_back(0);
    EXPECT_EQ(host->console_callback(line.data(), 4, 2), 0);
    std::string expected;
    for (int i = 0; i < 300; i++)
        expected += "\xe6\xbc\xa2";
    EXPECT_EQ(global_string("LINE"), expected);
    EXPECT_EQ(global_number("TYPE"), 4);
    EXPECT_EQ(global_number("TAB"), 2);
    const unsigned short drop[] = {'d', 'r', 'o', 'p', 0};
    // The hook returns 1 for this text and 0 for the long line above, and the host passes both on.
    EXPECT_EQ(host->console_callback(drop, 0, 0), 1);
}

TEST_F(ScriptHostTest, QueuedResultsFireNewestFirstInOneDrain)
{
    // The hook queues a further download while the drain runs: it takes
    // the queue's lock, which the drain must not hold then.
    ASSERT_EQ(run("SEEN = ''\n"
                  "set_event_hook('downloader_complete', function(name) SEEN = SEEN .. name .. ' ' "
                  "if name == 'a' then queue_more() end end)\n"
                  "set_event_hook('filebrowser_select', function(path) PICKED = path end)"),
              0);
    // Registered after the hook that calls it was set, which is fine: Lua looks the global up when
    // the call is made.
    lua_register(L, "queue_more", [](lua_State *) -> int {
        get_lua_wrapper()->queue_downloader_complete_callback("later");
        return 0;
    });
    host->queue_downloader_complete_callback("a");
    host->queue_downloader_complete_callback("b");
    host->queue_downloader_complete_callback("c");
    // One drain delivers the three results in the order c, b, a. The one queued by the hook for a
    // waits for the next drain, so a hook that queues more work can't keep a single drain going.
    host->downloader_async_callback();
    EXPECT_EQ(global_string("SEEN"), "c b a ");
    host->downloader_async_callback();
    EXPECT_EQ(global_string("SEEN"), "c b a later ");

    // Closing the dialog just queues the path. The hook sees it when filebrowser_async_callback
    // runs, hence the nil before that call.
    onFileBrowserClosed("/home/u/pic.tga");
    EXPECT_EQ(global_string("PICKED"), "<nil>");
    host->filebrowser_async_callback();
    EXPECT_EQ(global_string("PICKED"), "/home/u/pic.tga");
}

TEST_F(ScriptHostTest, TheOpenFileDialogIsCancelledAndTakesPairs)
{
    // File types come as pairs of a label and a list of endings. No pair at all is accepted, while
    // a label alone is refused with the usage text.
    ASSERT_EQ(run(std::string(CHECK) + R"lua(
check("pairs", open_file_browser("Images", "tga;png;a") == true)
check("none", open_file_browser() == true)
local ok, msg = pcall(open_file_browser, "Images")
check("odd", not ok and msg:find("Usage: open_file_browser", 1, true) == 1)
)lua"),
              0);
    EXPECT_EQ(global_string("FAILS"), "");
    host->filebrowser_async_callback();
    // The list is split at the semicolons. A last piece of one letter, or an empty one, gives no
    // type, so "tga;png;a" yields two; empty pieces ahead of a longer one are kept, as the third
    // line shows.
    EXPECT_EQ(file_browser_types({"tga;png;a"}), (std::vector<std::string>{"tga", "png"}));
    EXPECT_EQ(file_browser_types({"lua;"}), (std::vector<std::string>{"lua"}));
    EXPECT_EQ(file_browser_types({";;obj"}), (std::vector<std::string>{"", "", "obj"}));
}

TEST_F(ScriptHostTest, HookSetsOfStartupShareEventsAndLeaveOneByOne)
{
    // Two named sets on one event, using add_hook from the startup script. The first returns
    // nothing and the second returns 1.
    ASSERT_EQ(run(R"lua(
add_hook("key_down", "one", function() ONE = (ONE or 0) + 1 end)
add_hook("key_down", "two", function() TWO = (TWO or 0) + 1 return 1 end)
)lua"),
              0);
    // Both sets run for one event, and the 1 of the second is the result although the first gave
    // none.
    EXPECT_EQ(host->key_event_callback(1, 1, 1), 1);
    EXPECT_EQ(global_number("ONE"), 1);
    EXPECT_EQ(global_number("TWO"), 1);
    EXPECT_EQ(host->remove_hooks("two"), 0);
    // With the set "two" gone the result drops to 0, while ONE goes on to 2 and TWO stays at 1.
    EXPECT_EQ(host->key_event_callback(1, 1, 1), 0);
    EXPECT_EQ(global_number("ONE"), 2);
    EXPECT_EQ(global_number("TWO"), 1);
    // Sets that do not exist, and odd names, change nothing and fail nothing.
    EXPECT_EQ(host->remove_hooks("never"), 0);
    ASSERT_EQ(run("remove_hooks(nil) remove_hooks(12) remove_hooks({})"), 0);
    EXPECT_EQ(host->remove_hooks("one"), 0);
    // Once the last set has left, the slot is empty again: -2 is Lua's LUA_NOREF, the mark for no
    // reference.
    EXPECT_EQ(hooks[HOOK_KEY_DOWN], -2);
}

TEST_F(ScriptHostTest, BuildVersionAndGlobalTables)
{
    // The first three version calls change nothing and raise nothing, whereas a text argument
    // raises an error and 230700 is taken. The script passes a number but reads BUILD_VERSION as a
    // string.
    ASSERT_EQ(run(std::string(CHECK) + R"lua(
check("version", KAVOSLAM_VERSION == "5.55" and BUILD_VERSION == "220701")
set_build_version(220700)
set_build_version(230701)
set_build_version(220800, 1)
check("unchanged", BUILD_VERSION == "220701")
check("bad type", not pcall(set_build_version, "x"))
set_build_version(230700)
check("changed", BUILD_VERSION == "230700")
check("joints", JOINTS.NECK == 0 and JOINTS.R_ANKLE == 18 and JOINTS.L_ANKLE == 19)
check("bodies", BODYPARTS.L_LEG == 17 and BODYPARTS.R_LEG == 18 and BODYPARTS.GROIN == 4)
check("states", JOINT_STATE.FORWARD == 1 and JOINT_STATE.RELAX == 4)
check("fonts", FONTS.BIG == 0 and FONTS.MEDIUM == 2 and FONTS.SMALL == 1 and FONTS.BIGGER == 9)
check("msgtype", MSGTYPE.INGAME == 4 and MSGTYPE.PLAYER == 16)
check("platform", PLATFORM == "APPLE" and REPLAY_VIEWER == false)
check("kvdata", kvdata("a/b") == "a/b" and lua_kvdata == nil)
)lua"),
              0);
    EXPECT_EQ(global_string("FAILS"), "");
    // The version kept on the C++ side follows the one the script set.
    EXPECT_EQ(luaReportBuildVersion, "230700");
    // This string outlives the host of this test, so it goes back to the version checked at the
    // start.
    luaReportBuildVersion = "220701";
}

TEST_F(ScriptHostTest, ReadReplayOpensReplayFilesOnly)
{
    mkdir_p(dir.file("replay/sub"));
    kvtest::write_file(dir.file("replay/sub/a.rpl"), "FIGHT 0; x");
    // The result has three forms: an open file, the text "invalid access" for a refused name, and
    // nil for a file that isn't there. Names are taken from the replay folder, so "sub/a.rpl"
    // finds the file made above.
    ASSERT_EQ(run(std::string(CHECK) + R"lua(
local f = read_replay("sub/a.rpl")
check("opens", f ~= nil and f:read("*l") == "FIGHT 0; x")
check("not a replay", read_replay("x.txt") == "invalid access")
check("dotdot", read_replay("../replay/sub/a.rpl") == "invalid access")
check("missing", read_replay("none.rpl") == nil)
read_replay = nil
)lua"),
              0);
    EXPECT_EQ(global_string("FAILS"), "");
    // The script before set read_replay to nil; a fresh load has it back.
    ASSERT_EQ(run("BACK = type(read_replay)"), 0);
    EXPECT_EQ(global_string("BACK"), "function");
}

TEST_F(ScriptHostTest, DrawingMisuseRaisesBeforeAnythingIsDrawn)
{
    // No renderer runs here: every call below must stop at its checks.
    ASSERT_EQ(run(std::string(CHECK) + R"lua(
local function usage(f, ...)
  local ok, msg = pcall(f, ...)
  return not ok and msg:find("Usage: ", 1, true) == 1
end
check("sphere 5", usage(draw_sphere, 0, 0, 0, 1, 0))
check("sphere 6", usage(draw_sphere, 0, 0, 0, 1, 0, 0))
check("box 7", usage(draw_box, 0, 0, 0, 1, 1, 1, 0))
check("capsule 6", usage(draw_capsule, 0, 0, 0, 1, 1, 0))
check("text3d 8", usage(draw_text_3d, "a", 0, 0, 0, 0, 0, 0, 1))
check("text3d 10", usage(draw_text_3d, "a", 0, 0, 0, 0, 0, 0, 1, 1, 1))
check("quad", usage(draw_quad, 1, 2, 3))
local ok, msg = pcall(set_viewport, 0, 0, 10, 10)
check("viewport", not ok and msg:find("in draw_viewport hook only", 1, true) ~= nil)
ok, msg = pcall(set_draw_effect, -1)
check("effect", not ok and msg == "effect type cannot be negative")
check("texture", load_texture("../../../x.tga") == -1 and load_texture("a.tga") == -1)
check("obj id", load_obj(128, "model") == false)
check("obj name", load_obj(0, "../model") == false and load_obj(0, "/tmp/model") == false)
draw_obj(200, 0, 0, 0, 1, 1, 1)
draw_obj_m(-1, 0, 0, 0, 1, 1, 1)
unload_obj(500)
draw_quad(10, 10, 0, 5)
)lua"),
              0);
    // The calls at the end of the script stand outside pcall: model numbers 200, -1 and 500 and a
    // quad with 0 as its third number must return quietly, since an error there would make run
    // fail.
    EXPECT_EQ(global_string("FAILS"), "");
}

TEST_F(ScriptHostTest, ADrawEffectLastsUntilTheNextViewportPass)
{
    // The first number is a sum of bits: 2 asks for the glow alone, so cel shading stays off. The
    // glow takes the third argument as its strength, and the colour index 200 comes out as the
    // colour of entry 0.
    ASSERT_EQ(run("set_draw_effect(2, 200, 5)"), 0);
    // An ASSERT, as the lines below read through the pointer.
    ASSERT_NE(lua_effect, nullptr);
    EXPECT_EQ(lua_effect->fresnelGlow, 5.0f);
    EXPECT_EQ(lua_effect->celShaded, 0);
    EXPECT_EQ(lua_effect->fresnelGlowColor, get_color3f(0));
    // Bit 4 asks for dithering, but with 0 for the last argument it stays off.
    ASSERT_EQ(run("set_draw_effect(4, 0, 0, 0)"), 0);
    EXPECT_EQ(lua_effect->dithering, 0);
    // 5 is 1 + 4, cel shading and dithering. The glow bit isn't set, so the 9 is ignored and the
    // glow is 0; the last argument, 2, becomes the pixel size.
    ASSERT_EQ(run("set_draw_effect(5, 3, 9, 2)"), 0);
    EXPECT_EQ(lua_effect->celShaded, 1);
    EXPECT_EQ(lua_effect->fresnelGlow, 0.0f);
    EXPECT_EQ(lua_effect->dithering, 1);
    EXPECT_EQ(lua_effect->pixelSize, 2.0f);
    // With or without a viewport hook, the pass ends the effect.
    host->draw_viewport_callback();
    EXPECT_EQ(lua_effect, nullptr);
    // The first half had no viewport hook. This one has, and must both run the hook and end the
    // effect.
    ASSERT_EQ(run("set_draw_effect(1) set_event_hook('draw_viewport', function() RAN = 1 end)"), 0);
    host->draw_viewport_callback();
    EXPECT_EQ(global_number("RAN"), 1);
    EXPECT_EQ(lua_effect, nullptr);
    // The mark that a viewport pass is running must be down again afterwards; set_viewport raises
    // outside that hook.
    EXPECT_FALSE(host->get_in_viewport());
}

TEST_F(ScriptHostTest, EachHookReachesItsEventWithItsValues)
{
    struct Case {
        // The slot serves twice: as the index of the hook's name, with which the script sets it,
        // and as the label of a failure.
        int slot;
        std::function<int()> fire;
        const char *args;
        int result; // the hooks that read one pass the script's 7 on
    };
    // The lambdas copy this local pointer. The member host could be reached just through this,
    // which they would then have to capture.
    DIRodAvoruvo *h = host;
    // One lambda holds a reference to this array, so it has to live as long as the table of cases.
    const unsigned short line[] = {'h', 'i', 0};
    // Each row fires one event and gives the values the script should receive, joined by blanks.
    // Commands, the camera, the console, keys and mouse pass the hook's 7 on; the rest give 0. A
    // null path for the file browser still fires its hook, with nothing to show in ARGS.
    const Case cases[] = {
        {HOOK_NEW_GAME, [=] { return h->new_game_callback(); }, "", 0},
        {HOOK_NEW_MP_GAME, [=] { return h->new_mp_game_callback(); }, "", 0},
        {HOOK_ENTER_FRAME, [=] { return h->enter_frame_callback(); }, "", 0},
        {HOOK_END_GAME, [=] { return h->end_game_callback(3); }, "3", 0},
        {HOOK_LEAVE_GAME, [=] { return h->leave_game_callback(); }, "", 0},
        {HOOK_ENTER_FREEZE, [=] { return h->enter_freeze_callback(); }, "", 0},
        {HOOK_EXIT_FREEZE, [=] { return h->exit_freeze_callback(); }, "", 0},
        {HOOK_MATCH_BEGIN, [=] { return h->match_begin_callback(); }, "", 0},
        {HOOK_COMMAND, [=] { return h->command_callback("say hi"); }, "say hi", 7},
        {HOOK_CAMERA, [=] { return h->camera_callback(); }, "", 7},
        {HOOK_CONSOLE, [=, &line] { return h->console_callback(line, 2, 1); }, "hi 2 1", 7},
        {HOOK_KEY_DOWN, [=] { return h->key_event_callback(97, 1, 4); }, "97 4", 7},
        {HOOK_KEY_UP, [=] { return h->key_event_callback(98, 0, 5); }, "98 5", 7},
        {HOOK_KEY_HOLD, [=] { return h->key_hold_event_callback(99, 6); }, "99 6", 7},
        {HOOK_MOUSE_BUTTON_DOWN, [=] { return h->mouse_button_event_callback(1, 1, 10, 20); },
         "1 10 20", 7},
        {HOOK_MOUSE_BUTTON_UP, [=] { return h->mouse_button_event_callback(5, 0, 0, -1); },
         "5 0 -1", 7},
        {HOOK_MOUSE_MOVE, [=] { return h->mouse_move_callback(3, 4); }, "3 4", 7},
        {HOOK_BOUT_MOUSE_DOWN, [=] { return h->bout_mouse_down_callback(2); }, "2", 0},
        {HOOK_BOUT_MOUSE_UP, [=] { return h->bout_mouse_up_callback(3); }, "3", 0},
        {HOOK_BOUT_MOUSE_OVER, [=] { return h->bout_mouse_over_callback(4); }, "4", 0},
        {HOOK_BOUT_MOUSE_OUTSIDE, [=] { return h->bout_mouse_outside_callback(5); }, "5", 0},
        {HOOK_SPEC_MOUSE_DOWN, [=] { return h->spec_mouse_down_callback(6); }, "6", 0},
        {HOOK_SPEC_MOUSE_UP, [=] { return h->spec_mouse_up_callback(7); }, "7", 0},
        {HOOK_SPEC_MOUSE_OVER, [=] { return h->spec_mouse_over_callback(8); }, "8", 0},
        {HOOK_SPEC_MOUSE_OUTSIDE, [=] { return h->spec_mouse_outside_callback(9); }, "9", 0},
        {HOOK_PLAYER_SELECT, [=] { return h->player_select_callback(1); }, "1", 0},
        {HOOK_JOINT_SELECT, [=] { return h->joint_select_callback(1, 5); }, "1 5", 0},
        {HOOK_BODY_SELECT, [=] { return h->body_select_callback(0, 3); }, "0 3", 0},
        {HOOK_SPEC_SELECT_PLAYER, [=] { return h->spec_select_player_callback(1, 2, 3); }, "1 2 3",
         0},
        {HOOK_DRAW2D, [=] { return h->draw2d_callback(); }, "", 0},
        {HOOK_DRAW3D, [=] { return h->draw3d_callback(); }, "", 0},
        {HOOK_POST_DRAW3D, [=] { return h->post_draw3d_callback(); }, "", 0},
        {HOOK_NEW_GAME_MP, [=] { return h->new_game_mp_callback(); }, "", 0},
        {HOOK_NETWORK_COMPLETE, [=] { return h->network_complete_callback(); }, "", 0},
        {HOOK_NETWORK_ERROR, [=] { return h->network_error_callback(); }, "", 0},
        {HOOK_PLAY, [=] { return h->play_callback(); }, "", 0},
        {HOOK_MOD_TRIGGER, [=] { return h->trigger_callback(0, 1, 2, 3); }, "0 1 2 3", 0},
        {HOOK_UNLOAD, [=] { return h->unload_callback(); }, "", 0},
        {HOOK_DOWNLOADER_COMPLETE, [=] { return h->downloader_complete_callback("a.kvm"); },
         "a.kvm", 0},
        {HOOK_FILEBROWSER_SELECT, [=] { return h->filebrowser_select_callback(nullptr); }, "", 0},
    };
    const int saved_highdpi = options[OPT_HIGHDPI].value;
    // Switched off so that the mouse rows get their positions unscaled, whatever the setting was.
    options[OPT_HIGHDPI].value = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(KV_HOOK_NAMES[c.slot]);
        // ARGS is set to nil first. A hook that doesn't fire then leaves "<nil>", which differs
        // from the empty text of a hook fired without values.
        ASSERT_EQ(run(std::string("ARGS = nil set_event_hook('") + KV_HOOK_NAMES[c.slot] +
                      "', function(...) ARGS = table.concat({...}, ' ') return 7 end)"),
                  0);
        EXPECT_EQ(c.fire(), c.result);
        EXPECT_EQ(global_string("ARGS"), c.args);
    }
    options[OPT_HIGHDPI].value = saved_highdpi;
}

TEST_F(ScriptHostTest, FiringLeavesTheStackAsItWas)
{
    // A value left behind per event would grow the stack every frame.
    ASSERT_EQ(run("for _, name in ipairs({'draw2d', 'key_down', 'console', 'mouse_move', "
                  "'mod_trigger', 'end_game'}) do\n"
                  "  set_event_hook(name, function() return 1 end)\n"
                  "end\n"
                  "set_event_hook('enter_frame', function() error('x') end)\n"
                  "set_event_hook('camera', function() error('y') end)"),
              0);
    // Taken after the load, so it is the level each round of events must come back to.
    const int top = lua_gettop(L);
    const unsigned short line[] = {'h', 'i', 0};
    for (int i = 0; i < 3; i++) {
        // The round mixes hooks that return a value, events with several arguments, two hooks that
        // raise, an unknown hook set and an empty queue, since each of these may take another way
        // out of the host.
        host->draw2d_callback();
        EXPECT_EQ(host->key_event_callback(1, 1, 1), 1);
        EXPECT_EQ(host->console_callback(line, 0, 0), 1);
        EXPECT_EQ(host->mouse_move_callback(1, 2), 1);
        host->trigger_callback(0, 1, 2, 3);
        host->end_game_callback(1);
        EXPECT_NE(host->enter_frame_callback(), 0);
        // A failing camera hook gives 0, where the failing enter_frame hook above gives its error
        // code.
        EXPECT_EQ(host->camera_callback(), 0);
        host->remove_hooks("none");
        host->downloader_async_callback();
        // Compared in every round, so the first round that leaves a value behind fails, and not
        // just the total.
        EXPECT_EQ(lua_gettop(L), top);
    }
}

// ---- Hostile scripts: limits, panics and the one path check

// The check every file function takes, on the forms that once got past the
// separate checks (".//system" for writes, the login store and startup.lua
// through loadfile and dofile).
TEST(ScriptPaths, OneNormalisedCheck)
{
    // The checked path is built from the folder and the name without "." parts and doubled
    // slashes. The closed folders count for writes alone, in either case of letters, and as whole
    // names: "systematic" is allowed although it begins with "system". In the folder "." a write
    // is refused and a read gives "./x.txt".
    const struct {
        const char *name;
        bool writes;
        const char *folder;
        const char *want; // null: refused
    } cases[] = {
        {"a.lua", false, "data/script", "data/script/a.lua"},
        {".//a.lua", false, "data/script", "data/script/a.lua"},
        {"sub//./b.txt", true, "data/script", "data/script/sub/b.txt"},
        {"system/x.lua", false, "data/script", "data/script/system/x.lua"},
        {".//system/x.lua", true, "data/script", nullptr},
        {"./SYSTEM/x.lua", true, "data/script", nullptr},
        {"tutorial", true, "data/script", nullptr},
        {"systematic/x.lua", true, "data/script", "data/script/systematic/x.lua"},
        {"kv_login.dat", false, ".", nullptr},
        {"./data/KV_LOGIN.DAT", false, ".", nullptr},
        {"startup.lua", false, "data/script", nullptr},
        {"x.txt", true, ".", nullptr},
        {"x.txt", false, ".", "./x.txt"},
        {"a/../b", false, "data/script", nullptr},
        {"..", false, "data/script", nullptr},
        {"/etc/passwd", false, "data/script", nullptr},
        {"a\\b", false, "data/script", nullptr},
        {"", false, "data/script", nullptr},
        {"./.", false, "data/script", nullptr},
    };
    for (const auto &c : cases) {
        // The buffer starts with a text of its own, so a refusal that leaves it untouched is seen:
        // it must come back empty.
        char out[256] = "junk";
        bool ok = script_path_allowed(c.name, c.writes, c.folder, out, sizeof out);
        EXPECT_EQ(ok, c.want != nullptr) << c.name;
        EXPECT_STREQ(out, c.want ? c.want : "") << c.name;
    }
}

TEST_F(ScriptHostTest, LoadersRefuseWhatIoOpenRefuses)
{
    // Both files exist and would load, so a nil for the login store comes from the check on its
    // name.
    kvtest::write_file(dir.file("kv_login.dat"), "return 'secret'");
    kvtest::write_file(dir.file("data/script/ok.lua"), "return 'fine'");
    ASSERT_EQ(run(std::string(CHECK) + R"lua(
check("loadfile login store", loadfile("kv_login.dat", true) == nil)
check("loadfile startup", loadfile("startup.lua") == nil)
check("dofile startup", not pcall(dofile, "./startup.lua"))
check("dofile login store", not pcall(dofile, ".//kv_login.dat", true))
check("write into system", io.open(".//system/x.lua", "w") == nil)
check("lines of the login store", not pcall(io.lines, "./KV_login.dat"))
check("normalised name loads", loadfile(".//ok.lua")() == "fine")
)lua"),
              0);
    EXPECT_EQ(global_string("FAILS"), "");
    // The refused write must not have made the file on the way either.
    EXPECT_FALSE(file_exists(dir.file("data/script/system/x.lua").c_str()));
}

// An endless loop, a string of 2 GB and a table without end: each call
// fails with the script error report, the set of hooks that ran is
// removed, the others stay, and the next frame runs.
TEST_F(ScriptHostTest, LimitsStopTheCallAndRemoveThatScriptsHooks)
{
    // Four ways to run on: plain looping, one huge string, a table that grows, and a loop that
    // catches its own errors.
    const char *bodies[] = {
        "while true do end",
        "local s = string.rep('x', 2^31 - 1)",
        "local t = {} local i = 0 while true do i = i + 1 t[i] = {i} end",
        // Caught by the script's own pcall, the stop still ends the call.
        "while true do pcall(function() while true do end end) end",
    };
    for (const char *body : bodies) {
        SCOPED_TRACE(body);
        // Two sets share the event and the good one is added first, so it has run by the time the
        // bad one is stopped.
        ASSERT_EQ(run(std::string("GOOD = 0\n"
                                  "add_hook('draw2d', 'good', function() GOOD = GOOD + 1 end)\n"
                                  "add_hook('draw2d', 'bad', function() ") +
                          body + " end)\n",
                      "limits.lua"),
                  0);
        // The report goes to the error output, which is captured both to be searched and to stay
        // out of the test's own output.
        testing::internal::CaptureStderr();
        EXPECT_NE(host->draw2d_callback(), 0);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("Script hooks bad removed"), std::string::npos) << err;
        // The good set ran before the bad one and runs on alone.
        EXPECT_EQ(global_number("GOOD"), 1);
        // The second frame succeeds because the bad set is gone; GOOD at 2 shows that the other
        // set is still there.
        EXPECT_EQ(host->draw2d_callback(), 0);
        EXPECT_EQ(global_number("GOOD"), 2);
        // Frees what the stopped body left behind, such as its table, before the next one runs.
        lua_gc(L, LUA_GCCOLLECT, 0);
    }
    // A hook set without a set of its own is the slot's function: it goes.
    ASSERT_EQ(run("set_event_hook('enter_frame', function() while true do end end)"), 0);
    testing::internal::CaptureStderr();
    EXPECT_NE(host->enter_frame_callback(), 0);
    testing::internal::GetCapturedStderr();
    // The slot holds LUA_NOREF again, so the endless function won't be called in the next frame.
    EXPECT_EQ(hooks[HOOK_ENTER_FRAME], -2);
}

// Host calls outside a protected call once let the interpreter panic and
// end the game: a raising metatable on _G, a folder named as a script.
TEST_F(ScriptHostTest, NoScriptMakesTheInterpreterPanic)
{
    // From here on, reading a missing global or writing a new one raises an error, so any such
    // access by the host has to happen in a protected call.
    ASSERT_EQ(run("setmetatable(_G, {__index = function() error('no reads') end,"
                  " __newindex = function() error('no writes') end})"),
              0);
    // The reset after the load still put the sandbox's functions back.
    lua_pushstring(L, "loadfile");
    // A raw read passes by the metatable. An ordinary one would raise for a missing name, and here
    // no protected call is around it.
    lua_rawget(L, LUA_GLOBALSINDEX);
    EXPECT_TRUE(lua_iscfunction(L, -1));
    lua_pop(L, 1);
    testing::internal::CaptureStderr();
    EXPECT_NE(run("x = 1", "after.lua"), 0); // its own global write raises
    EXPECT_EQ(host->remove_hooks("any"), 0);
    testing::internal::GetCapturedStderr();

    // "/ls system": a folder is no script.
    testing::internal::CaptureStderr();
    // The name exists but can't be read as a script, so the load has to fail with an error value.
    EXPECT_NE(host->parse_file("system"), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(host->parse_file2("ok2.lua"), 1); // missing: fails, no panic
    script("ok3.lua", "local ok = true");
    // The script touches no globals, so this load has to succeed although the raising metatable
    // was put on the globals table earlier.
    EXPECT_EQ(host->parse_file("ok3.lua"), 0);
}

// A hook that fails every frame writes its message once, then counts.
TEST_F(ScriptHostTest, ARepeatedErrorIsWrittenOnceWithACount)
{
    ASSERT_EQ(run("set_event_hook('enter_frame', function() error('every frame') end)"), 0);
    testing::internal::CaptureStderr();
    // 150 failures pass both the 10th and the 100th, the counts at which the tests here expect a
    // further line; with the first message that makes three lines at most.
    for (int i = 0; i < 150; i++)
        host->enter_frame_callback();
    std::string err = testing::internal::GetCapturedStderr();
    size_t lines = std::count(err.begin(), err.end(), '\n');
    EXPECT_LE(lines, 3u) << err;
    EXPECT_NE(err.find("(100 times)"), std::string::npos) << err;
}

// Two hooks failing in turn with messages of their own once wrote a line
// each frame: each message keeps a count of its own.
TEST_F(ScriptHostTest, EachRepeatedErrorIsFoldedOnItsOwn)
{
    // Level 0 keeps Lua from putting the file and line in front, so the message is exactly "first"
    // or "second".
    ASSERT_EQ(run("set_event_hook('enter_frame', function() error('first', 0) end)\n"
                  "set_event_hook('draw2d', function() error('second', 0) end)"),
              0);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 50; i++) {
        host->enter_frame_callback();
        host->draw2d_callback();
    }
    std::string err = testing::internal::GetCapturedStderr();
    // Each message fails 50 times and is written at the first and the tenth failure, which makes
    // two lines for each and four together. A count shared by both would give other numbers.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 4) << err;
    EXPECT_NE(err.find("Lua script error: first\n"), std::string::npos) << err;
    EXPECT_NE(err.find("Lua script error: second\n"), std::string::npos) << err;
    EXPECT_NE(err.find("(10 times): first\n"), std::string::npos) << err;
    EXPECT_NE(err.find("(10 times): second\n"), std::string::npos) << err;
}

// A typed /ls of a script holding a 2 GB string or a table without end,
// a draw2d hook's endless loop, a library call filling a result without
// end: each is stopped within a quarter second of processor time, with
// the reason in the error the player sees, and the next frame runs.
TEST_F(ScriptHostTest, ARunawayCallStopsWithinAQuarterSecondOfProcessorTime)
{
    struct Case {
        const char *what;
        const char *script; // a draw2d hook's body when hook, else a file's
        bool hook;
        const char *reason;
    };
    // The reason is a piece of text that the error must contain. The growing table is stopped for
    // its running time here, the strings for their size, and the last case by the removal of its
    // hook set.
    const Case cases[] = {
        {"2 GB string", "local s = string.rep('x', 2^31 - 1)", false, "too much memory"},
        {"method call", "local s = ('xy'):rep(2^30)", false, "too much memory"},
        {"table without end", "local t = {} local i = 0 while true do i = i + 1 t[i] = i end",
         false, "ran too long"},
        {"endless loop", "while true do end", true, "processor time"},
        {"library fill", "local s = string.rep('x', 4096) while true do s:gsub('.', s) end", true,
         "removed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string err;
        double ms = 0;
        if (c.hook) {
            ASSERT_EQ(run(std::string("GOOD = 0\n"
                                      "add_hook('draw2d', 'good', function() GOOD = GOOD + 1 end)\n"
                                      "add_hook('draw2d', 'bad', function() ") +
                              c.script + " end)\n",
                          "runaway.lua"),
                      0);
            testing::internal::CaptureStderr();
            // The measured time covers the whole event, including the good set and the removal of
            // the bad one.
            ms = thread_ms([&] { EXPECT_NE(host->draw2d_callback(), 0); });
            err = testing::internal::GetCapturedStderr();
            EXPECT_EQ(host->draw2d_callback(), 0);
            // One run for each of the two frames: the good set ran before the stop and again after
            // it.
            EXPECT_EQ(global_number("GOOD"), 2);
        } else {
            // A script of the game's own folders: its load error is
            // kept, as the player reads it in the chat.
            script("system/runaway.lua", c.script);
            errorsList.clear();
            // Goes through the command a player types and not straight to the loader, so the
            // measured time includes the handling of the command.
            ms = thread_ms([&] { parse_api_cmd("ls system/runaway.lua"); });
            // The list was emptied above, so its one entry is the error of this load, and the next
            // line may read it.
            ASSERT_EQ(errorsList.size(), 1u);
            err = errorsList[0];
            // A small script still loads after the stop, so the limit that was reached doesn't
            // carry over to it.
            EXPECT_EQ(run("AFTER = 1", "after.lua"), 0);
        }
        EXPECT_LT(ms, 250.0) << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        // Collects the garbage of the stopped script, so the next case starts without it.
        lua_gc(L, LUA_GCCOLLECT, 0);
    }
}

// Each frame's call of a hook starts on a budget of its own: a hook that
// takes most of a call's processor time every frame runs on and on, set
// through a hook set or on the slot itself (no set named while it runs).
TEST_F(ScriptHostTest, EveryHookCallStartsOnAFreshBudget)
{
    // Each call spins for 0.06 s of processor time. Four frames add up to 0.24 s, so a budget that
    // ran on from frame to frame would be used up before the loop below ends.
    const char *busy = "function()\n"
                       "  local t = os.clock() while os.clock() - t < 0.06 do end\n"
                       "  RUNS = RUNS + 1\n"
                       "end";
    // Each text is the start of a call that the function and a closing bracket complete: once with
    // a named set, once straight on the slot.
    for (const char *setter : {"add_hook('draw2d', 'busy', ", "set_event_hook('draw2d', "}) {
        SCOPED_TRACE(setter);
        ASSERT_EQ(run(std::string("RUNS = 0\n") + setter + busy + ")\n", "busy.lua"), 0);
        for (int frame = 1; frame <= 4; frame++) {
            EXPECT_EQ(host->draw2d_callback(), 0) << "frame " << frame;
            // RUNS goes up by exactly one a frame. In the second round this also shows that the
            // set from the first no longer runs beside the new function.
            EXPECT_EQ(global_number("RUNS"), frame);
        }
    }
}

// Within the limits string.rep gives what the library's own gives.
TEST_F(ScriptHostTest, StringRepWithinTheLimitsRepeats)
{
    // An empty string repeated 2^40 times is still empty, so the count alone must not trip the
    // limit. The count 2.9 is cut to 2, a negative one gives an empty string, and the large case
    // makes 3 * 1048577 = 3145731 bytes. The method form must reach the same function.
    EXPECT_EQ(run(std::string(CHECK) + R"lua(
check("none", string.rep("ab", 0) == "" and string.rep("ab", -3) == "")
check("empty", string.rep("", 2^40) == "")
check("seven", string.rep("ab", 7) == "ababababababab")
check("fraction", string.rep("x", 2.9) == "xx")
check("method", ("q"):rep(3) == "qqq")
check("large", #string.rep("xyz", 2^20 + 1) == 3 * (2^20 + 1))
check("bad count", not pcall(string.rep, "x", "many"))
)lua"),
              0);
    EXPECT_EQ(global_string("FAILS"), "");
}
