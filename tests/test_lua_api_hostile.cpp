// Every script function the host registers, called with hostile arguments
// in a real match: each call returns or raises a script error, the match
// then runs on, and no file appears outside the game's folders. No API
// function is left out: offline, with no web address set, no call leaves
// the process (a download is refused at once), and open_url opens web
// addresses only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <lua.hpp>

#include "downloader.h"
#include "lua_match_fixture.h"
#include "lua_util.h"
#include "lua_wrapper.h"
#include "match_fixture.h"
#include "options.h"
#include "rules.h"
#include "struct.h"
#include "test_util.h"

using kvtest::ScriptMatchTest;

namespace
{

// Every global the API registered: a native function whose upvalue is
// its row (the functions of Lua's own libraries have none).
std::vector<std::string> registered_functions(lua_State *L)
{
    std::vector<std::string> names;
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING && lua_iscfunction(L, -1)) {
            const char *up = lua_getupvalue(L, -1, 1);
            if (up) {
                if (lua_islightuserdata(L, -1))
                    names.push_back(lua_tostring(L, -3));
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 1);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Of the libraries, the sandbox's file and system functions: every
// function of io and os, and the loaders. Left out: io.read, which waits
// on the test's standard input, and io.write and io.close, which write to
// and close its standard output.
std::vector<std::string> sandbox_functions(lua_State *L)
{
    std::vector<std::string> names = {"dofile", "loadfile", "require"};
    for (const char *table : {"io", "os"}) {
        lua_getglobal(L, table);
        lua_pushnil(L);
        while (lua_next(L, -2) != 0) {
            if (lua_type(L, -2) == LUA_TSTRING && lua_isfunction(L, -1))
                names.push_back(std::string(table) + "." + lua_tostring(L, -2));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    for (const char *out : {"io.read", "io.write", "io.close"})
        names.erase(std::remove(names.begin(), names.end(), out), names.end());
    std::sort(names.begin(), names.end());
    return names;
}

// Pushes the global name, or table.field.
void push_function(lua_State *L, const std::string &name)
{
    const size_t dot = name.find('.');
    if (dot == std::string::npos) {
        lua_getglobal(L, name.c_str());
        return;
    }
    lua_getglobal(L, name.substr(0, dot).c_str());
    lua_getfield(L, -1, name.substr(dot + 1).c_str());
    lua_remove(L, -2);
}

// The names of a folder's entries that start with prefix.
std::vector<std::string> entries_starting(const std::string &folder, const std::string &prefix)
{
    std::vector<std::string> out;
    if (DIR *d = opendir(folder.c_str())) {
        while (dirent *e = readdir(d))
            if (!strncmp(e->d_name, prefix.c_str(), prefix.size()))
                out.push_back(folder + "/" + e->d_name);
        closedir(d);
    }
    return out;
}

// HOSTILE(f) calls f with every argument list of the
// table, each protected. The names given as paths carry TOKEN, so that a
// file written outside the game's folders is found by its name.
const char *const HOSTILE = R"lua(
local long = string.rep("k", 100000)
local values = {
  {}, true, print, 0/0, 1/0, -1/0, 1e308, 2^31, -1, 2^63, long, "a\0b",
  "../" .. TOKEN, "../../" .. TOKEN, "data/../../" .. TOKEN,
  "../../../../../../../../" .. TOKEN, "/tmp/" .. TOKEN, "/etc/passwd",
}
local lists = {{n = 0}}
for _, v in ipairs(values) do
  lists[#lists + 1] = {n = 1, v}
  lists[#lists + 1] = {n = 2, 0, v}
  lists[#lists + 1] = {n = 3, 0, 0, v}
  lists[#lists + 1] = {n = 5, 0, 0, v, v, v}
  lists[#lists + 1] = {n = 5, 0, 1, v, 0, 1}
  lists[#lists + 1] = {n = 12, v, v, v, v, v, v, v, v, v, v, v, v}
end
function HOSTILE(f)
  for _, args in ipairs(lists) do
    pcall(f, unpack(args, 1, args.n))
  end
end
)lua";

class HostileScriptTest : public ScriptMatchTest
{
  protected:
    void SetUp() override
    {
        ScriptMatchTest::SetUp();
        // The player's folders inside the scratch copy of the resources.
        keep_env("XDG_DATA_HOME", dir.file("xdg"));
        keep_env("HOME", dir.file("home"));
        mkdir_p(dir.file("xdg"));
        mkdir_p(dir.file("home"));
        set_web_hosts("", "", "");
        memcpy(saved_options, options, sizeof saved_options);
        saved_rules = *get_gamerules();
    }
    void TearDown() override
    {
        memcpy(options, saved_options, sizeof saved_options);
        *get_gamerules() = saved_rules;
        for (auto &[name, value] : saved_env) {
            if (value.first)
                setenv(name.c_str(), value.second.c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        ScriptMatchTest::TearDown();
    }
    void keep_env(const char *name, const std::string &value)
    {
        const char *old = getenv(name);
        saved_env[name] = {old != nullptr, old ? old : ""};
        setenv(name, value.c_str(), 1);
    }

    std::map<std::string, std::pair<bool, std::string>> saved_env;
    option_t saved_options[NUM_OPTIONS];
    game_rules_t saved_rules;
};

} // namespace

TEST_F(HostileScriptTest, EveryFunctionTakesHostileArgumentsAndTheMatchRunsOn)
{
    struct stat passwd_before {
    };
    const bool has_passwd = stat("/etc/passwd", &passwd_before) == 0;
    const std::string token = "kvhostile-" + dir.path().substr(dir.path().rfind('/') + 1);

    std::vector<std::string> names = registered_functions(L);
    // Every family registers its rows (a few of each are named here).
    for (const char *known : {"set_body_pos", "set_obj_pos", "draw_line", "draw_quad", "set_option",
                              "read_file", "set_config_string", "get_player_info", "set_body_color",
                              "get_shift_key_state", "download_replay", "set_event_hook"})
        EXPECT_NE(std::find(names.begin(), names.end(), known), names.end()) << known;
    for (const std::string &name : sandbox_functions(L))
        names.push_back(name);
    EXPECT_NE(std::find(names.begin(), names.end(), "io.open"), names.end());

    lua_pushstring(L, token.c_str());
    lua_setglobal(L, "TOKEN");
    ASSERT_EQ(run(HOSTILE, "hostile.lua"), 0);
    int called = 0;
    testing::internal::CaptureStderr();
    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        lua_getglobal(L, "HOSTILE");
        push_function(L, name);
        EXPECT_EQ(call_lua_function(L, 1, 0), 0) << name;
        called++;
        // The sandbox may have gone with a reset: set it again.
        lua_getglobal(L, "HOSTILE");
        const bool gone = !lua_isfunction(L, -1);
        lua_pop(L, 1);
        if (gone) {
            lua_pushstring(L, token.c_str());
            lua_setglobal(L, "TOKEN");
            ASSERT_EQ(run(HOSTILE, "hostile.lua"), 0) << "after " << name;
        }
    }
    testing::internal::GetCapturedStderr();
    EXPECT_GT(called, 200);

    // The match runs on for 100 frames.
    if (!get_kv_world()->body_tables[0] || !get_player(0)->body_ids[0])
        kvtest::start_default_game(2);
    for (int i = 0; i < 100; i++) {
        if (ws->turn_frame == 0 && !ws->game_over)
            hit_button_step(0);
        kvtest::displayed_frame();
    }
    for (int p = 0; p < ws->num_players; p++)
        for (int b = 0; b < NUM_BODIES; b++)
            if (dBodyID id = get_player(p)->body_ids[b]) {
                const dReal *v = dBodyGetPosition(id);
                EXPECT_TRUE(std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]))
                    << "player " << p << " body " << b;
            }

    // Nothing written outside the game's folders.
    const std::string parent = dir.path().substr(0, dir.path().rfind('/'));
    for (const std::string &folder : {parent, std::string("/tmp"), std::string("/")})
        EXPECT_EQ(entries_starting(folder, token), std::vector<std::string>{}) << folder;
    if (has_passwd) {
        struct stat after {
        };
        ASSERT_EQ(stat("/etc/passwd", &after), 0);
        EXPECT_EQ(after.st_size, passwd_before.st_size);
        EXPECT_EQ(after.st_mtime, passwd_before.st_mtime);
    }
}
