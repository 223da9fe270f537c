// Script functions that read and change the fighters' figures while a
// match runs: body parts, joints, breaks, grips, RPG values, screen
// projections, and the match actions registered beside them.

#include <cstdio>
#include <cstring>

#include <lua.hpp>

#include "beatdown.h"
#include "drawstuff.h"
#include "drawstuff_slots.h"
#include "game.h"
#include "ghost.h"
#include "kv_game.h"
#include "kv_math.h"
#include "load_mod.h"
#include "lua_util.h"
#include "lua_wrapper.h"
#include "render.h"
#include "replay_play.h"
#include "rules.h"
#include "screenshot.h"
#include "sdl.h"
#include "string_util.h"
#include "struct.h"
#include "util.h"
#include "world.h"

// ---- Index checks. The player is checked before the second index is read.

static int player_arg(lua_State *L, int arg)
{
    // fighter refuses an index without a fighter, so what is returned can index body_tables,
    // joint_tables and get_player with no further test.
    const int pi = luaL_checkinteger(L, arg);
    fighter(L, pi, "player index out of range");
    return pi;
}

// Accepts 0 to NUM_BODIES - 1. The callers index with the result at once, so the check relies on
// print_debug not returning. The figure blocks have one row more, but row NUM_BODIES is refused
// here.
static int body_arg(lua_State *L, int arg)
{
    const int bi = luaL_checkinteger(L, arg);
    if (bi < 0 || bi >= NUM_BODIES)
        print_debug(L, "body index out of range");
    return bi;
}

// The same check for joints, 0 to NUM_JOINTS - 1; again nothing after it tests the index.
static int joint_arg(lua_State *L, int arg)
{
    const int ji = luaL_checkinteger(L, arg);
    if (ji < 0 || ji >= NUM_JOINTS)
        print_debug(L, "joint index out of range");
    return ji;
}

// Arguments 1 and 2: a fighter and one of its body parts or joints, the
// fighter checked first.
struct Part {
    int player;
    int index;
};

// Callers unpack the pair with a structured binding and read their own arguments from position 3
// on.
static Part body_part(lua_State *L)
{
    const int pi = player_arg(L, 1);
    return {pi, body_arg(L, 2)};
}

static Part joint_part(lua_State *L)
{
    const int pi = player_arg(L, 1);
    return {pi, joint_arg(L, 2)};
}

// Pushed in the order x, y, z, so a caller that returns 3 hands the script the values in that
// order. The screen functions pass plain double arrays here, which compiles only while dReal is
// double.
static void push3(lua_State *L, const dReal *v)
{
    for (int k = 0; k < 3; k++)
        lua_pushnumber(L, v[k]);
}

// Stands in for the engine's vector when a part has no body, so that push3 and project never get a
// null pointer.
static const dReal zero3[3] = {0, 0, 0};

// The sphere inside a joint's transform geom; null when not built.
static dGeomID joint_sphere(const player_t *p, int joint)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // ODE marks the transform geom calls as deprecated, which is why the warning is off around
    // this line. The sphere is a geom of its own inside the transform: its radius and offset are
    // set on it, not on the outer geom.
    return p->joint_geoms[joint] ? dGeomTransformGetGeom(p->joint_geoms[joint]) : nullptr;
#pragma GCC diagnostic pop
}

// The point on the screen: x from the left, y from the top, z the depth.
// Without a renderer (no window) every value is 0.
static void project(const double *point, double *out)
{
    // Zeroed first, because without a renderer nothing else writes to out.
    out[0] = out[1] = out[2] = 0;
    if (render)
        dsScreenCoords((float)point[0], (float)point[1], (float)point[2], out);
}

// ---- Bodies

static int set_body_pos(lua_State *L)
{
    // Moves the part in two places, the world's figure table and the live body. Either may be
    // missing without stopping the other.
    const auto [pi, bi] = body_part(L);
    float v[3];
    // All three numbers are read before anything changes, so a refused argument leaves the part
    // where it was.
    api_numbers(L, 3, v, 3);
    if (body_t *table = get_kv_world()->body_tables[pi])
        memcpy(table[bi].pos, v, sizeof v);
    if (dBodyID b = get_player(pi)->body_ids[bi])
        dBodySetPosition(b, v[0], v[1], v[2]);
    return 0;
}

