// The script functions of bodies, joints and grips in a real match: what
// they change in the live physics and the world definition, and the
// indices they refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "beatdown.h"
#include "environment.h"
#include "ghost.h"
#include "history.h"
#include "kv_game.h"
#include "protocol.h"
#include "replay.h"
#include "lua_match_fixture.h"
#include "rules.h"
#include "sdl.h"
#include "struct.h"
#include "test_util.h"
#include "world.h"

using kvtest::ScriptMatchTest;

namespace
{

class ScriptBodiesTest : public ScriptMatchTest
{
  protected:
    void SetUp() override
    {
        ScriptMatchTest::SetUp();
        saved_flags = get_gamerules()->flags;
    }
    void TearDown() override
    {
        get_gamerules()->flags = saved_flags;
        gamestate.replay_mode = 0;
        ScriptMatchTest::TearDown();
    }
    int saved_flags = 0;
};

} // namespace

TEST_F(ScriptBodiesTest, IndicesAreCheckedAndUsageComparesWithEveryArgument)
{
    EXPECT_EQ(checks(R"lua(
set_body_pos(0, 20, 0, 1, 2)
set_joint_state(1, 19, 1)
refusals{
  {"body index out of range", "set_body_pos", 0, 21, 0, 0, 0},
  {"player index out of range", "set_body_pos", 2, 0, 0, 0, 0},
  {"player index out of range", "set_body_pos", 2, 99, 0, 0, 0},
  {"joint index out of range", "set_joint_state", 0, 20, 1},
  {"joint index out of range", "get_joint_pos", 0, -1},
  {"body index out of range", "get_body_linear_vel", 0, 21},
  {"player index out of range", "get_body_angular_vel", 5, 0},
  {"body index out of range", "set_body_force", 0, -1, 0, 0, 0},
  {"player index out of range", "set_body_torque", -1, 0, 0, 0, 0},
  {"body index out of range", "get_head_info", 21},
  {"bad argument", "set_body_pos", "a", 0, 0, 0, 0},
  {"bad argument", "set_joint_state", 0, 0, "x"},
  {"Usage: set_body_pos(integer player_index, integer body_index, number x, number y, number z)",
   "set_body_pos", 0, 0, 1, 2},
  {"Usage: set_joint_radius(integer player_index, integer joint_index, number radius)",
   "set_joint_radius", 0, 3},
  {"Usage: get_joint_radius(integer player_index, integer joint_index)", "get_joint_radius", 0},
  {"Usage: x,y,z = get_screen_pos(number x, number y, number z)", "get_screen_pos", 1, 2},
  {"Usage: set_rpg(player, strength, speed, endurance, x, y, z)", "set_rpg", 0, 1, 2, 3},
  {"Usage, set_body_force( integer player, integer bodypart, number x, number y, number z )",
   "set_body_force", 0, 0},
  {"Usage: set_grip_info( integer player_index, integer hand_id, integer grip_state)",
   "set_grip_info", 0, 11},
  {"Usage: select_player(integer player)", "select_player"},
  {"Usage: screenshot(string filename, [number filetype])", "screenshot"},
  {"Usage: set_fov(integer deg)", "set_fov"},
  {"invalid hand id", "set_grip_info", 0, 10, 1},
  {"invalid joint state", "set_joint_state", 0, 0, 0},
  {"invalid joint state", "set_joint_state", 0, 0, 5},
  {"invalid radius", "set_joint_radius", 0, 3, 0},
  {"matrix_rot is not a table", "set_body_rotation_m", 0, 0, {}, 1},
  {"matrix_rot is not a table", "set_body_rotation_m", 0, 0, 5},
}
)lua"),
              "");
    const dReal *p = dBodyGetPosition(get_player(0)->body_ids[20]);
    EXPECT_DOUBLE_EQ(p[1], 1);
    EXPECT_FLOAT_EQ(get_kv_world()->body_tables[0][20].pos[2], 2);
}

