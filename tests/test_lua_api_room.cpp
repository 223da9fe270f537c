// The script functions of the room, the player records, the options, the
// language and the camera, called from a script beside a real match.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "camera.h"
#include "camera_keyframe.h"
#include "game.h"
#include "kv_displays_gui.h"
#include "kv_game_camera.h"
#include "kv_spectator.h"
#include "lua_match_fixture.h"
#include "matchmake_client.h"
#include "options.h"
#include "player_cache.h"
#include "rules.h"
#include "sdl.h"
#include "struct.h"

using kvtest::ScriptMatchTest;

namespace
{

// Fixture for the room, option and camera tests. The scripts and the tests share process-wide
// state: the room rows, the spectator record, the options and the camera variables. SetUp
// therefore starts from an empty spectator record and no keyframes, and TearDown returns what the
// tests change to saved or fixed values, so that a result doesn't depend on which test ran before.
// A test that changes something else, such as a game rule, has to put it back itself.
class ScriptRoomTest : public ScriptMatchTest
{
  protected:
    void SetUp() override
    {
        // The base set-up comes first, so the two values saved below are read with the match
        // already in place.
        ScriptMatchTest::SetUp();
        saved_bouts = gamestate.num_bouts;
        saved_language = options[OPT_LANGUAGE].value;
        get_spectator()->clear();
        camera_keyframe_clear();
    }
    void TearDown() override
    {
        gamestate.num_bouts = saved_bouts;
        options[OPT_LANGUAGE].value = saved_language;
        // Clears every row up to NUM_ROOM_BOUTS and not just the first num_bouts, because the bout
        // count has already been put back above and may be smaller than the number of rows a test
        // filled.
        for (int i = 0; i < NUM_ROOM_BOUTS; i++)
            memset(get_bout(i), 0, sizeof(bout_t));
        get_spectator()->clear();
        camera_keyframe_clear();
        camera_mode = 0;
        disable_camera_input = 0;
        disable_mouse_camera_input = 0;
        // The idle value here is -1 and not 0: the field holds the number a script passes to
        // disable_player_select, as the camera test shows with 1.
        disable_player_pick = -1;
        // The base goes last, the reverse of SetUp, so the room and camera are reset while its
        // match still stands.
        ScriptMatchTest::TearDown();
    }
    // Fills one room row. The rights go into the achievements field and the status into flags,
    // which get_bout_info later splits into named bits. The nick is copied with strcpy, so it must
    // fit the name field with its terminator.
    static void bout(int row, const char *nick, int qi, int rank, int rights, int status)
    {
        bout_t *b = get_bout(row);
        strcpy(b->name, nick);
        b->rank.qi = qi;
        b->rank.rank = rank;
        // The streak is the row number, so a script that reads row 0 must see a streak of 0 there.
        b->rank.streak = row;
        b->rank.achievements = rights;
        b->rank.flags = status;
    }
    int saved_bouts = 0;
    int saved_language = 0;
};

} // namespace

