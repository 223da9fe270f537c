// The script functions of environment objects, blood drops, the chat and
// the replay speed, in a match whose world holds a movable box, a static
// sphere and a movable capsule.
#include <gtest/gtest.h>

#include <string>

#include "blood.h"
#include "environment.h"
#include "kv_chat.h"
#include "lua_match_fixture.h"
#include "options.h"
#include "replay_play.h"
#include "struct.h"
#include "world.h"

using kvtest::ScriptMatchTest;

namespace
{

// Checks the script functions for environment objects, blood and chat from both sides: a Lua
// script calls them, then C++ looks at the physics objects, their ghosts and the world definition.
// SetUp loads a world with a box at index 0, a static sphere at 1 and a capsule at 2, and the
// object tests rely on those indices. checks() returns the failures of a script as text, so the
// expected result is an empty string. Options and replay speed are shared by the whole process, so
// TearDown puts them back.
class ScriptEnvTest : public ScriptMatchTest
{
  protected:
    void SetUp() override
    {
        ScriptMatchTest::SetUp();
        // Works on a copy of the current world, so settings not touched here stay as the match set
        // them.
        world_t w = kv_world;
        object(&w.env_objects[0], SHAPE_BOX, 0, 1, 2, 3);
        w.env_objects[0].pos[2] = 1;
        object(&w.env_objects[1], SHAPE_SPHERE, ENV_FLAG_STATIC, 0.4, 0, 0);
        object(&w.env_objects[2], SHAPE_CCYLINDER, 0, 0.1, 2, 0);
        // Starts at 0 so that a later test can see the script turn it to 1.
        w.custom_surface = 0;
        // The old physics world is destroyed before the changed definition is loaded, and
        // reset_environment then runs on the newly loaded objects.
        destroy_ode_world();
        load_world(&w);
        reset_environment();
        saved_menudebug = options[OPT_MENUDEBUG].value;
        // With this option at 0 a getter returns nothing for an empty slot, while at 1 it raises
        // an error. The tests need to start from a known value.
        options[OPT_MENUDEBUG].value = 0;
        saved_speed = get_replay_speed();
    }
    void TearDown() override
    {
        options[OPT_MENUDEBUG].value = saved_menudebug;
        set_replay_speed(saved_speed);
        ScriptMatchTest::TearDown();
    }
    // The meaning of the sides depends on the shape: a box uses all three, a sphere only the first
    // as its radius, and a capsule the first two as radius and length.
    static void object(envObj_data_t *o, int shape, int flag, double a, double b, double c)
    {
        o->defined = 1;
        o->shape = (uint8_t)shape;
        o->flag = flag;
        o->sides[0] = a;
        o->sides[1] = b;
        o->sides[2] = c;
        o->mass = 1;
        o->visible = 1;
    }
    int saved_menudebug = 0;
    double saved_speed = 1;
};

} // namespace