static int set_body_sides_api(lua_State *L)
{
    const auto [pi, bi] = body_part(L);
    float v[3];
    api_numbers(L, 3, v, 3);
    // A negative side is ignored without an error; a side of 0 passes this test.
    if (v[0] < 0 || v[1] < 0 || v[2] < 0)
        return 0;
    body_t *table = get_kv_world()->body_tables[pi];
    if (!table)
        return 0;
    // The row is written first: set_body_sides gets only the indexes and a flag, so the new sizes
    // must already be in the table when it runs.
    memcpy(table[bi].sides, v, sizeof v);
    set_body_sides(pi, bi, false);
    return 0;
}

static int set_body_rotation(lua_State *L)
{
    // Turns the live body only; unlike set_body_pos it writes nothing to the world's figure table.
    const auto [pi, bi] = body_part(L);
    const double x = luaL_checknumber(L, 3), y = luaL_checknumber(L, 4), z = luaL_checknumber(L, 5);
    dMatrix3 R;
    // ODE takes the three Euler angles in radians.
    dRFromEulerAngles(R, x, y, z);
    if (dBodyID b = get_player(pi)->body_ids[bi])
        dBodySetRotation(b, R);
    return 0;
}

static int set_body_rotation_m(lua_State *L)
{
    const auto [pi, bi] = body_part(L);
    // The table must be the third and last argument, as the fields are read from stack position 3.
    if (lua_gettop(L) != 3 || !lua_istable(L, 3))
        print_debug(L, "matrix_rot is not a table");
    dMatrix3 R;
    // ODE's dMatrix3 is three rows of four, the fourth of each row being padding. The keys run
    // from r0 to r11 in that order, so the identity has 1 in r0, r5 and r10 and 0 elsewhere.
    for (int k = 0; k < 12; k++) {
        char key[8];
        snprintf(key, sizeof key, "r%d", k);
        lua_getfield(L, 3, key);
        // The type itself is tested, not whether the value converts: a missing key, and also a
        // numeric string such as "1", skips the limit check and counts as 0.
        if (lua_type(L, -1) == LUA_TNUMBER)
            api_check_number(L, "set_body_rotation_m", 3, lua_tonumber(L, -1), WORLD_LENGTH_LIMIT,
                             key);
        R[k] = lua_type(L, -1) == LUA_TNUMBER ? (float)lua_tonumber(L, -1) : 0.0f;
        // Takes the field off again, so the stack is the same at the start of each round.
        lua_pop(L, 1);
    }
    // The engine takes the matrix as a quaternion and ends the program on
    // one it cannot normalise (a table of zeros): refused here instead.
    dQuaternion q;
    dRtoQ(R, q);
    if (!dSafeNormalize4(q))
        print_debug(L, "matrix_rot is not a rotation");
    // The body gets the normalised quaternion, not the matrix as passed, so small scaling errors
    // in the script's numbers do not reach the engine.
    if (dBodyID b = get_player(pi)->body_ids[bi])
        dBodySetQuaternion(b, q);
    return 0;
}

static int get_body_screen_pos(lua_State *L)
{
    const auto [pi, bi] = body_part(L);
    // A part that is not built is projected as the world's origin. The script then gets the
    // origin's place on the screen, not 0, 0, 0, unless there is no renderer.
    dBodyID b = get_player(pi)->body_ids[bi];
    double out[3];
    project(b ? dBodyGetPosition(b) : zero3, out);
    push3(L, out);
    return 3;
}

// The velocity and force functions check their indices like the others:
// an index from a script never reads or writes outside the tables.
static dBodyID checked_body(lua_State *L)
{
    // Null when the part is not built; both templates below test for that.
    const auto [pi, bi] = body_part(L);
    return get_player(pi)->body_ids[bi];
}