TEST_F(ScriptRoomTest, BoutsAndSpectatorsReadTheRoom)
{
    bout(0, "alpha", 120, 3, 0, 0);
    // Rights 8 must come back as admin == 8, and status 0x200 | 2 as muted == 0x200 and afk == 2:
    // the script gets the value of the bit, not 1 or true.
    bout(1, "bravo", 40, 0, 8, 0x200 | 2);
    // Rows 2 to 5 carry status bit 1, which the script reads as multiclient.
    for (int i = 2; i < 6; i++)
        bout(i, "queued", 1, 0, 0, 1);
    // The count bounds the index a script may ask for: with 6 bouts, row 5 is answered while 6 and
    // -1 are refused.
    gamestate.num_bouts = 6;
    // Belt names live in the player records and not in the rows. Rows 0 and 1 report the belts of
    // players 0 and 1, and the queued row 5 reports that of player 0.
    strcpy(get_player(0)->custom.belt_name, "zero belt");
    strcpy(get_player(1)->custom.belt_name, "one belt");
    Spectator *s = get_spectator();
    strcpy(s->names[0], "watcher");
    // A spectator's status is kept as separate flags, yet the script sees the same bit value as
    // for a bout: this 1 becomes afk == 2.
    s->flags[0][1] = 1; // away
    s->ranks[0].achievements = 16 | 2048;
    s->ranks[0].qi = 7;
    // Slot 2 holds a nick behind an empty slot: the list ends before it.
    strcpy(s->names[2], "hidden");

    // An empty result means that no check failed. Each entry of refusals holds the expected
    // message, the function's name and then its arguments. Index 32 is refused as out of range,
    // while index 1 lies within the range and is refused because its slot has no nick.
    EXPECT_EQ(checks(R"lua(
local b = get_bouts()
check("bout list", #b == 6 and b[1] == "alpha" and b[2] == "bravo")
local a = get_bout_info(0)
check("row 0", a.nick == "alpha" and a.games_played == 120 and a.rank == 3 and a.streak == 0)
check("row 0 belt", a.custombeltname == "zero belt")
local admin = get_bout_info(1)
check("rights are bit values", admin.admin == 8 and admin.op == 0 and admin.helpsquad == 0)
check("status", admin.muted == 0x200 and admin.afk == 2 and admin.multiclient == 0)
check("row 1 belt", admin.custombeltname == "one belt")
check("row 5 belt of player 0", get_bout_info(5).custombeltname == "zero belt")
check("row 5 multiclient", get_bout_info(5).multiclient == 1)
local sp = get_spectators()
check("spectators stop at an empty slot", #sp == 1 and sp[1] == "watcher")
local w = get_spectator_info(0)
check("spectator", w.nick == "watcher" and w.op == 16 and w.helpsquad == 2048 and w.admin == 0)
check("spectator status", w.afk == 2 and w.multiclient == 0 and w.games_played == 7)
refusals{
  {"Usage: get_bout_info(integer bout_index)", "get_bout_info"},
  {"player index out of range", "get_bout_info", 6},
  {"player index out of range", "get_bout_info", -1},
  {"bad argument", "get_bout_info", "x"},
  {"Usage: get_spectator_info(integer spec_index)", "get_spectator_info"},
  {"player index out of range", "get_spectator_info", 32},
  {"player not a spectator", "get_spectator_info", 1},
}
)lua"),
              "");
}

TEST_F(ScriptRoomTest, PlayerRecordsAndTheirIndices)
{
    player_t *p = get_player(1);
    // Six different values, so that two fields swapped on the way to the script would show: speed
    // must be 1, endurance 2, strength 3, x 4 and z 6.
    p->rpg = {1, 2, 3, 4, 5, 6};
    p->bet[0] = 250;
    p->bet[1] = 3;
    // 1234.5 has an exact float form, so the script can compare it with == after the change to a
    // Lua number.
    p->injury = 1234.5f;
    p->num_textures = 9;
    EXPECT_EQ(checks(R"lua(
local info = get_player_info(1)
check("info", info.injury == 1234.5 and info.num_textures == 9 and type(info.name) == "string")
local r = get_rpg_info(1)
check("rpg", r.speed == 1 and r.endurance == 2 and r.strength == 3 and r.x == 4 and r.z == 6)
local bet = get_bet_info(1)
check("bet", bet.kc == 250 and bet.num == 3)
refusals{
  {"Usage: get_player_info(integer player_index)", "get_player_info"},
  {"player index out of range", "get_player_info", 2},
  {"player index out of range", "get_rpg_info", -1},
  {"Usage: get_rpg_info(integer player)", "get_rpg_info"},
  {"player index out of range", "get_bet_info", 2},
  {"Usage: get_bet_info(integer player)", "get_bet_info"},
  {"player index out of range", "load_player", 8, "someone"},
  {"Usage: load_player(integer player, string nick)", "load_player", 0},
}
)lua"),
              "");
}

TEST_F(ScriptRoomTest, LoadPlayerGivesTheSlotANewPlayer)
{
    ASSERT_EQ(run("load_player(1, 'newcomer')"), 0);
    // The record is looked up after the load, so this reads whatever player slot 1 holds by then.
    EXPECT_STREQ(get_player(1)->name, "newcomer");
}

TEST_F(ScriptRoomTest, GhostCacheFramesHoldFourSlotsAndEveryObject)
{
    // Just frame 3 is saved. Frame 4 is then a valid index without a cache, which has a message of
    // its own, unlike the out-of-range -1 and 500.
    save_ghost_frame(3);
    // Body 20 of slot 1 counted from zero is f[2].bodies[21] in the script, where arrays start at
    // 1.
    const ghost_geom_t &g = get_ghost_cache(3)->body[1][20];
    // std::to_string writes six decimals, so the script compares the position within 1e-4 and not
    // for equality.
    EXPECT_EQ(checks("local gx = " + std::to_string(g.pos[0]) + "\n" + R"lua(
local f = get_ghost_cache(3)
check("four slots", #f == 4 and #f[1].bodies == 21 and #f[4].joints == 20)
check("objects", #f.envs == 128)
local foot = f[2].bodies[21]
check("integer keys", math.abs(foot.pos[1] - gx) < 1e-4 and #foot.quat == 4 and #foot.size == 3)
check("shape", type(foot.shape) == "number")
refusals{
  {"Usage: get_ghost_cache(int_frame)", "get_ghost_cache"},
  {"index out of range", "get_ghost_cache", -1},
  {"index out of range", "get_ghost_cache", 500},
  {"Ghost cache does not exist", "get_ghost_cache", 4},
}
)lua"),
              "");
}

TEST_F(ScriptRoomTest, OptionsRulesAndLanguage)
{
    options[OPT_LANGUAGE].value = 0;
    // The fixture doesn't save the rules, so the test keeps this one itself. The checks below are
    // EXPECTs, which let the test run on to the line that restores it.
    const int saved_frames = get_cfg_game_rules()->matchframes;
    // An unknown option gives no result at all, which select("#") tells apart from a nil, while an
    // unknown rule gives the text "none". The set_language call is wrapped in pcall because just
    // its effect on the option is checked, not its outcome.
    EXPECT_EQ(checks(R"lua(
check("unknown option gives nothing", select("#", get_option("nosuch")) == 0)
local hd = get_option("highdpi")
check("highdpi", hd == 0 or hd == 1)
set_option("hud", 0)
check("set option", get_option("hud") == 0)
set_option("hud", 1)
check("unknown rule", get_gamerule("nosuch") == "none")
set_gamerule("matchframes", "777")
check("rule set quietly", get_gamerule("matchframes") == "777")
check("english while off", get_language() == "English")
pcall(set_language, "../../etc/passwd")
check("language switched on", get_option("language") == 1)
local w, h = get_maximum_window_size()
check("max size", type(w) == "number" and type(h) == "number")
refusals{
  {"Usage: value = get_option(string option_name)", "get_option"},
  {"Usage: set_option(string option_name, integer value)", "set_option", "hud"},
  {"bad argument", "set_option", "hud", "x"},
  {"Usage: value = get_gamerule(string gamerule_name)", "get_gamerule"},
  {"Usage: set_gamerule(string gamerule_name, string value)", "set_gamerule", "mod"},
  {"Usage: set_language(string language_name[, int deferred])", "set_language"},
  {"Usage: x, y = get_maximum_window_size()", "get_maximum_window_size", 1},
}
)lua"),
              "");
    // The script set the rule with the string "777"; the rules structure must hold the number.
    EXPECT_EQ(get_cfg_game_rules()->matchframes, 777);
    get_cfg_game_rules()->matchframes = saved_frames;
}

// A script sees the counts of the matchmaking service's last MATCHMAKE_COUNT
// line; a line of two counts changes only the first two.
TEST_F(ScriptRoomTest, MatchmakerCountsAreTheServiceCounts)
{
    // Restarting the client clears counts that an earlier test may have left, which the first
    // expectation of five zeros relies on.
    matchmake_client_shutdown();
    matchmake_client_init();
    // Feeds one service line to the client, or none for a null pointer, then has a script join the
    // five counts into one string, so that a single comparison covers them together.
    auto counts = [this](const char *line) {
        if (line) {
            char payload[256];
            int number;
            // The line goes through the table of server commands, the way to the counts that this
            // test exercises. The number and payload are outputs the call needs; nothing here
            // reads them.
            get_parse_cmd(0, parse_cmds, line, &number, payload, sizeof payload);
        }
        EXPECT_EQ(run(R"lua(
local i = get_matchmaker().info
COUNTS = i.matching .. " " .. i.ranked .. " " .. i.grappling .. " " .. i.kicking .. " " ..
         i.striking
)lua"),
                  0);
        return global_string("COUNTS");
    };
    EXPECT_EQ(counts(nullptr), "0 0 0 0 0");
    // The second count, 2, shows up in none of the five fields the script reads, so just the 5 is
    // visible.
    EXPECT_EQ(counts("MATCHMAKE_COUNT 0;5 2"), "5 0 0 0 0");
    // The five fields take the 1st, 3rd, 5th, 6th and 7th numbers: 6, 7, 4, 3 and 9. The 1, 2 and
    // 8 in between must not appear.
    EXPECT_EQ(counts("MATCHMAKE_COUNT 0;6 1 7 2 4 3 9 8"), "6 7 4 3 9");
    matchmake_client_shutdown();
    matchmake_client_init();
}

TEST_F(ScriptRoomTest, CameraFunctionsMoveTheCamera)
{
    camera_hyp = 10;
    camera_mode = 1;
    const float target[3] = {1, 2, 3}, eye[3] = {4, 5, 6};
    // One keyframe at frame 40. The script must find its target z of 3 and its eye x of 4 in the
    // first entry and nothing in the second.
    save_camera_keyframe(40, target, eye);
    // An angle out of range goes to the opposite end and isn't reduced by a full turn: -10 gives
    // 360 and not 350, 400 gives 0 and not 40.
    EXPECT_EQ(checks(R"lua(
set_camera_lookat(0.5, 0.25, 1)
set_camera_pos(3, 4, 2)
local c = get_camera_info()
check("eye", c.pos.x == 3 and c.pos.y == 4)
check("target", c.lookat.x == 0.5 and c.lookat.y == 0.25 and c.lookat.z == 1)
check("perp", type(c.perp.z) == "number" and type(c.other.hyp) == "number")
set_camera_angle(-10)
check("below 0 wraps to 360", get_camera_info().other.angle == 360)
set_camera_angle(400)
check("above 360 wraps to 0", get_camera_info().other.angle == 0)
set_camera_angle(90)
check("angle", get_camera_info().other.angle == 90)
local k = get_camera_keyframes()
check("keyframe", k[1].frame == 40 and k[1].lookat.z == 3 and k[1].pos.x == 4 and k[2] == nil)
disable_player_select(1)
disable_camera_movement()
disable_mouse_camera_movement()
set_gameover_timelimit(-1)
refusals{
  {"Usage: set_camera_angle(number angle)", "set_camera_angle", 10, 20},
  {"Usage: set_camera_angle(number angle)", "set_camera_angle"},
  {"Usage: set_camera_pos(number pos_x, number pos_y, number pos_z)", "set_camera_pos", 1, 2},
  {"Usage: set_camera_lookat(number pos_x, number pos_y, number pos_z)", "set_camera_lookat", 1},
  {"Usage: set_camera_range(number min, number max, number optional_additional_speed)",
   "set_camera_range", 1},
  {"Usage: set_camera_mode(integer mode)", "set_camera_mode"},
  {"Usage: set_gameover_timelimit(number gameover_timelimit)", "set_gameover_timelimit"},
}
)lua"),
              "");
    EXPECT_EQ(disable_player_pick, 1);
    EXPECT_EQ(disable_camera_input, 1);
    EXPECT_EQ(disable_mouse_camera_input, 1);
    EXPECT_EQ(ws->gameover_timelimit, -1);
    ASSERT_EQ(run("enable_camera_movement() enable_mouse_camera_movement()"), 0);
    EXPECT_EQ(disable_camera_input, 0);
    EXPECT_EQ(disable_mouse_camera_input, 0);

    // The orbit distance eases towards the range by a hundredth of the
    // excess per call, plus the extra speed.
    struct Case {
        float hyp;
        const char *call;
        float expect;
    };
    // From 10 the excess over 6 is 4, so one call moves by 0.04 to 9.96, or by 0.54 to 9.46 with
    // the extra speed. From 1 the distance is 1 short of 2 and grows to 1.01. A distance of 4 is
    // inside the range and stays, even with an extra speed.
    const Case cases[] = {
        {10, "set_camera_range(2, 6)", 10 - 4 / 100.0f},
        {10, "set_camera_range(2, 6, 0.5)", 10 - (4 / 100.0f + 0.5f)},
        {1, "set_camera_range(2, 6)", 1 + 1 / 100.0f},
        {4, "set_camera_range(2, 6, 1)", 4},
    };
    for (const Case &c : cases) {
        // Each case sets its own start, so none builds on the distance the previous call left.
        camera_hyp = c.hyp;
        ASSERT_EQ(run(c.call), 0) << c.call;
        EXPECT_FLOAT_EQ(camera_hyp, c.expect) << c.call;
    }

    // Modes 1..4 are taken; anything else returns to the director, which
    // leaves keyframe playback.
    camera_cache_mode = 3;
    ASSERT_EQ(run("set_camera_mode(3)"), 0);
    EXPECT_EQ(camera_mode, 3);
    EXPECT_EQ(camera_cache_mode, 3);
    // Mode 3 above left the cache mode at 3; the unknown mode 7 must set both variables to 0.
    ASSERT_EQ(run("set_camera_mode(7)"), 0);
    EXPECT_EQ(camera_mode, 0);
    EXPECT_EQ(camera_cache_mode, 0);
}

TEST_F(ScriptRoomTest, CustomsListTheItemFolders)
{
    // The folders are made in reverse order, so a sorted list can't come from the order of
    // creation.
    mkdir_p(dir.file("custom/zed"));
    mkdir_p(dir.file("custom/abe"));
    EXPECT_EQ(checks(R"lua(
local c = get_customs()
check("sorted with dot entries", #c == 4 and c[1] == "." and c[2] == ".." and c[3] == "abe"
      and c[4] == "zed")
)lua"),
              "");
    // With the folder gone, the same call must give no results at all instead of an empty table.
    ASSERT_EQ(std::system(("rm -rf '" + dir.file("custom") + "'").c_str()), 0);
    EXPECT_EQ(checks("check('no folder, no results', select('#', get_customs()) == 0)"), "");
}