TEST_F(ScriptEnvTest, ObjectGettersByShapeAndBody)
{
    // Sides that a shape does not use read as 0. The rotation comes back as 16 numbers, with ones
    // at 1, 6, 11 and 16 when nothing is turned. The static sphere reports zero speed and mass,
    // and setting its mass changes nothing. select("#") counts the returned values, which tells no
    // result apart from a nil. Index 128 is the first one past the end.
    EXPECT_EQ(checks(R"lua(
local a, b, c = get_obj_sides(0)
check("box", a == 1 and b == 2 and c == 3)
a, b, c = get_obj_sides(1)
check("sphere", math.abs(a - 0.4) < 1e-9 and b == 0 and c == 0)
a, b, c = get_obj_sides(2)
check("capsule", math.abs(a - 0.1) < 1e-9 and b == 2 and c == 0)
local r = get_obj_rot(0)
local ok = #r == 16
for k = 1, 16 do
  local one = k == 1 or k == 6 or k == 11 or k == 16
  ok = ok and r[k] == (one and 1 or 0)
end
check("unrotated matrix", ok)
local x, y, z = get_obj_pos(0)
check("pos " .. tostring(z), z == 1)
x, y, z = get_obj_linear_vel(1)
check("static linear", x == 0 and y == 0 and z == 0)
x, y, z = get_obj_angular_vel(1)
check("static angular", x == 0 and y == 0 and z == 0)
check("static mass", get_obj_mass(1) == 0)
set_obj_mass(1, 5)
check("static mass unchanged", get_obj_mass(1) == 0)
check("mass", math.abs(get_obj_mass(0) - 1) < 1e-9)
set_obj_mass(0, 3)
check("new mass", math.abs(get_obj_mass(0) - 3) < 1e-9)
check("flag", get_obj_flag(1) == 8 and get_obj_vis(0) == 1)
check("empty slot gives nothing", select("#", get_obj_pos(5)) == 0 and select("#", get_obj_flag(5)) == 0)
refusals{
  {"index out of range", "get_obj_pos", 128},
  {"index out of range", "set_obj_pos", -1, 0, 0, 0},
  {"Usage: x, y, z = get_obj_pos(object_index)", "get_obj_pos"},
  {"Usage: set_obj_color(object_index, r, g, b, a)", "set_obj_color", 0, 1, 1, 1},
  {"Usage: set_obj_flag(object_index, flag)", "set_obj_flag", 0},
  {"This function cannot take in 0 values", "set_obj_sides", 0, 1, 0, 1},
  {"This function cannot take in negative values", "set_obj_sides", 0, -1, 1, 1},
  {"invalid mass", "set_obj_mass", 0, -2},
  {"bad argument", "set_obj_pos", 0, "x", 0, 0},
}
)lua"),
              "");
    // Now the empty slot 5 raises an error, while an index out of range is refused in both modes.
    options[OPT_MENUDEBUG].value = 1;
    EXPECT_EQ(checks(R"lua(
refusals{{"Environment object does not exist", "get_obj_pos", 5},
         {"index out of range", "get_obj_pos", 128}}
)lua"),
              "");
}

TEST_F(ScriptEnvTest, ObjectSettersChangeObjectGhostAndDefinition)
{
    // The values are picked to show how input is treated: visibility 0.9 is cut to 0, the colour 2
    // is kept, and the capsule's third side, 9, has no use.
    EXPECT_EQ(checks(R"lua(
set_obj_pos(0, 1, 2, 3)
set_obj_sides(2, 0.2, 1.5, 9)
set_obj_rot(0, 0, 0, 1.5)
set_obj_color(0, 2, 0.5, 0.25, 1)
set_obj_vis(0, 0.9)
set_obj_flag(0, 4)
set_obj_bounce(2, 0.75)
set_obj_force(0, 0, 0, 9)
set_obj_force(1, 0, 0, 9)
check("bounce", get_obj_bounce(2) == 0.75)
)lua"),
              "");
    // Each object exists as a live one and as a ghost, and most setters must reach both as well as
    // the definition in kv_world.
    GeomObj *o = getEnvObj(0), *g = getEnvObjGhost(0);
    const envObj_data_t &d = kv_world.env_objects[0];
    for (GeomObj *x : {o, g}) {
        EXPECT_DOUBLE_EQ(dGeomGetPosition(x->geom)[2], 3);
        EXPECT_FLOAT_EQ(x->data.color[0], 2); // not clamped
        EXPECT_EQ(x->data.visible, 0);
        dMatrix3 R;
        dRFromEulerAngles(R, 0, 0, 1.5);
        // For a turn of 1.5 about z this element is about 0.997 in size, and it would be 0 without
        // the rotation.
        EXPECT_NEAR(dGeomGetRotation(x->geom)[1], R[1], 1e-12);
    }
    EXPECT_DOUBLE_EQ(d.pos[1], 2);
    // The definition keeps the angle itself, not the matrix made from it.
    EXPECT_DOUBLE_EQ(d.rot[2], 1.5);
    // The flag changes the object and its definition, not the ghost.
    EXPECT_EQ(o->data.flag, 4);
    EXPECT_EQ(d.flag, 4);
    EXPECT_EQ(g->data.flag, 0);
    // ODE clears a body's force after each step, so this must be read before the world steps
    // again.
    EXPECT_DOUBLE_EQ(dBodyGetForce(o->body)[2], 9);
    // A static object has no body, so the script's force on it had nothing to act on.
    EXPECT_EQ(getEnvObj(1)->body, nullptr);

    dReal radius, length;
    dGeomCapsuleGetParams(getEnvObjGhost(2)->geom, &radius, &length);
    EXPECT_NEAR(radius, 0.2, 1e-7);
    EXPECT_NEAR(length, 1.5, 1e-7);
    EXPECT_EQ(kv_world.custom_surface, 1);
    // The bounce is held twice, in the data attached to the geom and in the world definition, and
    // both must agree.
    EXPECT_DOUBLE_EQ(((ent *)dGeomGetData(getEnvObj(2)->geom))->bounce, 0.75);
    EXPECT_DOUBLE_EQ(kv_world.env_objects[2].bounce, 0.75);
}