TEST_F(ScriptBodiesTest, BodySettersChangeThePhysicsAndTheDefinition)
{
    player_t *p = get_player(1);
    const float sides_before = get_kv_world()->body_tables[1][3].sides[1];
    dBodySetLinearVel(p->body_ids[4], 1, 2, 3);
    EXPECT_EQ(checks(R"lua(
set_body_sides(1, 3, 1, -1, 1)
set_body_sides(1, 5, 0.3, 0.2, 0.1)
set_body_rotation(1, 6, 0.3, 0.2, 0.1)
set_body_rotation_m(1, 7, {r0 = 0, r1 = -1, r2 = 0, r4 = 1, r5 = 0, r6 = 0, r8 = 0, r9 = 0, r10 = 1})
set_body_force(1, 8, 5, 6, 7)
set_body_torque(1, 9, 0, 0, 2)
local x, y, z = get_body_linear_vel(1, 4)
check("linear vel", x == 1 and y == 2 and z == 3)
local a, b, c = get_body_angular_vel(1, 4)
check("angular vel", type(c) == "number")
set_rpg(1, 10, 20, 30, 4, 5, 6)
local r = get_rpg_info(1)
check("rpg order", r.strength == 10 and r.speed == 20 and r.endurance == 30 and r.z == 6)
local sx, sy, sz = get_body_screen_pos(0, 0)
check("screen pos", type(sx) == "number" and type(sz) == "number")
local ix, iy, iz = get_screen_pos(0, 0, 1)
check("screen pos integers", ix == math.floor(ix) and iy == math.floor(iy))
)lua"),
              "");
    // A negative size changes nothing and reports nothing.
    EXPECT_FLOAT_EQ(get_kv_world()->body_tables[1][3].sides[1], sides_before);
    EXPECT_FLOAT_EQ(get_kv_world()->body_tables[1][5].sides[0], 0.3f);
    dVector3 box;
    ASSERT_EQ(dGeomGetClass(p->body_geoms[5]), dBoxClass);
    dGeomBoxGetLengths(p->body_geoms[5], box);
    EXPECT_NEAR(box[0], 0.3, 1e-6);
    dMatrix3 euler;
    dRFromEulerAngles(euler, 0.3, 0.2, 0.1);
    for (int k = 0; k < 12; k++)
        EXPECT_DOUBLE_EQ(dBodyGetRotation(p->body_ids[6])[k], euler[k]) << k;
    const dReal *R = dBodyGetRotation(p->body_ids[7]);
    EXPECT_DOUBLE_EQ(R[1], -1);
    EXPECT_DOUBLE_EQ(R[4], 1);
    EXPECT_DOUBLE_EQ(dBodyGetForce(p->body_ids[8])[2], 7);
    EXPECT_DOUBLE_EQ(dBodyGetTorque(p->body_ids[9])[2], 2);
    EXPECT_EQ(p->rpg.speed, 20);
}

TEST_F(ScriptBodiesTest, JointsStatesRadiiAndPositions)
{
    get_player(0)->joint_info[7].status = 1;
    const int broken_state = get_motor_state(0, 7);
    EXPECT_EQ(checks("broken_state = " + std::to_string(broken_state) + R"lua(
set_joint_state(0, 4, 3)
check("state", get_joint_info(0, 4).state == 3)
set_joint_state(0, 7, broken_state == 1 and 2 or 1)
check("broken joint kept", get_joint_info(0, 7).state == broken_state)
set_joint_radius(0, 3, 0.25)
check("radius", math.abs(get_joint_radius(0, 3) - 0.25) < 1e-6)
check("mod name", get_game_rules().mod == "custom_creation")
local x, y, z = get_joint_pos(1, 2)
local t = get_joint_pos2(1, 2)
check("table keys", math.abs(t.x - x) < 1e-5 and math.abs(t.y - y) < 1e-5 and t[1] == nil)
set_joint_pos(1, 2, x + 0.1, y, z)
local jx, jy, jz = get_joint_screen_pos(1, 2)
check("joint screen", type(jz) == "number")
)lua"),
              "");
    EXPECT_FLOAT_EQ(get_kv_world()->joint_tables[0][3].radius, 0.25f);
    dVector3 anchor;
    dJointGetHingeAnchor(get_player(1)->hinges[2], anchor);
    EXPECT_NEAR(anchor[0], get_kv_world()->joint_tables[1][2].pos[0], 1e-5);
}

