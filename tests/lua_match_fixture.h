// A scripting host beside a real offline match of the built-in world, and
// the Lua helpers the API suites check with: check(name, ok) collects
// failures in FAILS; fails_with(text, f, ...) is true when f raises
// exactly text; refusals{{text, "name", args...}, ...} runs each row and
// expects that error ("bad argument" matches Lua's argument error).
#pragma once

#include <string>

#include "game.h"
#include "kv_game.h"
#include "lua_host_fixture.h"
#include "match_fixture.h"
#include "options.h"
#include "sdl.h"
#include "struct.h"
#include "world.h"

namespace kvtest
{

inline const char *LUA_CHECKS = R"lua(
FAILS = ''
function check(name, ok)
  if not ok then FAILS = FAILS .. name .. '; ' end
end
function fails_with(text, f, ...)
  local ok, msg = pcall(f, ...)
  return not ok and msg == text
end
function refusals(rows)
  for i, r in ipairs(rows) do
    local ok, msg = pcall(_G[r[2]], unpack(r, 3, r.n or #r))
    local good = not ok and (msg == r[1] or
      (r[1] == "bad argument" and tostring(msg):find("bad argument", 1, true) ~= nil))
    check(r[2] .. " row " .. i .. " gave " .. tostring(msg), good)
  end
end
)lua";

class ScriptMatchTest : public ScriptHostTest
{
  protected:
    void SetUp() override
    {
        ScriptHostTest::SetUp();
        saved_history = get_num_history();
        set_num_history(8);
        gamestate.replay_version = 13;
        init_world();
        start_default_game(2);
        // The match's own display: the scripts' input hooks fire there.
        saved_display = game_display;
        game_display = 0;
    }
    void TearDown() override
    {
        game_display = saved_display;
        destroy_ode_world();
        set_num_history(saved_history);
        ws->num_players = 2;
        ScriptHostTest::TearDown();
    }
    // Runs the checks script and returns what failed ("" when all held).
    std::string checks(const std::string &body)
    {
        if (run(std::string(LUA_CHECKS) + body) != 0)
            return "script failed to run";
        return global_string("FAILS");
    }
    int saved_history = 0;
    int saved_display = 0;
};

} // namespace kvtest