// The linear or angular velocity; 0, 0, 0 for a part not built.
template <const dReal *(*get)(dBodyID)> static int body_velocity(lua_State *L)
{
    // The getter is a template argument, so each instance is a plain function that fits a row of
    // the table at the end of the file.
    dBodyID b = checked_body(L);
    push3(L, b ? get(b) : zero3);
    return 3;
}

// Sets a force or torque accumulator, which the next physics step applies
// and clears.
template <void (*set)(dBodyID, dReal, dReal, dReal)> static int set_body_vector(lua_State *L)
{
    dBodyID b = checked_body(L);
    // Read before the body is tested, so a wrong argument is an error even for a part that is not
    // built.
    const double x = luaL_checknumber(L, 3), y = luaL_checknumber(L, 4), z = luaL_checknumber(L, 5);
    // ODE's set calls replace what has gathered in the accumulator instead of adding to it: of two
    // calls before the same step, only the second counts.
    if (b)
        set(b, x, y, z);
    return 0;
}

static int get_head_info(lua_State *L)
{
    const int bi = body_arg(L, 1);
    if (dsLoadBodyTexture(0, bi, "data/script/customise") != 0) {
        lua_pushinteger(L, 0);
        return 1;
    }
    lua_pushvalue(L, lua_gettop(L));
    return 1;
}

// ---- Joints

static int set_joint_state(lua_State *L)
{
    // Sets the state of an intact joint. A wrong state number is an error, but a joint already
    // dismembered or fractured is skipped silently.
    const auto [pi, ji] = joint_part(L);
    const int state = luaL_checkinteger(L, 3);
    if (state < 1 || state > 4)
        print_debug(L, "invalid joint state");
    if (get_player(pi)->joint_info[ji].status != 0)
        return 0;
    set_motor_state(pi, ji, state);
    // While frozen the state is also requested as the player's own input
    // is, so that the match history (and the game server) gets it and a
    // replay of a script-played match runs the same turns.
    if (match_is_frozen())
        set_mussle_state(pi, ji, state);
    net_send_rtghost(false);
    return 0;
}

static int set_joint_radius(lua_State *L)
{
    const auto [pi, ji] = joint_part(L);
    const float radius = (float)luaL_checknumber(L, 3);
    // Written as a negated comparison so that NaN is refused too; radius <= 0 would let it
    // through.
    if (!(radius > 0))
        print_debug(L, "invalid radius");
    // The live sphere and the table row are changed independently, since either may be missing.
    if (dGeomID s = joint_sphere(get_player(pi), ji))
        dGeomSphereSetRadius(s, radius);
    if (joint_t *table = get_kv_world()->joint_tables[pi])
        table[ji].radius = radius;
    // The rules then no longer carry the name of the loaded world. This happens on every accepted
    // call, even when there was neither a sphere nor a table row to change.
    game_rules_t *r = get_gamerules();
    n_strncpyz(r->mod, "custom_creation", sizeof r->mod);
    return 0;
}

static int get_joint_radius(lua_State *L)
{
    const auto [pi, ji] = joint_part(L);
    // Reads the live sphere, not the figure table: a joint that is not built gives 0 even when its
    // row holds a radius.
    dGeomID s = joint_sphere(get_player(pi), ji);
    lua_pushnumber(L, s ? (float)dGeomSphereGetRadius(s) : 0.0f);
    return 1;
}

// Moves up to three things to the same world point: the table row, the sphere and the hinge's
// anchor. Each is skipped when it does not exist.
static int set_joint_pos(lua_State *L)
{
    const auto [pi, ji] = joint_part(L);
    float v[3];
    api_numbers(L, 3, v, 3);
    player_t *p = get_player(pi);
    if (joint_t *table = get_kv_world()->joint_tables[pi])
        memcpy(table[ji].pos, v, sizeof v);
    dGeomID s = joint_sphere(p, ji);
    // The sphere itself is inside the transform geom; the body is attached to the outer geom, so
    // the carrier is asked for there.
    dBodyID carrier = p->joint_geoms[ji] ? dGeomGetBody(p->joint_geoms[ji]) : nullptr;
    if (s && carrier) {
        const dReal *b = dBodyGetPosition(carrier);
        // The sphere's place is held relative to its carrier, so the carrier's position is taken
        // off: with the carrier at (1, 0, 2), a target of (1.5, 0, 2) is set as (0.5, 0, 0).
        dGeomSetPosition(s, (float)(v[0] - b[0]), (float)(v[1] - b[1]), (float)(v[2] - b[2]));
    }
    if (p->hinges[ji])
        dJointSetHingeAnchor(p->hinges[ji], v[0], v[1], v[2]);
    return 0;
}

