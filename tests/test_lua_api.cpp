// The script API in a real offline match of the built-in world: the
// hooks the match fires and what the query and game-flow functions see
// and change.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <SDL2/SDL.h>
#include <lua.hpp>

#include "beatdown.h"
#include "events.h"
#include "figure.h"
#include "game.h"
#include "kv_displays_gui.h"
#include "lua_match_fixture.h"
#include "lua_wrapper.h"
#include "match_fixture.h"
#include "options.h"
#include "rules.h"
#include "sdl.h"
#include "struct.h"
#include "world.h"

namespace
{

const char *CHECK = "FAILS = ''\n"
                    "local function check(name, ok)\n"
                    "  if not ok then FAILS = FAILS .. name .. '; ' end\n"
                    "end\n"
                    "local function fails_with(text, f, ...)\n"
                    "  local ok, msg = pcall(f, ...)\n"
                    "  return not ok and msg == text\n"
                    "end\n";

using kvtest::ScriptMatchTest;

} // namespace

TEST_F(ScriptMatchTest, EnterFrameFiresOncePerSimulatedFrame)
{
    ASSERT_EQ(run("FRAMES = 0 set_event_hook('enter_frame', function() FRAMES = FRAMES + 1 end)"),
              0);
    const int before = ws->match_frame;
    kvtest::run_turn();
    const int simulated = ws->match_frame - before;
    ASSERT_GT(simulated, 0);
    EXPECT_EQ(global_number("FRAMES"), simulated);
}

TEST_F(ScriptMatchTest, DisqualifyingPlayerOneEndsTheMatchForPlayerZero)
{
    ASSERT_EQ(run("END_TYPE = -1 set_event_hook('end_game', function(t) END_TYPE = t END_COUNT = "
                  "(END_COUNT or 0) + 1 end)\n"
                  "WINNER_BEFORE = get_world_state().winner\n"
                  "set_dq(1)\n"),
              0);
    EXPECT_EQ(global_number("WINNER_BEFORE"), -1);
    EXPECT_EQ(get_player(1)->dq, 1);
    EXPECT_GE(get_player(1)->injury, 3000);
    kvtest::displayed_frame();
    EXPECT_EQ(global_number("END_TYPE"), 2);
    EXPECT_EQ(global_number("END_COUNT"), 1);
    ASSERT_EQ(run("WINNER = get_world_state().winner"), 0);
    EXPECT_EQ(global_number("WINNER"), 0);
}

TEST_F(ScriptMatchTest, ScoresAddressTheOpposingRecord)
{
    ASSERT_EQ(run(std::string(CHECK) + R"lua(
set_score(0, 500)
check("read back", get_score(0) == 500)
check("range", fails_with("player index out of range", set_score, 2, 1))
check("usage", fails_with("Usage: get_score(integer player_index)", get_score))
check("type", not fails_with("Usage: set_score(integer player_index, number score)", set_score, "a", 1))
)lua"),
              0);
    EXPECT_EQ(global_string("FAILS"), "");
    EXPECT_EQ(get_player(1)->injury, 500);
    EXPECT_EQ(get_player(1)->score, -500);
}

TEST_F(ScriptMatchTest, QueriesReadTheMatchAndRefuseBadIndices)
{
    parse_turn_frames("10,20,30", get_gamerules());
    ASSERT_EQ(run(std::string(CHECK) + R"lua(
check("turn frame", get_turn_frame(25) == 20 and get_turn_frame(0) == 10)
check("turn range", fails_with("Turn index out of range", get_turn_frame, -1))
local rules = get_game_rules()
check("turnframes number", rules.turnframes == 10)
check("grip string", rules.grip == "1" or rules.grip == "0")
check("mod string", type(rules.mod) == "string")
check("rules usage", fails_with("Usage: rules = get_game_rules()\n", get_game_rules, 1))
local ws = get_world_state()
check("players", ws.num_players == 2 and ws.winner == -1)
check("match turn frame", ws.match_turn_frame == get_turn_frame(ws.match_turn))
local body = get_body_info(0, 4)
check("body names", body.name == "THORAX" and body.mod_name == "groin")
check("body pos", type(body.pos.z) == "number" and body.pos.z > 0)
check("rot", body.rot.r15 == 1 and body.rot.r12 == 0)
check("body range", fails_with("Body index out of range", get_body_info, 0, 21))
check("player range", fails_with("Player index out of range", get_body_info, 2, 0))
check("joint range", fails_with("Joint index out of range", get_joint_info, 0, 20))
check("joint", get_joint_info(0, JOINTS.NECK).mod_name == "neck")
check("hand", fails_with("invalid hand id", get_grip_info, 0, 10))
check("empty hand", select("#", get_grip_lock(0, 11)) == 1 and get_grip_lock(0, 11) == -1)
check("indicate range", fails_with("joint index out of range", indicate_joint, 0, 20, 1))
check("frame", fails_with("Frame index 9999 out of range " .. ws.match_frame,
                          get_body_on_frame_info, 0, 0, 9999))
)lua"),
              0);
    EXPECT_EQ(global_string("FAILS"), "");
}

