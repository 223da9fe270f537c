// Script functions of the environment objects of the loaded world, the
// blood drops, the chat lines of the current chat tab and its input, and
// the replay playback speed.

#include <cstring>
#include <iterator>
#include <type_traits>
#include <utility>

#include <lua.hpp>

#include "blood.h"
#include "environment.h"
#include "events.h"
#include "kv_chat.h"
#include "kv_draw_hud_parts.h"
#include "lua_util.h"
#include "lua_wrapper.h"
#include "options.h"
#include "replay_play.h"
#include "sdl.h"
#include "struct.h"
#include "textinput.h"
#include "util.h"

// ---- Environment objects

// The object at the index of argument 1, or null (nothing to do, no
// results) for an empty slot while "menudebug" is off.
static GeomObj *env_obj(lua_State *L)
{
    const int i = luaL_checkinteger(L, 1);
    if (i < 0 || i >= MAX_ENV_OBJECTS)
        print_debug(L, "index out of range");
    // The cast holds every index only while MAX_ENV_OBJECTS is at most 256; above that, 256 would
    // turn into 0 and pick the wrong object.
    GeomObj *o = getEnvObj((unsigned char)i);
    if (!o && options[OPT_MENUDEBUG].value)
        print_debug(L, "Environment object does not exist");
    return o;
}

// The object's definition in the loaded world. It does not check argument 1 itself, so env_obj
// must have accepted the index before.
static envObj_data_t *env_def(lua_State *L)
{
    return &get_kv_world()->env_objects[lua_tointeger(L, 1)];
}

// Null when the object has no ghost. Like env_def it relies on env_obj having checked the index.
static GeomObj *env_ghost(lua_State *L)
{
    return getEnvObjGhost((int)lua_tointeger(L, 1));
}

static void push3(lua_State *L, const dReal *v)
{
    for (int k = 0; k < 3; k++)
        lua_pushnumber(L, v[k]);
}

// Returns the number of results, so a caller can end with it directly.
static int push_zero3(lua_State *L)
{
    for (int k = 0; k < 3; k++)
        lua_pushnumber(L, 0);
    return 3;
}

// A change made to the object and to its ghost's copy, when there is one.
template <class F> static void for_obj_and_ghost(lua_State *L, GeomObj *o, F change)
{
    // The ghost is looked up anew on each call, and change is never called with null.
    for (GeomObj *g : {o, env_ghost(L)})
        if (g)
            change(g);
}

static int get_obj_pos(lua_State *L)
{
    GeomObj *o = env_obj(L);
    if (!o)
        return 0;
    // The live geom's position, which follows the object as it moves, not the one in the world's
    // definition.
    push3(L, dGeomGetPosition(o->geom));
    return 3;
}

static int get_obj_sides(lua_State *L)
{
    GeomObj *o = env_obj(L);
    if (!o)
        return 0;
    // Starts as zeros, so sizes a shape does not have come out as 0: a sphere gives its radius, 0,
    // 0, a capsule its radius, its length, 0, and any other shape but a box 0, 0, 0.
    dVector3 s = {0, 0, 0, 0};
    switch (dGeomGetClass(o->geom)) {
    case dSphereClass:
        s[0] = dGeomSphereGetRadius(o->geom);
        break;
    case dBoxClass:
        dGeomBoxGetLengths(o->geom, s);
        break;
    case dCapsuleClass:
        dGeomCapsuleGetParams(o->geom, &s[0], &s[1]);
        break;
    default:
        break;
    }
    push3(L, s);
    return 3;
}

static int get_obj_rot(lua_State *L)
{
    GeomObj *o = env_obj(L);
    if (!o)
        return 0;
    const dReal *R = dGeomGetRotation(o->geom);
    // Makes a 4 by 4 matrix of ODE's three rows of four: entries 0 to 11 are copied, 12 to 14 are
    // 0 and 15 is 1. The script sees them under the keys 1 to 16.
    lua_createtable(L, 16, 0);
    for (int k = 0; k < 16; k++) {
        lua_pushnumber(L, k < 12 ? R[k] : (k == 15 ? 1 : 0));
        lua_rawseti(L, -2, k + 1);
    }
    return 1;
}