// World position of the joint sphere; 0, 0, 0 when not built.
static void joint_pos(lua_State *L, double *out)
{
    const auto [pi, ji] = joint_part(L);
    const player_t *p = get_player(pi);
    out[0] = out[1] = out[2] = 0;
    if (p->joint_geoms[ji]) {
        // dGeomTransGet also fills in a rotation, so it needs this room although only the position
        // is used.
        double R[12];
        dGeomTransGet(p->joint_geoms[ji], out, R);
    }
}

static int get_joint_pos(lua_State *L)
{
    double v[3];
    joint_pos(L, v);
    push3(L, v);
    return 3;
}

// The same position as get_joint_pos, but handed over as the single value push_vector makes, hence
// one result and the narrowing to float.
static int get_joint_pos2(lua_State *L)
{
    double v[3];
    joint_pos(L, v);
    const float f[3] = {(float)v[0], (float)v[1], (float)v[2]};
    push_vector(L, f);
    return 1;
}

static int get_joint_screen_pos(lua_State *L)
{
    const auto [pi, ji] = joint_part(L);
    // Uses the hinge's anchor, where get_joint_pos uses the sphere. A joint without a hinge is
    // projected as the world's origin, since anchor stays zero.
    dVector3 anchor = {0, 0, 0, 0};
    if (dJointID h = get_player(pi)->hinges[ji])
        dJointGetHingeAnchor(h, anchor);
    double out[3];
    project(anchor, out);
    push3(L, out);
    return 3;
}

// Points into the fighter's own record, so what a caller writes through it takes effect on the
// live joint.
static player_joint_t *joint_record(lua_State *L)
{
    const auto [pi, ji] = joint_part(L);
    return &get_player(pi)->joint_info[ji];
}

// A break request for the next physics frame, for an intact joint only.
template <int kind> static int request_break(lua_State *L)
{
    player_joint_t *j = joint_record(L);
    // Only the request is set, the status stays 0 here: get_joint_dismember right after
    // dismember_joint still answers false. A second request before the frame replaces the first,
    // so dismember then fracture leaves 2.
    if (j->status == 0)
        j->hit = kind;
    return 0;
}

// Whether the joint is dismembered (1) or fractured (2).
template <int status> static int joint_status_is(lua_State *L)
{
    // Compares with one status, so a dismembered joint answers false to get_joint_fracture.
    lua_pushboolean(L, joint_record(L)->status == status);
    return 1;
}

// ---- Grips, fighters and match actions

static int set_grip_info(lua_State *L)
{
    const int pi = player_arg(L, 1);
    // The hand is a body part index, BODY_R_HAND or BODY_L_HAND, not a left or right number.
    const int hand = luaL_checkinteger(L, 2);
    const int grip = luaL_checkinteger(L, 3);
    if (hand != BODY_R_HAND && hand != BODY_L_HAND)
        print_debug(L, "invalid hand id");
    // With this bit set in the rules the call does nothing, but the hand has been checked by then,
    // so a wrong one is still an error.
    if (get_gamerules()->flags & 4)
        return 0;
    // Every grip value other than 0 means grip; 0 releases.
    set_grip(pi, hand, grip ? GRIP_GRIP : GRIP_RELEASE);
    net_send_rtghost(false);
    return 0;
}