TEST_F(ScriptEnvTest, BloodDrops)
{
    // A drop with age 0 is inactive, so this empties the list, while the count stays at the full
    // 512.
    for (int i = 0; i < MAX_BLOOD; i++)
        blood[i].age = 0;
    EXPECT_EQ(checks(R"lua(
check("count", get_num_blood_particles() == 512)
check("none active", next(get_active_bloods()) == nil)
)lua"),
              "");
    // The gap between 3 and 7 shows that the active list is packed: keys 0 and 1 hold the indices
    // 3 and 7.
    blood[3].age = 5;
    blood[7].age = 200;
    blood[7].size = 0.1f;
    const double z = dGeomGetPosition(blood[7].geom)[2];
    // std::to_string writes six decimals, hence the tolerance of 1e-5 on the height.
    EXPECT_EQ(checks("local gz = " + std::to_string(z) + R"lua(
local a = get_active_bloods()
check("keys from 0", a[0] == 3 and a[1] == 7 and a[2] == nil)
check("age", get_blood_age(3) == 5 and get_blood_age(4) == 0)
check("radius", math.abs(get_blood_radius(7) - 0.1) < 1e-7)
local x, y, z = get_blood_pos(7)
check("pos", math.abs(z - gz) < 1e-5)
local vx, vy, vz = get_blood_vel(7)
check("vel", type(vz) == "number")
refusals{
  {"blood index out of range", "get_blood_age", 512},
  {"blood index out of range", "get_blood_pos", -1},
  {"Usage: age = get_blood_age(integer blood_index)", "get_blood_age"},
  {"Usage: x,y,z = get_blood_vel(integer blood_index)", "get_blood_vel"},
}
)lua"),
              "");
    // The drops are global, so they are made inactive again for the tests that follow.
    blood[3].age = blood[7].age = 0;
}

TEST_F(ScriptEnvTest, ChatLinesAndReplaySpeed)
{
    chat_tab = 0;
    // Starts the tab empty, so the two messages get the indices 0 and 1, and 2 is the first index
    // refused.
    clear_chats();
    push_chat_message("one", 0, 1);
    push_chat_message("two", 16, 1);
    // Builds a Lua assignment from the C++ results, giving the script reference values for both
    // line counts.
    const std::string counts = "compact, full = " + std::to_string(get_compact_chat_lines()) +
                               ", " + std::to_string(get_full_mode_chat_lines()) + "\n";
    EXPECT_EQ(checks(counts + R"lua(
local n = get_total_chat_lines()
check("count", n == 2)
check("type", get_chat_type(1) == 16 and get_chat_type(0) == 0)
check("line counts", get_compact_chat_lines() == compact and get_full_mode_chat_lines() == full)
check("shown", type(get_cur_chat_lines()) == "number")
check("input", chat_input_is_active() == false)
chat_input_clear()
chat_input_deactivate()
chat_input_activate()
set_replay_speed(-1)
check("speed", get_replay_speed() == -1)
check("cache", get_replay_cache() == 0)
refusals{
  {"message index out of range", "get_chat_type", 2},
  {"message index out of range", "get_chat_type", -1},
  {"message index out of range", "draw_chat_message", 1000, 0, 0},
  {"Usage: get_chat_type(integer index)", "get_chat_type"},
  {"Usage: draw_chat_message(integer index, number pos_x, number pos_y)", "draw_chat_message", 0, 1},
  {"Usage: set_replay_speed(speed)", "set_replay_speed"},
}
)lua"),
              "");
    // A negative speed is stored as given, without being clamped to 0.
    EXPECT_EQ(get_replay_speed(), -1);
}