TEST_F(ScriptMatchTest, GameFlowFunctionsDriveTheMatch)
{
    ASSERT_EQ(run(std::string(CHECK) + R"lua(
freeze_game()
check("frozen", is_game_frozen() == 1)
unfreeze_game()
check("running", get_world_state().game_paused == 0)
check("frames range", fails_with("frames out of range", run_frames, -1))
set_ghost(0)
check("ghost", get_ghost() == 0)
check("usage", fails_with("Usage: open_menu(int menu)", open_menu))
open_menu(11)
check("run_cmd usage", fails_with("Usage: run_cmd(string command[, integer is_server_command])",
                                  run_cmd, {}))
run_cmd("nosuchcmd", 0)
run_cmd("kick 3\nban 4\n")
usage_event("x") usage_event("x", 2) usage_event()
local w, h, rw, rh = get_window_size()
check("window", rw > 0 and rh > 0 and w <= rw)
check("window usage", fails_with("Usage: x, y, x_raw, y_raw = get_window_size()",
                                 get_window_size, 1))
)lua"),
              0);
    EXPECT_EQ(global_string("FAILS"), "");
    const int before = ws->match_frame;
    ASSERT_EQ(run("run_frames(4)"), 0);
    for (int i = 0; i < 10 && ws->turn_frame != 0; i++)
        kvtest::displayed_frame();
    EXPECT_EQ(ws->match_frame - before, 4);
}

TEST_F(ScriptMatchTest, TheGameAsksTheHooksWhetherInputIsConsumed)
{
    struct Case {
        const char *result;
        int consumed;
    };
    const Case cases[] = {{"true", 0}, {"nil", 0}, {"1", 1}, {"'1'", 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.result);
        ASSERT_EQ(run(std::string("set_event_hook('key_down', function(k) KEY = k return ") +
                      c.result + " end)"),
                  0);
        EXPECT_EQ(client_command(ws, SDLK_F12, SDL_SCANCODE_F12, 0, 1), c.consumed);
        client_command(ws, SDLK_F12, SDL_SCANCODE_F12, 0, 0);
        // Scripts see the older numbering of the function keys.
        EXPECT_EQ(global_number("KEY"), 293);
    }

    ASSERT_EQ(run("set_event_hook('mouse_button_down', function(b, x, y) "
                  "CLICK = b .. ',' .. x .. ',' .. y return 1 end)"),
              0);
    options[OPT_HIGHDPI].value = 1;
    const float saved_dpi = graphics_dpi;
    graphics_dpi = 2;
    double from[3] = {0, -5, 1}, to[3] = {0, 5, 1};
    pick(0, 1, from, to, 301, 99);
    graphics_dpi = saved_dpi;
    EXPECT_EQ(global_string("CLICK"), "1,150,49");
}