static int set_rpg(lua_State *L)
{
    // fighter checks the index and returns the record, so the reference is taken only for a
    // fighter that exists. Arguments 2 to 7 then fill the fields in order, as whole numbers.
    rpg_t &r = fighter(L, luaL_checkinteger(L, 1), "player index out of range")->rpg;
    r.strength = luaL_checkinteger(L, 2);
    r.speed = luaL_checkinteger(L, 3);
    r.endurance = luaL_checkinteger(L, 4);
    r.x = luaL_checkinteger(L, 5);
    r.y = luaL_checkinteger(L, 6);
    r.z = luaL_checkinteger(L, 7);
    return 0;
}

static int select_player_api(lua_State *L)
{
    // -1 clears the selection. Any other index without a fighter is ignored, where most functions
    // here raise an error.
    const int pi = luaL_checkinteger(L, 1);
    gamestate_t *gs = get_gamestate();
    if (pi == -1) {
        gs->selected_player = -1;
        // The selected joint belongs to the selected player, so it is cleared along with it.
        gs->selected_joint = -1;
    } else if (pi >= 0 && pi < get_num_fighters()) {
        select_player(pi);
    }
    return 0;
}

static int end_tutorial(lua_State *)
{
    hit_button_replay(0);
    // The timeout is a point on the frame clock, not a length: called at tick 500 it is 3500.
    set_button_replay_timeout(get_gamestate()->frame_tick + 3000);
    return 0;
}

static int open_upmenu(lua_State *)
{
    return 0;
}

static int init_mod_world(lua_State *)
{
    // A replay keeps its world: outside replay mode 0 nothing is loaded.
    if (get_gamestate()->replay_mode != 0)
        return 0;
    // load_mod destroys the physics world, loads the file into the mod
    // world and builds from it (the built-in world when the file fails).
    // The colour scheme comes with the world definition it builds.
    load_mod("classic.kvm");
    // Has to follow load_mod, which builds the figures that are placed here.
    position_players();
    set_newgame_forces();
    return 0;
}

static int get_screen_pos(lua_State *L)
{
    const double v[3] = {luaL_checknumber(L, 1), luaL_checknumber(L, 2), luaL_checknumber(L, 3)};
    double out[3];
    project(v, out);
    // The casts cut towards zero: 120.9 becomes 120, and a depth of 0.98 becomes 0.
    // get_body_screen_pos and get_joint_screen_pos keep the fractions.
    for (int k = 0; k < 3; k++)
        lua_pushinteger(L, (lua_Integer)out[k]);
    return 3;
}

static int screenshot(lua_State *L)
{
    const char *name = luaL_checkstring(L, 1);
    // The format is optional and counts as 0 when left out; only 0 and 1 are accepted.
    const int format = lua_gettop(L) >= 2 ? luaL_checkinteger(L, 2) : 0;
    // The shot stays inside screenshots/.
    if (strstr(name, "..") || !path_is_safe(name, false) || (format != 0 && format != 1)) {
        lua_pushinteger(L, -1);
        return 1;
    }
    char path[256];
    snprintf(path, sizeof path, "screenshots/%s", name);
    // Gets the whole path, as the name may contain folders that must exist before the shot is
    // written.
    mkdir_ifneeded(path);
    // Without a renderer the script gets -1, the same answer as for a refused name or format.
    lua_pushinteger(L, render ? dsScreenShot(path, format) : -1);
    return 1;
}

static int set_fov(lua_State *L)
{
    // Without a renderer the call is accepted and has no effect.
    if (render)
        dsSetFov((float)lua_tonumber(L, 1));
    return 0;
}