// Reads the sizes in the order get_obj_sides gives them: a sphere takes the first only, a capsule
// the first two, a box all three. Other shapes keep their size.
static void resize_geom(dGeomID g, const double *s)
{
    switch (dGeomGetClass(g)) {
    case dSphereClass:
        dGeomSphereSetRadius(g, s[0]);
        break;
    case dBoxClass:
        dGeomBoxSetLengths(g, s[0], s[1], s[2]);
        break;
    case dCapsuleClass:
        dGeomCapsuleSetParams(g, s[0], s[1]);
        break;
    default:
        break;
    }
}

// How the object and its ghost take each list of numbers.
static void take_pos(GeomObj *g, const double *p)
{
    // The size copied is that of the record's array, while p points to an array typed after the
    // definition's. The two must keep the same element type and length.
    memcpy(g->data.pos, p, sizeof g->data.pos);
    // In ODE this also moves the body a geom is attached to, so the body needs no call of its own.
    dGeomSetPosition(g->geom, p[0], p[1], p[2]);
}

static void take_sides(GeomObj *g, const double *s)
{
    memcpy(g->data.sides, s, sizeof g->data.sides);
    // The record takes all three numbers, even those the shape does not use.
    resize_geom(g->geom, s);
}

static void take_rot(GeomObj *g, const double *a)
{
    memcpy(g->data.rot, a, sizeof g->data.rot);
    dMatrix3 R;
    // The record keeps the three angles, in radians as ODE takes them; the geom needs them as a
    // matrix.
    dRFromEulerAngles(R, a[0], a[1], a[2]);
    dGeomSetRotation(g->geom, R);
}

// A static object has no body to push, and keeps its force.
static void take_force(GeomObj *g, const float *f)
{
    if (g->data.flag & ENV_FLAG_STATIC)
        return;
    memcpy(g->data.force, f, sizeof g->data.force);
    // Called without arguments, so the new force has to be in the record first.
    g->setForce();
}

static void take_color(GeomObj *g, const float *c)
{
    // The colour lives in the record alone; the physics has no part in it.
    memcpy(g->data.color, c, sizeof g->data.color);
}

static void check_sides(lua_State *L, const double *s)
{
    // All three sides are tested whatever the shape, so a script has to pass three positive
    // numbers even for a sphere, which uses only the first.
    if (s[0] == 0 || s[1] == 0 || s[2] == 0)
        print_debug(L, "This function cannot take in 0 values");
    // The physics engine takes no negative sizes (a debug build aborts).
    if (s[0] < 0 || s[1] < 0 || s[2] < 0)
        print_debug(L, "This function cannot take in negative values");
}

// The setters of the object's lists of numbers (position, sides, rotation,
// force, colour): the numbers after the object, read as floats, which
// check may refuse; then, for an object that is there, its definition in
// the world keeps them, and the object and its ghost take them.
template <auto def, auto take, auto check = nullptr> static int set_obj_list(lua_State *L)
{
    GeomObj *o = env_obj(L);
    // v takes its type and length from the definition's member, so one template serves every list.
    // For three numbers the loop reads arguments 2 to 4.
    std::remove_reference_t<decltype(std::declval<envObj_data_t &>().*def)> v;
    for (size_t k = 0; k < std::size(v); k++)
        v[k] = (float)luaL_checknumber(L, 2 + (int)k);
    // Setters without a check have nullptr here. The call must be dropped at compile time, since
    // calling nullptr would not compile.
    if constexpr (!std::is_null_pointer_v<decltype(check)>)
        check(L, v);
    // Tested only after the numbers are read and checked, so wrong arguments are an error even for
    // an empty slot.
    if (!o)
        return 0;
    // The definition is written whatever the take function does afterwards: for a static object it
    // holds the new force although take_force leaves the record alone.
    memcpy(env_def(L)->*def, v, sizeof v);
    for_obj_and_ghost(L, o, [&](GeomObj *g) { take(g, v); });
    return 0;
}

// The names the table uses for the instances; of these five only set_obj_sides passes a check.
constexpr lua_CFunction set_obj_pos = set_obj_list<&envObj_data_t::pos, take_pos>;
constexpr lua_CFunction set_obj_sides =
    set_obj_list<&envObj_data_t::sides, take_sides, check_sides>;
