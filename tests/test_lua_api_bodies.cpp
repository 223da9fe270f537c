// The script functions of bodies, joints and grips in a real match: what
// they change in the live physics and the world definition, and the
// indices they refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "beatdown.h"
#include "environment.h"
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