// A window of a script that closes on Escape or Return takes the key: its
// release opens neither the menu nor the chat line behind it. Keys the
// scripts leave alone still do.
TEST_F(ScriptMatchTest, AKeyAScriptTookOpensNoMenuNorChat)
{
    struct Case {
        const char *hooks;
        int sym, scancode;
        int display_after;
    };
    const Case cases[] = {
        {"set_event_hook('key_down', function(k) if k == 27 then return 1 end end)", SDLK_ESCAPE,
         SDL_SCANCODE_ESCAPE, 0},
        {"set_event_hook('key_up', function(k) if k == 27 then return 1 end end)", SDLK_ESCAPE,
         SDL_SCANCODE_ESCAPE, 0},
        {"set_event_hook('key_down', function(k) if k == 13 then return 1 end end)", SDLK_RETURN,
         SDL_SCANCODE_RETURN, 0},
        {"set_event_hook('key_up', function(k) if k == 271 then return 1 end end)", SDLK_KP_ENTER,
         SDL_SCANCODE_KP_ENTER, 0},
        // The hooks take another key: Escape opens the menu, Return the chat.
        {"set_event_hook('key_down', function(k) if k == 13 then return 1 end end)", SDLK_ESCAPE,
         SDL_SCANCODE_ESCAPE, 16},
        {"set_event_hook('key_up', function(k) if k == 27 then return 1 end end)", SDLK_RETURN,
         SDL_SCANCODE_RETURN, 27},
    };
    set_chatkey_enable(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hooks);
        game_display = 0;
        ASSERT_EQ(run(std::string("set_event_hook('key_down', function() end) "
                                  "set_event_hook('key_up', function() end) ") +
                      c.hooks),
                  0);
        client_command(ws, c.sym, c.scancode, 0, 1);
        client_command(ws, c.sym, c.scancode, 0, 0);
        EXPECT_EQ(game_display, c.display_after);
    }

    // The release reaches the key_up hook once, also when the game acts on
    // it afterwards, and a press taken once does not hold back the next one.
    game_display = 0;
    ASSERT_EQ(run("UPS = 0 TAKE = true "
                  "set_event_hook('key_down', function(k) if TAKE then return 1 end end) "
                  "set_event_hook('key_up', function(k) UPS = UPS + 1 end)"),
              0);
    client_command(ws, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0, 1);
    client_command(ws, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0, 0);
    EXPECT_EQ(game_display, 0);
    EXPECT_EQ(global_number("UPS"), 1);
    ASSERT_EQ(run("TAKE = false"), 0);
    client_command(ws, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0, 1);
    client_command(ws, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0, 0);
    EXPECT_EQ(game_display, 16);
    EXPECT_EQ(global_number("UPS"), 2);
    game_display = 0;
}