constexpr lua_CFunction set_obj_rot = set_obj_list<&envObj_data_t::rot, take_rot>;
constexpr lua_CFunction set_obj_force = set_obj_list<&envObj_data_t::force, take_force>;
constexpr lua_CFunction set_obj_color = set_obj_list<&envObj_data_t::color, take_color>;

// The linear or angular velocity; 0, 0, 0 for an object without a body.
template <const dReal *(*get)(dBodyID)> static int get_obj_velocity(lua_State *L)
{
    GeomObj *o = env_obj(L);
    if (!o)
        return 0;
    if (!o->body)
        return push_zero3(L);
    push3(L, get(o->body));
    return 3;
}

// The field's type picks the overload: an int reaches Lua as an integer, a floating-point field as
// a number.
static void push_field(lua_State *L, int v)
{
    lua_pushinteger(L, v);
}

static void push_field(lua_State *L, double v)
{
    lua_pushnumber(L, v);
}

// A field of the object's record; no results for an empty slot.
template <auto field> static int get_obj_field(lua_State *L)
{
    GeomObj *o = env_obj(L);
    if (!o)
        return 0;
    // Reads the live object's record, not the world's definition, so it shows what the setters
    // have written there.
    push_field(L, o->data.*field);
    return 1;
}

static int set_obj_flag(lua_State *L)
{
    GeomObj *o = env_obj(L);
    const int flag = luaL_checkinteger(L, 2);
    if (!o)
        return 0;
    // Changes the record and the definition only; the geom and body already built are not touched
    // here. take_force reads this flag, so later set_obj_force calls skip an object marked
    // ENV_FLAG_STATIC.
    o->data.flag = flag;
    env_def(L)->flag = flag;
    return 0;
}

static int set_obj_vis(lua_State *L)
{
    GeomObj *o = env_obj(L);
    // Accepts any number and turns it into an int, where set_obj_flag insists on an integer.
    const int visible = int_of(luaL_checknumber(L, 2));
    if (!o)
        return 0;
    env_def(L)->visible = visible;
    for_obj_and_ghost(L, o, [&](GeomObj *g) { g->data.visible = visible; });
    return 0;
}

static int set_obj_bounce(lua_State *L)
{
    GeomObj *o = env_obj(L);
    const double bounce = luaL_checknumber(L, 2);
    if (!o)
        return 0;
    // Set for the whole world as soon as one existing object is given a bounce by script.
    get_kv_world()->custom_surface = 1;
    env_def(L)->bounce = bounce;
    for_obj_and_ghost(L, o, [&](GeomObj *g) {
        g->data.bounce = bounce;
        // The geom's user data holds a copy of the bounce, which has to follow the record. A geom
        // without such data is skipped.
        if (ent *e = (ent *)dGeomGetData(g->geom))
            e->bounce = bounce;
    });
    return 0;
}

static int get_obj_mass(lua_State *L)
{
    GeomObj *o = env_obj(L);
    if (!o)
        return 0;
    // An object without a body answers 0, which set_obj_mass would refuse.
    lua_pushnumber(L, o->body ? o->mass.mass : 0.0);
    return 1;
}

static int set_obj_mass(lua_State *L)
{
    GeomObj *o = env_obj(L);
    const double mass = luaL_checknumber(L, 2);
    // The physics engine needs a positive mass.
    if (!(mass > 0))
        print_debug(L, "invalid mass");
    // An object without a body is passed over silently, and its definition keeps the old mass.
    if (!o || !o->body)
        return 0;
    env_def(L)->mass = mass;
    for_obj_and_ghost(L, o, [&](GeomObj *g) {
        if (g->body) {
            g->setMass(mass);
            // ODE copies the mass into the body, so this has to come after setMass has changed
            // g->mass; without it the body would go on with the old mass.
            dBodySetMass(g->body, &g->mass);
        }
    });
    return 0;
}

// ---- Blood

static blood_t *blood_arg(lua_State *L)
{
    // The callers use the pointer without a test of their own, so they depend on print_debug not
    // returning for a bad index.
    blood_t *b = get_blood(luaL_checkinteger(L, 1));
    if (!b)
        print_debug(L, "blood index out of range");
    return b;
}