TEST_F(ScriptBodiesTest, BreakRequestsWaitForTheRulesAndTheStep)
{
    get_gamerules()->flags = RULE_FLAG_DISMEMBER;
    get_player(0)->joint_info[9].status = 2;
    EXPECT_EQ(checks(R"lua(
dismember_joint(0, 5)
check("not before the step", not get_joint_dismember(0, 5))
fracture_joint(0, 9)
dismember_joint(0, 9)
check("fractured stays", get_joint_fracture(0, 9) and not get_joint_dismember(0, 9))
)lua"),
              "");
    EXPECT_EQ(get_player(0)->joint_info[9].hit, 0);
    kvtest::run_turn();
    EXPECT_EQ(checks("check('dismembered', get_joint_dismember(0, 5))"), "");

    // With neither breaking rule the request stays pending.
    get_gamerules()->flags = 0;
    EXPECT_EQ(checks("fracture_joint(1, 6)"), "");
    kvtest::run_turn();
    EXPECT_EQ(checks("check('pending', not get_joint_fracture(1, 6))"), "");
    EXPECT_EQ(get_player(1)->joint_info[6].hit, 2);
}

TEST_F(ScriptBodiesTest, GripsSelectionAndMatchActions)
{
    player_t *p = get_player(0);
    struct Case {
        int flags;
        const char *call;
        int expect; // the right hand's pending grip
    };
    const Case cases[] = {
        {0, "set_grip_info(0, 11, 0)", GRIP_RELEASE},
        {0, "set_grip_info(0, 11, 7)", GRIP_GRIP},
        {RULE_FLAG_NOGRIP, "set_grip_info(0, 11, 0)", -5},
    };
    for (const Case &c : cases) {
        get_gamerules()->flags = c.flags;
        p->grips[1] = -5;
        ASSERT_EQ(run(c.call), 0) << c.call;
        EXPECT_EQ(p->grips[1], c.expect) << c.call;
    }

    gamestate.selected_player = 1;
    gamestate.selected_joint = 4;
    ASSERT_EQ(run("select_player(7)"), 0);
    EXPECT_EQ(gamestate.selected_player, 1);
    ASSERT_EQ(run("select_player(-1)"), 0);
    EXPECT_EQ(gamestate.selected_player, -1);
    EXPECT_EQ(gamestate.selected_joint, -1);
    ASSERT_EQ(run("select_player(1)"), 0);
    EXPECT_EQ(gamestate.selected_player, 1);

    gamestate.frame_tick = 5000;
    EXPECT_EQ(checks(R"lua(
check("no head texture", get_head_info(0) == 0)
end_tutorial()
check("unknown format", screenshot("shot.bmp", 2) == -1)
check("parent", screenshot("../shot.bmp") == -1)
open_upmenu(1, 2)
)lua"),
              "");
    EXPECT_EQ(get_button_replay_timeout(), 8000);
    EXPECT_EQ(ws->match_frame, 0);
    EXPECT_FALSE(std::ifstream(dir.file("shot.bmp")).good());
    EXPECT_FALSE(std::ifstream(dir.file("screenshots/shot.bmp")).good());
}

TEST_F(ScriptBodiesTest, InitModWorldRebuildsTheClassicWorldOutsideReplays)
{
    mkdir_p(dir.file("data/mod"));
    kvtest::write_file(dir.file("data/mod/classic.kvm"), "version 13\n");
    world_t w = kv_world;
    w.env_objects[0].defined = 1;
    w.env_objects[0].shape = SHAPE_BOX;
    w.env_objects[0].sides[0] = w.env_objects[0].sides[1] = w.env_objects[0].sides[2] = 1;
    w.env_objects[0].mass = 1;
    destroy_ode_world();
    load_world(&w);
    ASSERT_NE(getEnvObj(0), nullptr);

    gamestate.replay_mode = 1;
    ASSERT_EQ(run("init_mod_world()"), 0);
    EXPECT_NE(getEnvObj(0), nullptr);

    gamestate.replay_mode = 0;
    ASSERT_EQ(run("init_mod_world()"), 0);
    EXPECT_EQ(getEnvObj(0), nullptr);
    EXPECT_NE(get_player(0)->body_ids[0], nullptr);
}