// The purchase window of the scripted menu stands over the menu, a display
// of its own: Escape closes the window and leaves the menu, the next one
// closes the menu. When the menu goes by another way the window goes with
// it and the keys are the game's again.
TEST_F(ScriptMatchTest, EscapeClosesThePurchaseWindowBeforeTheMenuUnderIt)
{
    mkdir_p(dir.file("data/script/system"));
    for (const char *name : {"menu_main.lua", "panel.lua", "kc_purchase.lua"})
        script(
            std::string("system/") + name,
            kvtest::read_file(KV_SOURCE_DIR "/resources/data/script/system/" + std::string(name)));
    ASSERT_EQ(run("DRAWN = '' draw_text = function(t) DRAWN = DRAWN .. t .. '|' end "
                  "set_color = function() end draw_quad = function() end "
                  "get_string_length = function(t) return 8 * #t end "
                  "open_menu = function() end",
                  "rec.lua"),
              0);
    auto pack_drawn = [this] {
        EXPECT_EQ(run("DRAWN = ''", "clear.lua"), 0);
        host->draw2d_callback();
        return global_string("DRAWN").find("1000 KavoCredits") != std::string::npos;
    };
    auto escape = [this] {
        client_command(ws, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0, 1);
        client_command(ws, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0, 0);
    };
    struct Case {
        const char *how; // what leaves the window; "" for Escape
        bool menu_after; // the menu still shown once the window is gone
    };
    const Case cases[] = {{"", true}, {"system/menu_main.lua", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(*c.how ? c.how : "Escape");
        game_display = 16; // the menu, as the buy button opens it
        ASSERT_EQ(host->parse_file2("system/menu_main.lua 15"), 0);
        ASSERT_TRUE(pack_drawn());
        if (*c.how)
            ASSERT_EQ(host->parse_file2(c.how), 0);
        else
            escape();
        EXPECT_FALSE(pack_drawn());
        ASSERT_EQ(run("SHOWN = tostring(MENU_MAIN_SHOWN)", "shown.lua"), 0);
        EXPECT_EQ(global_string("SHOWN"), c.menu_after ? "true" : "false");
        EXPECT_FALSE(host->get_keyboard_on()) << "the scripts keep the keys of the displays";
        if (!*c.how) {
            EXPECT_EQ(game_display, 16) << "the Escape closed the menu under the window";
            escape();
            EXPECT_EQ(game_display, 0) << "the next Escape left the menu open";
        }
    }
    game_display = 0;
}

// Every field of every body's table, against the physics it reads: the
// same keys, the position and rotation as single-precision floats, the
// geom's sizes by its class, and a second call returning a table of its
// own.
TEST_F(ScriptMatchTest, BodyInfoHoldsEveryBodysPhysics)
{
    kvtest::run_turn();
    ASSERT_EQ(run(R"lua(
local function fields(t, keys)
  local out, n = {}, 0
  for _ in pairs(t) do n = n + 1 end
  for _, k in ipairs(keys) do out[#out + 1] = string.format('%.9g', t[k]) end
  return n .. ':' .. table.concat(out, ',')
end
local rk = {}
for k = 0, 15 do rk[#rk + 1] = 'r' .. k end
local xyz = {'x', 'y', 'z'}
local rows = {}
for p = 0, 1 do
  for b = 0, 20 do
    local t = get_body_info(p, b)
    local n = 0
    for _ in pairs(t) do n = n + 1 end
    rows[#rows + 1] = table.concat({n, t.name, t.mod_name, fields(t.pos, xyz), fields(t.rot, rk),
                                    fields(t.sides, xyz)}, ' ')
  end
end
local a, b = get_body_info(0, 0), get_body_info(0, 0)
a.pos.x = 1e9
OWN = (a ~= b and a.pos ~= b.pos and b.pos.x ~= 1e9) and 1 or 0
BODIES = table.concat(rows, '\n')
)lua"),
              0);
    std::string expected;
    char buf[64];
    auto fields = [&](const float *v, int n, int keys) {
        std::string out = std::to_string(keys) + ":";
        for (int k = 0; k < n; k++) {
            snprintf(buf, sizeof buf, "%s%.9g", k ? "," : "", (double)v[k]);
            out += buf;
        }
        return out;
    };
    for (int p = 0; p < 2; p++) {
        for (int b = 0; b < NUM_BODIES; b++) {
            const dBodyID body = get_player(p)->body_ids[b];
            const dGeomID geom = get_player(p)->body_geoms[b];
            float pos[3], rot[16] = {0}, sides[3] = {0, 0, 0};
            for (int k = 0; k < 3; k++)
                pos[k] = (float)dBodyGetPosition(body)[k];
            for (int k = 0; k < 12; k++)
                rot[k] = (float)dBodyGetRotation(body)[k];
            rot[15] = 1;
            if (dGeomGetClass(geom) == dBoxClass) {
                dVector3 s;
                dGeomBoxGetLengths(geom, s);
                for (int k = 0; k < 3; k++)
                    sides[k] = (float)s[k];
            } else if (dGeomGetClass(geom) == dSphereClass) {
                sides[0] = (float)dGeomSphereGetRadius(geom);
            } else if (dGeomGetClass(geom) == dCapsuleClass) {
                dReal r, l;
                dGeomCapsuleGetParams(geom, &r, &l);
                sides[0] = (float)r;
                sides[1] = (float)l;
            }
            const body_t *table = get_kv_world()->body_tables[p];
            if (!expected.empty())
                expected += "\n";
            expected += std::string("5 ") + get_body_name(b) + " " +
                        (table && table[b].name ? table[b].name : bodies[b].name) + " " +
                        fields(pos, 3, 3) + " " + fields(rot, 16, 16) + " " + fields(sides, 3, 3);
        }
    }
    EXPECT_EQ(global_string("BODIES"), expected);
    EXPECT_EQ(global_number("OWN"), 1);
}

// open_menu reaches every window of the classic menu: the numbers after 19
// open the windows that have no other number, and the numbers without a
// window open nothing. The display the switchboard opened is the one whose
// argument it set.
TEST_F(ScriptMatchTest, OpenMenuReachesEveryWindowOfTheClassicMenu)
{
    const struct {
        int menu;
        int display; // -1: none
    } cases[] = {
        {20, 31}, // flame forge
        {21, 5},  // flame browser
        {22, 38}, // credits
        {23, 33}, // matchmaking
        {24, 40}, // the community chat invite
        {6, 2},   // replays, as before
        {11, -1}, {13, -1}, {25, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.menu);
        game_display = 0;
        for (display_t &d : displays)
            d.argument = 7;
        ASSERT_EQ(run("open_menu(" + std::to_string(c.menu) + ")"), 0);
        int opened = -1;
        for (int id = 0; id < NUM_DISPLAYS; id++)
            if (displays[id].argument == -1)
                opened = id;
        EXPECT_EQ(opened, c.display);
    }
    for (display_t &d : displays)
        d.argument = -1;
    game_display = 0;
}