static int get_num_blood_particles(lua_State *L)
{
    // The size of the drop table, not the number of drops in use; get_active_bloods lists those.
    lua_pushinteger(L, MAX_BLOOD);
    return 1;
}

// Keys from 0, as scripts written for this list expect.
static int get_active_bloods(lua_State *L)
{
    lua_newtable(L);
    // With drops 4 and 9 active the table is {[0] = 4, [1] = 9}. Lua's length operator counts from
    // 1 and gives 1 here, so scripts have to start at key 0 and stop at nil. The values are
    // indexes for the other blood functions.
    int key = 0;
    for (int i = 0; i < MAX_BLOOD; i++)
        if (blood[i].age > 0) {
            lua_pushinteger(L, i);
            lua_rawseti(L, -2, key++);
        }
    return 1;
}

static int get_blood_age(lua_State *L)
{
    lua_pushinteger(L, blood_arg(L)->age);
    return 1;
}

static int get_blood_radius(lua_State *L)
{
    lua_pushnumber(L, blood_arg(L)->size);
    return 1;
}

static int get_blood_pos(lua_State *L)
{
    const blood_t *b = blood_arg(L);
    if (!b->geom)
        return push_zero3(L);
    const dReal *p = dGeomGetPosition(b->geom);
    lua_pushnumber(L, p[0]);
    lua_pushnumber(L, p[1]);
    // The height is not the geom's own: 0.1 is taken off and the drop's size added. At a height of
    // 1 with size 0.03 the script gets 0.93.
    lua_pushnumber(L, p[2] - 0.1 + b->size);
    return 3;
}

static int get_blood_vel(lua_State *L)
{
    const blood_t *b = blood_arg(L);
    // Tested apart from the geom that get_blood_pos uses, as a drop is not assumed to have both.
    if (!b->body)
        return push_zero3(L);
    push3(L, dBodyGetLinearVel(b->body));
    return 3;
}

// ---- Chat

// The ring slot of list entry index (0 the oldest) of the current tab.
static int chat_slot(lua_State *L)
{
    const int index = luaL_checkinteger(L, 1);
    if (index < 0 || index >= get_chat_total())
        print_debug(L, "message index out of range");
    // The lines wrap round the ring. If CHAT_LINES were 100 and the oldest line in slot 98, index
    // 5 would be slot 3.
    return (get_chat_off() + index) % CHAT_LINES;
}

static int get_chat_type(lua_State *L)
{
    lua_pushinteger(L, get_chat_message_type(chat_slot(L)));
    return 1;
}

static int draw_chat_message_api(lua_State *L)
{
    // Scripts count from the oldest line, while draw_chat_message wants the ring slot.
    const int slot = chat_slot(L);
    draw_chat_message(slot, int_of(luaL_checknumber(L, 2)), int_of(luaL_checknumber(L, 3)));
    return 0;
}

// The switch is a template argument, so activate and deactivate each get a function of their own
// that takes nothing from the script.
template <bool on> static int chat_input_enable(lua_State *)
{
    set_chatkey_enable(on);
    return 0;
}

static int chat_input_is_active(lua_State *L)
{
    TextInput *t = get_textinput();
    // No input object counts as not active; the test also guards the call.
    lua_pushboolean(L, t && t->isActive());
    return 1;
}

static int chat_input_clear(lua_State *)
{
    if (TextInput *t = get_textinput())
        t->clear();
    return 0;
}

// ---- Replay speed

static int get_replay_speed_api(lua_State *L)
{
    lua_pushnumber(L, get_replay_speed());
    return 1;
}

static int set_replay_speed_api(lua_State *L)
{
    set_replay_speed(luaL_checknumber(L, 1));
    return 0;
}