// NaN, infinity and huge numbers once reached the physics engine, which
// ended the game: each is refused with an error naming the function and
// the argument, the fighter stays where it was, and the match runs on.
TEST_F(ScriptBodiesTest, NumbersPastTheWorldsBoundsAreRefusedByName)
{
    const std::vector<double> before = kvtest::body_positions();
    EXPECT_EQ(checks(R"lua(
local nan = "bad argument #3 to '%s' (number not finite)"
refusals{
  {nan:format("set_body_rotation"), "set_body_rotation", 0, 0, 0/0, 0, 0},
  {nan:format("set_body_pos"), "set_body_pos", 0, 0, 0/0, 0, 1},
  {"bad argument #3 to 'set_body_pos' (number 1e+30 out of range -10000 to 10000)",
   "set_body_pos", 0, 0, 1e30, 0, 1},
  {nan:format("set_body_sides"), "set_body_sides", 0, 0, 0/0, 0.2, 0.2},
  {nan:format("set_joint_pos"), "set_joint_pos", 0, 0, 0/0, 0, 1},
  {"bad argument #3 to 'set_joint_radius' (number 1e+300 out of range -10000 to 10000)",
   "set_joint_radius", 0, 0, 1e300},
  {"bad argument #4 to 'set_body_force' (number not finite)", "set_body_force", 0, 0, 0, -1/0, 0},
  {"bad argument #5 to 'set_body_torque' (number 10000000 out of range -1000000 to 1000000)",
   "set_body_torque", 0, 0, 0, 0, 1e7},
  {"bad argument #5 to 'set_body_pos' (number not finite)", "set_body_pos", 0, 0, 0, 0, "nan"},
  {"bad argument #3 to 'set_body_rotation_m' (r4 number not finite)", "set_body_rotation_m",
   0, 0, {r0 = 1, r4 = 0/0}},
  {"bad argument #2 to 'set_camera_pos' (number 2147483648 out of range -1000000 to 1000000)",
   "set_camera_pos", 0, 2^31, 0},
  {"bad argument #1 to 'set_camera_lookat' (number not finite)", "set_camera_lookat", "nan", 0, 0},
  {"bad argument #2 to 'get_player_info' (number 9.223372037e+18 out of range -2147483647 to 2147483647)",
   "get_player_info", 0, 2^63},
  {"bad argument #1 to 'draw_line' (number not finite)", "draw_line", 1/0, 0, 1, 1, 1},
}
)lua"),
              "");
    EXPECT_EQ(kvtest::body_positions(), before);
    EXPECT_TRUE(get_kv_world()->body_tables[0][0].sides[0] > 0);
    kvtest::run_turn();
    for (double v : kvtest::body_positions())
        EXPECT_TRUE(std::isfinite(v));
}

