// The configuration functions: the scripts' own settings files on disk,
// the game's settings, shop and web-task results without a web client,
// the platform queries, right-to-left text, the server reset and the
// world export, and the messages of their misuse.
#include <gtest/gtest.h>

#include <string>

#include <lua.hpp>

#include "config.h"
#include "kv_chat.h"
#include "lua_api_checks.h"
#include "lua_host_fixture.h"
#include "lua_network.h"
#include "options.h"
#include "unicode.h"

namespace
{

// Runs Lua scripts in a test host and compares what they see with what C++ sees: settings files
// under the test's directory, globals such as config and lua_network_curl, and the newest chat
// line. Each script body is put after the shared Lua checks, which gather failures in the global
// FAILS, so an empty FAILS means that the checks held. Some state, such as the open settings file,
// lasts from one script to the next within a test. HEADER is the first line expected in both a
// saved script file and custom.cfg.
const char *HEADER = "#Automatically generated from Setup. Don't edit\n";

class ScriptConfigTest : public kvtest::ScriptHostTest
{
  protected:
    void expect_script(const std::string &body)
    {
        // ASSERT_EQ returns only from this helper, so a test whose script fails still reaches the
        // lines that restore the globals it swapped.
        ASSERT_EQ(run(std::string(kvtest::LUA_CHECKS) + body), 0);
        EXPECT_EQ(global_string("FAILS"), "");
    }
    static std::string last_chat()
    {
        const int tab = get_chat_tab();
        const chat_tab_t &t = chat_tabs[tab];
        if (t.last < 0)
            return "";
        // last can run past the end of the line buffer, so the modulo finds the slot: a last equal
        // to CHAT_LINES reads slot 0.
        char out[1024];
        utf162char(out, chats[tab][t.last % CHAT_LINES].text, 300);
        return out;
    }
};

} // namespace

TEST_F(ScriptConfigTest, SettingsFilesLiveBelowTheScriptFolder)
{
    // open_config gives -1 for a path outside the folder, -2 for a wrong suffix and 1 for a file
    // that does not exist yet. A value that does not fit its type code is dropped without an
    // error: with 2990, "1.5x" leaves speed at "2", while "1.5" is stored for ratio. Reading an
    // empty value raises the same error as a missing key. Quotes or line breaks in a value, and
    // spaces in a key, are refused because they would break the saved line format.
    expect_script(R"lua(
check_cases({
  {"No config file opened or values set", get_config_string, "a"},
  {"No config file opened or values set", set_config_string, "a", "1"},
  {"No config file opened or values set", save_config},
})
check("parent", open_config("../x.cfg") == -1)
check("absolute", open_config("/tmp/x.cfg") == -1)
check("suffix", open_config("x.txt") == -2)
check("missing file", open_config("mine.CFG") == 1)
set_config_string("speed", "2")
set_config_string("speed", "1.5x", 2990)
set_config_string("ratio", "1.5", 2990)
set_config_string("count", "1.5", 3499)
set_config_string("count", "12", 3499)
set_config_string("Belt", "x", 3499)
set_config_string("empty", "")
check("read back", get_config_string("speed") == "2" and get_config_string("Belt", "any") == "x")
check_cases({
  {"Key name does not exist", get_config_string, "nothing"},
  {"Key name does not exist", get_config_string, "empty"},
  {"Key or value cannot be stored", set_config_string, "q", 'a"b'},
  {"Key or value cannot be stored", set_config_string, "q", "a\nb"},
  {"Key or value cannot be stored", set_config_string, "two words", "x"},
  {"Usage: open_config(string filepath)", open_config},
  {"Usage: get_config_string(string key_name)", get_config_string},
  {"Usage: set_config_string(string key_name, string value)", set_config_string, "k"},
})
local ok, msg = pcall(get_config_string, "speed", "x")
check("type code", not ok and msg:find("bad argument #2", 1, true) ~= nil)
save_config()
)lua");
    // The comparison is byte for byte: one line per key in the order the keys were first set, with
    // no trace of the refused ones.
    EXPECT_EQ(kvtest::read_file(dir.file("data/script/mine.CFG")),
              std::string(HEADER) +
                  "speed \"2\"\nratio \"1.5\"\ncount \"12\"\nBelt \"x\"\nempty \"\"\n");

    // Another file replaces the open one unsaved; its values are read.
    script("other.cfg", std::string(HEADER) + "name \"Bob Z\"\n");
    // The first set_config_string works only because mine.CFG is still open from the script
    // before. The space in "Bob Z" shows that a value is read up to its closing quote.
    expect_script(R"lua(
set_config_string("speed", "9")
check("opened", open_config("other.cfg") == 0)
check("value", get_config_string("name") == "Bob Z")
check("fresh", not pcall(get_config_string, "speed"))
)lua");
    // Searching for "9" is enough, since no value saved earlier contains that digit.
    EXPECT_EQ(kvtest::read_file(dir.file("data/script/mine.CFG")).find("9"), std::string::npos);
}