// clang-format off
const ApiRow api_body_functions[] = {
    {"set_body_pos", set_body_pos, at_least(5), "Usage: set_body_pos(integer player_index, integer body_index, number x, number y, number z)", WORLD_LENGTH_LIMIT},
    {"set_body_sides", set_body_sides_api, at_least(5), "Usage: set_body_sides(integer player_index, integer body_index, number x, number y, number z)", WORLD_LENGTH_LIMIT},
    {"set_body_rotation", set_body_rotation, at_least(5), "Usage: set_body_rotation(integer player_index, integer body_index, number x, number y, number z)", WORLD_LENGTH_LIMIT},
    {"set_body_rotation_m", set_body_rotation_m, at_least(3), "Usage: set_body_rotation_m(integer player_index, integer body_index, table matrix_rot)", WORLD_LENGTH_LIMIT},
    {"get_body_screen_pos", get_body_screen_pos, at_least(2), "Usage: x, y, z = get_body_screen_pos(integer player_index, integer body_index)"},
    {"get_body_linear_vel", body_velocity<dBodyGetLinearVel>, at_least(2), "Usage: x, y, z = get_body_linear_vel( integer player, integer bodypart )"},
    {"get_body_angular_vel", body_velocity<dBodyGetAngularVel>, at_least(2), "Usage: x, y, z = get_body_angular_vel( integer player, integer bodypart )"},
    {"set_body_force", set_body_vector<dBodySetForce>, at_least(5), "Usage, set_body_force( integer player, integer bodypart, number x, number y, number z )", WORLD_VALUE_LIMIT},
    {"set_body_torque", set_body_vector<dBodySetTorque>, at_least(5), "Usage, set_body_torque( integer player, integer bodypart, number x, number y, number z )", WORLD_VALUE_LIMIT},
    {"get_head_info", get_head_info, at_least(1), "Usage: get_head_info(integer body_index)"},
    {"set_joint_state", set_joint_state, at_least(3), "Usage: set_joint_state(integer player_index, integer joint_index, integer joint_state)"},
    {"set_joint_radius", set_joint_radius, at_least(3), "Usage: set_joint_radius(integer player_index, integer joint_index, number radius)", WORLD_LENGTH_LIMIT},
    {"get_joint_radius", get_joint_radius, at_least(2), "Usage: get_joint_radius(integer player_index, integer joint_index)"},
    {"set_joint_pos", set_joint_pos, at_least(5), "Usage: set_joint_pos(integer player_index, integer joint_index, number x, number y, number z)", WORLD_LENGTH_LIMIT},
    {"get_joint_pos", get_joint_pos, at_least(2), "Usage: x, y, z = get_joint_pos(integer player_index, integer joint_index)"},
    {"get_joint_pos2", get_joint_pos2, at_least(2), "Usage: get_joint_pos2(integer player_index, integer joint_index)"},
    {"get_joint_screen_pos", get_joint_screen_pos, at_least(2), "Usage: x, y, z = get_joint_screen_pos(integer player_index, integer joint_index)"},
    {"dismember_joint", request_break<1>, at_least(2), "Usage: dismember_joint(integer player_index, integer joint_index)"},
    {"fracture_joint", request_break<2>, at_least(2), "Usage: fracture_joint(integer player_index, integer joint_index)"},
    {"get_joint_dismember", joint_status_is<1>, at_least(2), "Usage: bool dismembered = get_joint_dismember(integer player_index, integer joint_index)"},
    {"get_joint_fracture", joint_status_is<2>, at_least(2), "Usage: bool fractured = get_joint_fracture(integer player_index, integer joint_index)"},
    {"set_grip_info", set_grip_info, at_least(3), "Usage: set_grip_info( integer player_index, integer hand_id, integer grip_state)"},
    {"set_rpg", set_rpg, at_least(7), "Usage: set_rpg(player, strength, speed, endurance, x, y, z)", WORLD_VALUE_LIMIT},
    {"select_player", select_player_api, at_least(1), "Usage: select_player(integer player)"},
    {"end_tutorial", end_tutorial},
    {"open_upmenu", open_upmenu},
    {"init_mod_world", init_mod_world},
    {"get_screen_pos", get_screen_pos, at_least(3), "Usage: x,y,z = get_screen_pos(number x, number y, number z)"},
    {"screenshot", screenshot, at_least(1), "Usage: screenshot(string filename, [number filetype])"},
    {"set_fov", set_fov, at_least(1), "Usage: set_fov(integer deg)", WORLD_VALUE_LIMIT},
    {nullptr, nullptr},
};
// clang-format on