// clang-format off
const ApiRow api_env_functions[] = {
    {"get_obj_pos", get_obj_pos, at_least(1), "Usage: x, y, z = get_obj_pos(object_index)"},
    {"set_obj_pos", set_obj_pos, at_least(4), "Usage: set_obj_pos(object_index, x, y, z)", WORLD_LENGTH_LIMIT},
    {"get_obj_sides", get_obj_sides, at_least(1), "Usage: side1, side2, side3 = get_obj_sides(object_index)"},
    {"set_obj_sides", set_obj_sides, at_least(4), "Usage: set_obj_sides(object_index, side1, side2, side3)", WORLD_LENGTH_LIMIT},
    {"get_obj_rot", get_obj_rot, at_least(1), "Usage: rot_table[16] = get_obj_rot(object_index)"},
    {"set_obj_rot", set_obj_rot, at_least(4), "Usage: set_obj_rot(object_index, anglex, angley, anglez)", WORLD_LENGTH_LIMIT},
    {"set_obj_force", set_obj_force, at_least(4), "Usage: set_obj_force(object_index, forcex, forcey, forcez)", WORLD_VALUE_LIMIT},
    {"set_obj_color", set_obj_color, at_least(5), "Usage: set_obj_color(object_index, r, g, b, a)"},
    {"get_obj_linear_vel", get_obj_velocity<dBodyGetLinearVel>, at_least(1), "Usage: x, y, z = get_obj_linear_vel(object_index)"},
    {"get_obj_angular_vel", get_obj_velocity<dBodyGetAngularVel>, at_least(1), "Usage: x, y, z = get_obj_angular_vel(object_index)"},
    {"get_obj_flag", get_obj_field<&GeomObj_data_t::flag>, at_least(1), "Usage: flag = get_obj_flag(object_index)"},
    {"set_obj_flag", set_obj_flag, at_least(2), "Usage: set_obj_flag(object_index, flag)"},
    {"get_obj_vis", get_obj_field<&GeomObj_data_t::visible>, at_least(1), "Usage: visibility = get_obj_vis(object_index)"},
    {"set_obj_vis", set_obj_vis, at_least(2), "Usage: set_obj_vis(object_index, visibility)"},
    {"get_obj_bounce", get_obj_field<&GeomObj_data_t::bounce>, at_least(1), "Usage: bounce = get_obj_bounce(object_index)"},
    {"set_obj_bounce", set_obj_bounce, at_least(2), "Usage: set_obj_bounce(object_index, bouncyness)", WORLD_VALUE_LIMIT},
    {"get_obj_mass", get_obj_mass, at_least(1), "Usage: mass = get_obj_mass(object_index)"},
    {"set_obj_mass", set_obj_mass, at_least(2), "Usage: set_obj_mass(object_index, mass)", WORLD_VALUE_LIMIT},
    {"get_num_blood_particles", get_num_blood_particles},
    {"get_active_bloods", get_active_bloods},
    {"get_blood_age", get_blood_age, at_least(1), "Usage: age = get_blood_age(integer blood_index)"},
    {"get_blood_radius", get_blood_radius, at_least(1), "Usage: radius = get_blood_radius(integer blood_index)"},
    {"get_blood_pos", get_blood_pos, at_least(1), "Usage: x,y,z = get_blood_pos(integer blood_index)"},
    {"get_blood_vel", get_blood_vel, at_least(1), "Usage: x,y,z = get_blood_vel(integer blood_index)"},
    {"get_total_chat_lines", api_push_int<get_chat_total>},
    {"get_cur_chat_lines", api_push_int<get_cur_num_chats>},
    {"get_compact_chat_lines", api_push_int<get_compact_chat_lines>},
    {"get_full_mode_chat_lines", api_push_int<get_full_mode_chat_lines>},
    {"get_chat_type", get_chat_type, at_least(1), "Usage: get_chat_type(integer index)"},
    {"draw_chat_message", draw_chat_message_api, at_least(3), "Usage: draw_chat_message(integer index, number pos_x, number pos_y)"},
    {"chat_input_activate", chat_input_enable<true>},
    {"chat_input_deactivate", chat_input_enable<false>},
    {"chat_input_is_active", chat_input_is_active},
    {"chat_input_clear", chat_input_clear},
    {"get_replay_speed", get_replay_speed_api},
    {"set_replay_speed", set_replay_speed_api, at_least(1), "Usage: set_replay_speed(speed)"},
    {"get_replay_cache", api_push_int<is_replay_cache>},
    {nullptr, nullptr},
};
// clang-format on