TEST_F(ScriptConfigTest, GameSettingsShopAndPlatformQueries)
{
    // The global config points at a local object during this test, so it must be set back before
    // the function returns.
    Config *saved = ::config;
    Config own;
    ::config = &own;
    const int saved_personal = options[OPT_PERSONAL].value;
    options[OPT_PERSONAL].value = 0;
    OVCurl *saved_curl = lua_network_curl;
    lua_network_curl = nullptr;
    const std::string hebrew = "\xd7\x90\xd7\x91 12";
    lua_pushstring(L, hebrew.c_str());
    lua_setglobal(L, "HEBREW");
    // The expected texts come from the C++ functions, so the script tests only the Lua bindings.
    // lua_pushstring copies each result at once, before the next conversion runs.
    lua_pushstring(L, convertRTL(hebrew.c_str()));
    lua_setglobal(L, "CONVERTED");
    lua_pushstring(L, localizeRTL(hebrew.c_str()));
    lua_setglobal(L, "LOCALIZED");
    // Without a client the shop calls return false, and a payment mode of 3.7 reads back as 3.
    // export_mod comes last in the table because its message must be the newest chat line
    // afterwards.
    expect_script(R"lua(
save_custom_config()
check("no web client", buy_kc("item=1") == false and buy_st("item=2") == false
      and market_call(2, "id=3") == false)
check("purchase", get_purchase_done() == 0 or get_purchase_done() == 1)
set_payment_mode(3.7)
check("payment", get_payment_mode() == 3)
check("task", get_network_task() == 0 and get_network_response() == "" and get_network_error() == "")
check("steam", is_steam() == false and is_steam_logon() == false)
check("tutorial", get_tutorial_level() == -1)
set_tutorial_level(4)
check("stat i", get_stat_i("wins") == -1)
STAT_LINE = true
check("stat f", get_stat_f("time") == -1)
local dpi = get_dpiawareness()
check("dpi", dpi.ISDPIAWARE == 1 and dpi.DPISCALING > 0)
check("ltr unchanged", convert_rtl("abc") == "abc" and localize_rtl("abc 12") == "abc 12")
check("rtl", convert_rtl(HEBREW) == CONVERTED and localize_rtl(HEBREW) == LOCALIZED
      and CONVERTED ~= HEBREW)
hide_chat_button()
check_cases({
  {"Usage: buy_kc(string param)", buy_kc},
  {"Usage: buy_st(string param)", buy_st},
  {"Usage: market_call(integer call_type, string data)", market_call, 1},
  {"Usage: set_payment_mode(int mode)", set_payment_mode},
  {"Usage: set_tutorial_level(int level)", set_tutorial_level},
  {"Usage: get_stat_i(string namne", get_stat_i},
  {"Usage: get_stat_f(string name)", get_stat_f},
  {"Usage: convert_rtl(string text)", convert_rtl},
  {"Usage: localize_rtl(string text)", localize_rtl},
  {"Usage: export_mod(string name)", export_mod},
})
)lua");
    EXPECT_EQ(last_chat().find("Usage: export_mod"), 0u);
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(kvtest::read_file(dir.file("custom.cfg")).rfind(HEADER, 0), 0u);
    // The request data is kept even though the call returned false, and market_call, the last of
    // the three, replaced the data of the others.
    EXPECT_STREQ(lua_network_get_buy_data(), "id=3");

    expect_script("get_stat_i('wins')");
    EXPECT_EQ(last_chat(), "Error getting stat: wins");
    // Offline the reset's send fails: a lost connection, told once (an
    // earlier test's loss may have been told already), with no reason.
    const std::string before = last_chat();
    expect_script("reset_server()");
    // An unchanged line means that the loss was not announced again, and then there is nothing to
    // compare.
    if (last_chat() != before) {
        EXPECT_EQ(last_chat(), "Disconnected. Lost contact with server");
    }

    lua_network_curl = saved_curl;
    options[OPT_PERSONAL].value = saved_personal;
    ::config = saved;
}

TEST_F(ScriptConfigTest, ExportModWritesOnlyWorldFilesBelowTheWorldFolder)
{
    // The world folder has to exist before the script exports into it.
    mkdir_p(dir.file("data/mod"));
    expect_script("export_mod('mine.kvm') export_mod('../custom.cfg') export_mod('x.lua')");
    EXPECT_FALSE(kvtest::read_file(dir.file("data/mod/mine.kvm")).empty());
    EXPECT_TRUE(kvtest::read_file(dir.file("custom.cfg")).empty());
    // The refusal of x.lua is the newest line because that export runs last.
    EXPECT_EQ(last_chat(), "unable to export to x.lua");
}