// A match that a script plays through set_joint_state and set_grip_info
// reaches the history turn by turn: read back, its replay drives the same
// motors at every turn, tears the same joints at the same frames, holds the
// live bodies at every turn's state lines to the file's decimals, and plays
// the same every time and after a re-save.
TEST_F(ScriptBodiesTest, AScriptPlayedMatchReplaysTurnByTurn)
{
    constexpr int TURNS = 20, FRAMES = 10;
    destroy_ode_world();
    set_num_history(512);
    init_world();
    kvtest::start_default_game(2);
    ASSERT_EQ(run(R"lua(
math.randomseed(55)
function play_turn()
  for p = 0, 1 do
    for j = 0, 19 do
      local r = math.random(6)
      if r > 2 then set_joint_state(p, j, r - 2) end
    end
    set_grip_info(p, 11, math.random(0, 1))
    set_grip_info(p, 12, math.random(0, 1))
  end
end
)lua"),
              0);
    // Every joint's motor as get_motor_state reads it.
    auto motors = [] {
        std::vector<int> m;
        for (int p = 0; p < 2; p++)
            for (int j = 0; j < NUM_JOINTS; j++)
                m.push_back(get_motor_state(p, j));
        return m;
    };
    // The first frame run with each joint torn (0 for intact joints). A
    // match breaks a joint after the physics of the frame before, a replay
    // as the frame starts: `first_torn` names that frame either way.
    auto note_torn = [](std::vector<int> &torn, int first_torn) {
        for (int p = 0; p < 2; p++)
            for (int j = 0; j < NUM_JOINTS; j++)
                if (!torn[p * NUM_JOINTS + j] && get_player(p)->joint_info[j].status)
                    torn[p * NUM_JOINTS + j] = first_torn;
    };
    std::vector<std::vector<double>> live = {kvtest::body_state()};
    std::vector<std::vector<int>> live_motors; // after each turn's first frame
    std::vector<int> live_torn(2 * NUM_JOINTS, 0);
    for (int t = 0; t < TURNS; t++) {
        ASSERT_EQ(ws->match_frame, t * FRAMES);
        ASSERT_EQ(run("play_turn()"), 0);
        hit_button_step(0);
        for (int guard = 0; guard < 100; guard++) {
            check_unfreeze();
            if (ws->ghost_mode != 0 || ws->game_over)
                break;
            step_game(0);
            live.push_back(kvtest::body_state());
            if (ws->match_frame == t * FRAMES + 1)
                live_motors.push_back(motors());
            note_torn(live_torn, ws->match_frame);
        }
    }
    ASSERT_EQ(ws->match_frame, TURNS * FRAMES);
    ASSERT_EQ(save_replay("replay/script.rpl", false), 0);

    remove_ghost();
    gamestate.replay_mode = 1;
    ASSERT_EQ(file_load_history_full("replay/script.rpl"), 0);
    // Every turn's start holds what the script set and both fighters'
    // state lines, the live bodies at the file's decimals.
    int turn_starts = 0;
    double worst = 0;
    for (int r = 0; r < ws->history_frames; r++) {
        const history_event *e = get_history(r);
        ASSERT_LE(e->frame, TURNS * FRAMES);
        if (e->frame % FRAMES == 0 && e->change_count[0] && e->change_count[1])
            turn_starts++;
        const std::vector<double> &l = live[e->frame];
        for (int p = 0; p < 2; p++) {
            if (!(e->event_mask[p] & 8))
                continue;
            for (int b = 0; b < NUM_BODIES; b++) {
                const double *at = &l[(p * NUM_BODIES + b) * 13];
                for (int k = 0; k < 3; k++) {
                    worst = std::max(worst, std::fabs(e->body_pos[p][b][k] - at[k]));
                    worst = std::max(worst, std::fabs(e->body_linvel[p][b][k] - at[7 + k]));
                    worst = std::max(worst, std::fabs(e->body_angvel[p][b][k] - at[10 + k]));
                }
                for (int k = 0; k < 4; k++)
                    worst = std::max(worst, std::fabs(e->body_quat[p][b][k] - at[3 + k]));
            }
        }
    }
    EXPECT_EQ(turn_starts, TURNS);
    EXPECT_LT(worst, 1e-6);

    struct Playback {
        std::vector<std::vector<double>> path;
        std::vector<std::vector<int>> motors;
        std::vector<int> torn = std::vector<int>(2 * NUM_JOINTS, 0);
        bool operator==(const Playback &o) const
        {
            return path == o.path && motors == o.motors && torn == o.torn;
        }
    };
    auto play_back = [&] {
        remove_ghost();
        rewind_match(0);
        un_pause_game();
        Playback got;
        for (int f = 0; f < TURNS * FRAMES; f++) {
            step_game(0);
            got.path.push_back(kvtest::body_state());
            if (ws->match_frame % FRAMES == 1)
                got.motors.push_back(motors());
            note_torn(got.torn, ws->match_frame - 1);
        }
        return got;
    };
    const Playback first = play_back();
    EXPECT_EQ(first.torn, live_torn);
    EXPECT_NE(live_torn, std::vector<int>(2 * NUM_JOINTS, 0)) << "no joint was torn";
    ASSERT_EQ(first.motors.size(), live_motors.size());
    for (size_t t = 0; t < live_motors.size(); t++) {
        for (int p = 0; p < 2; p++) {
            // A figure torn in this very frame is relaxed a frame later in
            // the replay, as the joint is.
            bool torn_now = false;
            for (int j = 0; j < NUM_JOINTS; j++)
                torn_now |= live_torn[p * NUM_JOINTS + j] == (int)t * FRAMES + 1;
            if (torn_now)
                continue;
            const auto at = [p](const std::vector<int> &m) {
                return std::vector<int>(m.begin() + p * NUM_JOINTS,
                                        m.begin() + (p + 1) * NUM_JOINTS);
            };
            EXPECT_EQ(at(first.motors[t]), at(live_motors[t])) << "turn " << t << ", player " << p;
        }
    }
    EXPECT_TRUE(play_back() == first) << "a second playback differs";
    ASSERT_EQ(save_replay("replay/again.rpl", false), 0);
    const std::string written = kvtest::read_file("replay/script.rpl");
    const std::string again = kvtest::read_file("replay/again.rpl");
    EXPECT_EQ(again.substr(again.find("\nFRAME ")), written.substr(written.find("\nFRAME ")));
    ASSERT_EQ(file_load_history_full("replay/again.rpl"), 0);
    EXPECT_TRUE(play_back() == first) << "the re-saved replay plays differently";
}
