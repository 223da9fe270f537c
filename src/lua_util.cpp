/*
 * Gives Lua scripts the functions that read match, fighter and replay state and that drive the
 * game, its camera, menus and chat. The functions are listed in rows; register_api_rows makes one
 * global of each row, a closure that holds the row's address. A script's call enters checked_call,
 * which tests the argument count and the size of the numbers as the row asks, and then runs the
 * row's function. That function checks its own indices, works on the shared world, game and rules
 * records, and leaves its results on the Lua stack. Misuse is reported through print_debug, and
 * much of the code after a check relies on not being reached then.
 */
#include "lua_util.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <lua.hpp>

#include "beatdown.h"
#include "blood.h"
#include "camera.h"
#include "camera_keyframe.h"
#include "damage.h"
#include "dirfiles.h"
#include "drawstuff.h"
#include "figure.h"
#include "font.h"
#include "game.h"
#include "ghost.h"
#include "gui/postgame.h"
#include "kv_chat.h"
#include "kv_console.h"
#include "kv_displays_gui.h"
#include "kv_game.h"
#include "kv_game_camera.h"
#include "kv_network.h"
#include "kv_usagestats.h"
#include "lua_wrapper.h"
#include "network.h"
#include "options.h"
#include "palette.h"
#include "player_cache.h"
#include "replay_play.h"
#include "rules.h"
#include "sdl.h"
#include "string_util.h"
#include "struct.h"
#include "util.h"

// Every function here may raise a Lua error (a long jump): none keeps an
// object with a destructor alive.

// ---- Shared checks

// The query family reports misuse itself, in the same two steps as
// print_debug.
static void query_error(lua_State *L, const char *text)
{
    print_debug(L, text);
}

// An index below count, or message.
static inline void check_index(lua_State *L, int index, int count, const char *message)
{
    // Callers use the index as an array subscript right after this, so both ends are tested: with
    // a count of 20, 0 to 19 pass, while -1 and 20 are reported.
    if (index < 0 || index >= count)
        query_error(L, message);
}

// Two limits apply: the players in the current match, and the room in the per-player arrays that
// callers index with the same number. The message is the caller's, so each function keeps its own
// wording.
player_t *fighter(lua_State *L, int index, const char *message)
{
    if (index < 0 || index >= get_worldstate()->num_players || index >= MAX_FIGHTERS)
        query_error(L, message);
    return get_player(index);
}

// Leaves the new table on top of the stack for the caller to return or store; v must hold at least
// three floats.
void push_vector(lua_State *L, const float *v)
{
    lua_createtable(L, 0, 3);
    set_num_field(L, "x", v[0]);
    set_num_field(L, "y", v[1]);
    set_num_field(L, "z", v[2]);
}

// The turn lengths repeat from the start once the list is used up: with 3 entries, turn 4 reads
// entry 1. A count below 1 is taken as 1, which avoids a remainder by zero. A negative turn would
// give a negative index, so callers must rule it out first.
static int turn_frames_entry(const game_rules_t *r, int turn)
{
    const int n = r->numturnframes < 1 ? 1 : r->numturnframes;
    return r->turnframes[turn % n];
}

// ---- World, rules and match queries

static int get_world_state(lua_State *L)
{
    worldstate_t *ws = get_worldstate();
    gamestate_t *gs = get_gamestate();
    game_rules_t *r = get_gamerules();
    // The 18 is a size hint that matches the fields set below; a wrong number would cost only a
    // table resize, not correctness.
    lua_createtable(L, 0, 18);
    set_int_field(L, "game_type", gs->game_type);
    set_int_field(L, "game_paused", ws->game_paused);
    set_int_field(L, "replay_mode", gs->replay_mode);
    set_int_field(L, "match_frame", ws->match_frame);
    set_int_field(L, "turn_frame", ws->turn_frame);
    set_int_field(L, "turn_timeout", gs->turn_timeout);
    // This and reaction_time carry the same rule value under two names, so scripts may read
    // either; keep them equal.
    set_int_field(L, "turn_timelimit", r->reactiontime);
    set_int_field(L, "reaction_time", r->reactiontime);
    // Despite the name, this is the match length from the rules. The current frame is match_frame.
    set_int_field(L, "game_frame", r->matchframes);
    set_int_field(L, "frame_tick", gs->frame_tick);
    set_int_field(L, "num_players", ws->num_players);
    set_int_field(L, "num_bouts", gs->num_bouts);
    set_int_field(L, "selected_player", gs->selected_player);
    set_int_field(L, "selected_joint", gs->selected_joint);
    set_int_field(L, "selected_body", gs->selected_body);
    set_int_field(L, "match_turn", ws->match_turn);
    // A match_turn below 0 is read as turn 0, because turn_frames_entry cannot take a negative
    // turn.
    set_int_field(L, "match_turn_frame",
                  turn_frames_entry(r, ws->match_turn < 0 ? 0 : ws->match_turn));
    // Stays -1 until the game is over, and also afterwards if neither player 0 nor player 1 is
    // among the winners. Player 0 is looked for first and takes precedence: winners {1, 0, -1, -1}
    // gives 0, and {1, -1, -1, -1} gives 1.
    int winner = -1;
    if (ws->game_over) {
        for (int i = 0; i < MAX_FIGHTERS; i++)
            if (ws->winners[i] == 0)
                winner = 0;
        for (int i = 0; i < MAX_FIGHTERS && winner != 0; i++)
            if (ws->winners[i] == 1)
                winner = 1;
    }
    set_int_field(L, "winner", winner);
    return 1;
}

static int get_game_rules(lua_State *L)
{
    const int form = get_gamestate()->game_type;
    lua_newtable(L);
    // The settings list ends at the entry with a null name. Each rule arrives as text and leaves
    // as an integer or a string according to its type; a null text becomes 0 or an empty string,
    // so the key is still present in the table.
    for (int i = 0; settings[i].name; i++) {
        const char *text = get_game_rule_id(form, settings[i].id, get_gamerules());
        if (settings[i].type == RULE_TYPE_NUMBER)
            lua_pushinteger(L, atoi(text ? text : "0"));
        else
            lua_pushstring(L, text ? text : "");
        lua_setfield(L, -2, settings[i].name);
    }
    return 1;
}

// The keys of get_body_info's tables. Scripts read every body each frame:
// the keys are interned once a state, kept in an array in its registry,
// and each is pushed from there instead of being hashed and looked up
// again at every store.
enum BodyKey { BK_NAME, BK_MOD_NAME, BK_POS, BK_ROT, BK_SIDES, BK_X, BK_Y, BK_Z, BK_R0, BK_COUNT = BK_R0 + 16 };
// The order must follow BodyKey, since an enum value is the subscript of its name here. r0 to r15
// must stay together and in sequence, because get_body_info reaches them as BK_R0 + k.
static const char *const body_keys[BK_COUNT] = {
    "name", "mod_name", "pos", "rot", "sides", "x",  "y",   "z",   "r0",  "r1",  "r2",  "r3",
    "r4",   "r5",       "r6",  "r7",  "r8",    "r9", "r10", "r11", "r12", "r13", "r14", "r15"};
// Its address is the registry's key of the array.
static const char body_keys_slot = 0;

// Pushes the array of keys, made on the state's first call.
static void push_body_keys(lua_State *L)
{
    lua_pushlightuserdata(L, (void *)&body_keys_slot);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
        return;
    // Drops the nil found in the registry, so that the array ends up as the one value this
    // function adds to the stack on either path.
    lua_pop(L, 1);
    lua_createtable(L, BK_COUNT, 0);
    for (int k = 0; k < BK_COUNT; k++) {
        lua_pushstring(L, body_keys[k]);
        // Lua arrays count from 1, so key k is kept at k + 1; the two store functions add the same
        // 1 when they read it.
        lua_rawseti(L, -2, k + 1);
    }
    lua_pushlightuserdata(L, (void *)&body_keys_slot);
    // lua_rawset pops the key and the value, so a copy of the array is stored and the original
    // stays on top for the caller.
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// The table on top gets key = the value on top (popped); `keys` is the
// key array's absolute index. The tables are new and have no metatable,
// so a raw store is the store a script would see.
static inline void store_keyed(lua_State *L, int keys, BodyKey key)
{
    // The value is already on top, so the key lands above it; lua_insert swaps them into the key,
    // value order that lua_rawset pops. The stack goes from table, value to table, value, key,
    // then table, key, value, and ends with the table alone.
    lua_rawgeti(L, keys, key + 1);
    lua_insert(L, -2);
    lua_rawset(L, -3);
}

static inline void store_keyed_num(lua_State *L, int keys, BodyKey key, lua_Number v)
{
    // Here the number is not on the stack yet, so the key can be pushed first and no swap is
    // needed.
    lua_rawgeti(L, keys, key + 1);
    lua_pushnumber(L, v);
    lua_rawset(L, -3);
}

// A new table {x, y, z} of v, keyed from the array at `keys`.
static void push_keyed_vector(lua_State *L, int keys, const float *v)
{
    lua_createtable(L, 0, 3);
    store_keyed_num(L, keys, BK_X, v[0]);
    store_keyed_num(L, keys, BK_Y, v[1]);
    store_keyed_num(L, keys, BK_Z, v[2]);
}

// Gathers position, rotation and size into plain arrays first, then builds one table from them. A
// missing body or geom is not an error: the script gets zeros in those fields and the table keeps
// its shape.
static int get_body_info(lua_State *L)
{
    // The row of this function has no usage text, so checked_call does not test the argument count
    // and it has to be done here.
    if (lua_gettop(L) < 2)
        query_error(L, "Usage: body = get_body_info(integer player_index, integer body_index)\n");
    const auto [pi, bi] = api_ints<2>(L);
    player_t *p = fighter(L, pi, "Player index out of range");
    check_index(L, bi, NUM_BODIES, "Body index out of range");
    float pos[3] = {0, 0, 0};
    float rot[16] = {0};
    float sides[3] = {0, 0, 0};
    dBodyID body = p ? p->body_ids[bi] : nullptr;
    dGeomID geom = p ? p->body_geoms[bi] : nullptr;
    if (body) {
        const dReal *bp = dBodyGetPosition(body);
        const dReal *br = dBodyGetRotation(body);
        for (int k = 0; k < 3; k++)
            pos[k] = (float)bp[k];
        // ODE keeps a rotation as three rows of four values, the fourth of each being padding, so
        // 12 values are copied and land in r0 to r11.
        for (int k = 0; k < 12; k++)
            rot[k] = (float)br[k];
    }
    // Completes the 4x4 matrix, whose last row is 0, 0, 0, 1. It is set even without a body, when
    // the other fifteen values are 0.
    rot[15] = 1;
    if (geom) {
        // What sides means depends on the shape: a sphere has its radius in x, a box its three
        // full edge lengths, a capsule its radius in x and its length in y. Unused parts, and
        // shapes of other classes, stay 0.
        switch (dGeomGetClass(geom)) {
        case dSphereClass:
            sides[0] = (float)dGeomSphereGetRadius(geom);
            break;
        case dBoxClass: {
            dVector3 s;
            dGeomBoxGetLengths(geom, s);
            for (int k = 0; k < 3; k++)
                sides[k] = (float)s[k];
            break;
        }
        case dCapsuleClass: {
            dReal radius, length;
            dGeomCapsuleGetParams(geom, &radius, &length);
            sides[0] = (float)radius;
            sides[1] = (float)length;
            break;
        }
        default:
            break;
        }
    }
    push_body_keys(L);
    // Taken as an absolute index, because the tables and values pushed from here on would shift a
    // relative one.
    const int keys = lua_gettop(L);
    lua_createtable(L, 0, 5);
    lua_pushstring(L, get_body_name(bi));
    store_keyed(L, keys, BK_NAME);
    body_t *table = get_kv_world()->body_tables[pi];
    // The fighter's own table supplies the name if it exists and has one; otherwise the name comes
    // from the standard bodies. The same fallback serves the joints in get_joint_info.
    lua_pushstring(L, table && table[bi].name ? table[bi].name : bodies[bi].name);
    store_keyed(L, keys, BK_MOD_NAME);
    push_keyed_vector(L, keys, pos);
    store_keyed(L, keys, BK_POS);
    lua_createtable(L, 0, 16);
    for (int k = 0; k < 16; k++)
        store_keyed_num(L, keys, (BodyKey)(BK_R0 + k), rot[k]);
    store_keyed(L, keys, BK_ROT);
    push_keyed_vector(L, keys, sides);
    store_keyed(L, keys, BK_SIDES);
    // Returns only the finished table on top; Lua discards the key array that still lies beneath
    // it.
    return 1;
}

static int get_joint_info(lua_State *L)
{
    const auto [pi, ji] = api_ints<2>(L);
    fighter(L, pi, "Player index out of range");
    check_index(L, ji, NUM_JOINTS, "Joint index out of range");
    const int state = get_motor_state(pi, ji);
    lua_createtable(L, 0, 4);
    set_int_field(L, "state", state);
    // The displayed state name is looked up with the joint as well as the state, so both are
    // passed.
    set_str_field(L, "screen_state", get_state_screen_name(state, ji));
    set_str_field(L, "name", get_joint_screen_name(ji));
    joint_t *table = get_kv_world()->joint_tables[pi];
    set_str_field(L, "mod_name", table && table[ji].name ? table[ji].name : joints[ji].name);
    return 1;
}

static int get_grip_info(lua_State *L)
{
    const auto [pi, hand] = api_ints<2>(L);
    fighter(L, pi, "player index out of range");
    // Only the two hand bodies have a grip. Any other id is reported, since no result would be
    // pushed for the return below.
    if (hand == BODY_R_HAND)
        lua_pushinteger(L, get_right_hand_grip(pi));
    else if (hand == BODY_L_HAND)
        lua_pushinteger(L, get_left_hand_grip(pi));
    else
        query_error(L, "invalid hand id");
    return 1;
}

// The replay cache frame, or the message for a frame it does not hold.
static player_cache_frame *cache_frame_checked(lua_State *L, int frame)
{
    // A frame counts only if it is not negative, not later than the current match frame, within
    // the cache's size, and marked valid in an existing cache. The bounds are tested before
    // player_cache[frame] is read, so their order matters. Callers use the result without a null
    // test and thus rely on the report ending the call.
    const int now = get_worldstate()->match_frame;
    player_cache_frame *f = nullptr;
    if (frame >= 0 && frame <= now && frame < get_num_cache() && have_player_cache() &&
        player_cache && player_cache[frame].valid)
        f = &player_cache[frame];
    if (!f) {
        char text[96];
        snprintf(text, sizeof text, "Frame index %i out of range %i", frame, now);
        query_error(L, text);
    }
    return f;
}

static int get_body_on_frame_info(lua_State *L)
{
    const auto [pi, bi, frame] = api_ints<3>(L);
    fighter(L, pi, "Player index out of range");
    check_index(L, bi, NUM_BODIES, "Body index out of range");
    player_cache_frame *f = cache_frame_checked(L, frame);
    lua_createtable(L, 0, 1);
    // limb_injury holds a player's bodies first and the joints after them, so a body index is used
    // as it is, while get_joint_on_frame_info adds NUM_BODIES.
    set_num_field(L, "damage", f->limb_injury[pi][bi]);
    return 1;
}

// Length of a three-part vector, with each part narrowed to float before it is squared: {3, 4, 0}
// gives 5.
static float length3(const double *v)
{
    return sqrtf((float)v[0] * (float)v[0] + (float)v[1] * (float)v[1] + (float)v[2] * (float)v[2]);
}

static int get_joint_on_frame_info(lua_State *L)
{
    const auto [pi, ji, frame] = api_ints<3>(L);
    player_t *p = fighter(L, pi, "Player index out of range");
    check_index(L, ji, NUM_JOINTS, "Joint index out of range");
    player_cache_frame *f = cache_frame_checked(L, frame);
    const cache_joint_stat_t &s = f->joint_stat[pi][ji];
    float speed = 0, torque = 0, dm_damage = 0, dm_health = 0, fract_health = 0;
    // The status is the joint's present one, not that of the requested frame. If it is anything
    // but 0, speed, torque and the dm and fract values are reported as 0; only damage still comes
    // from the cache.
    if (p->joint_info[ji].status == 0) {
        speed = length3(s.linvel);
        const double fb[3] = {s.feedback[0], s.feedback[1], s.feedback[2]};
        torque = length3(fb);
        // Takes the largest single component regardless of sign, unlike torque, which is the
        // vector's length: feedback {3, -5, 1} gives a dm_damage of 5 and a torque of about 5.92.
        for (int k = 0; k < 3; k++)
            dm_damage = fmaxf(dm_damage, fabsf(s.feedback[k]));
        dm_health = s.break_force;
        fract_health = s.fract_force;
    }
    lua_createtable(L, 0, 6);
    set_num_field(L, "damage", f->limb_injury[pi][NUM_BODIES + ji]);
    set_num_field(L, "speed", speed);
    set_num_field(L, "torque", torque);
    set_num_field(L, "dm_damage", dm_damage);
    set_num_field(L, "dm_health", dm_health);
    set_num_field(L, "fract_health", fract_health);
    return 1;
}

static int get_turn_frame(lua_State *L)
{
    const int turn = luaL_checkinteger(L, 1);
    // Only negative turns are refused. There is no upper limit, since turn_frames_entry wraps a
    // large turn round the list.
    if (turn < 0)
        query_error(L, "Turn index out of range");
    lua_pushinteger(L, turn_frames_entry(get_gamerules(), turn));
    return 1;
}

static int indicate_joint(lua_State *L)
{
    const auto [pi, ji, indicate] = api_ints<3>(L);
    fighter(L, pi, "player index out of range");
    // The player record holds 20 joint colours.
    check_index(L, ji, NUM_JOINTS, "joint index out of range");
    // The colour is written into this player's own joint table, so the call has no effect when
    // there is none. Any nonzero indicate picks colour 11, and zero picks colour 23.
    joint_t *table = get_kv_world()->joint_tables[pi];
    if (table)
        get_color(indicate ? 11 : 23, table[ji].color);
    return 0;
}

// Returns a varying number of values: a single -1 if the hand holds nothing, otherwise six, namely
// the held thing's player, kind and index, then the x, y and z of the joint's anchor.
static int get_grip_lock(lua_State *L)
{
    const auto [pi, hand] = api_ints<2>(L);
    if (pi < 0 || pi >= get_worldstate()->num_players || pi >= MAX_FIGHTERS)
        print_debug(L, "player index out of range");
    if (hand != BODY_R_HAND && hand != BODY_L_HAND)
        print_debug(L, "invalid hand id");
    player_t *p = get_player(pi);
    dJointID lock = p ? p->locks[hand] : nullptr;
    if (!lock) {
        lua_pushinteger(L, -1);
        return 1;
    }
    // A joint links two bodies and the hand may be either of them, so if the second turns out to
    // be the hand itself, the first is taken.
    dBodyID target = dJointGetBody(lock, 1);
    if (target == p->body_ids[hand])
        target = dJointGetBody(lock, 0);
    // The body's user data tells what was grabbed. ODE gives a null body for a joint fixed to the
    // static world; then the results fall back to player -1, kind ENT_ENVOBJ and the partner index
    // kept in lock_partner.
    const ent *e = target ? (const ent *)dBodyGetData(target) : nullptr;
    // Only ball and hinge joints are asked for their anchor; for another joint type the three
    // coordinates stay 0.
    dVector3 anchor = {0, 0, 0, 0};
    if (dJointGetType(lock) == dJointTypeBall)
        dJointGetBallAnchor(lock, anchor);
    else if (dJointGetType(lock) == dJointTypeHinge)
        dJointGetHingeAnchor(lock, anchor);
    lua_pushinteger(L, e ? e->player : -1);
    lua_pushinteger(L, e ? e->kind : ENT_ENVOBJ);
    lua_pushinteger(L, e ? e->index : p->lock_partner[hand]);
    lua_pushnumber(L, anchor[0]);
    lua_pushnumber(L, anchor[1]);
    lua_pushnumber(L, anchor[2]);
    return 6;
}

// ---- Game flow, menus and dialogs

static int lua_kvdata(lua_State *L)
{
    lua_pushstring(L, kvdata(luaL_checkstring(L, 1), 0));
    return 1;
}

// The record whose injury is shown as the score of player index.
static player_t *score_record(lua_State *L, int index)
{
    // A player's score is the injury of the opposite record, so the index is mirrored: with 2
    // players, index 0 uses record 1 and index 1 uses record 0. Bad indices fall out of range
    // after mirroring too: 2 becomes -1, and -1 becomes 2.
    const int r = get_worldstate()->num_players - 1 - index;
    if (r < 0 || r >= get_worldstate()->num_players || r >= MAX_FIGHTERS)
        print_debug(L, "player index out of range");
    return get_player(r);
}

static int set_score(lua_State *L)
{
    const auto [index, score] = api_ints<2>(L);
    player_t *p = score_record(L, index);
    // injury and score are kept as opposites of each other; set_dq changes both by the same amount
    // to preserve that.
    p->injury = (float)score;
    p->score = (float)-score;
    return 0;
}

static int get_score(lua_State *L)
{
    player_t *p = score_record(L, luaL_checkinteger(L, 1));
    lua_pushinteger(L, int_of(p->injury));
    return 1;
}

// The shared argument check of functions whose first argument is a player: returns the index once
// it is within both the match and the fighter arrays.
static int checked_player(lua_State *L)
{
    const int p = luaL_checkinteger(L, 1);
    if (p < 0 || p >= get_worldstate()->num_players || p >= MAX_FIGHTERS)
        print_debug(L, "player index out of range");
    return p;
}

// Ends the match at once with the given player as the loser. The game over state is set before the
// end effect and the callback, because the callback passes on the world's end_type.
static int set_dq(lua_State *L)
{
    const int pi = checked_player(L);
    worldstate_t *ws = get_worldstate();
    player_t *p = get_player(pi);
    set_player_ground_impact(ws, pi, p);
    relax_player(pi);
    // -1 marks an empty slot. All four are spelled out because C++ fills omitted elements with 0,
    // which would name player 0; if MAX_FIGHTERS grows, these lists must grow with it.
    int winners[MAX_FIGHTERS] = {-1, -1, -1, -1};
    int losers[MAX_FIGHTERS] = {-1, -1, -1, -1};
    // Only players 0 and 1 have an opponent to win: disqualifying 0 makes 1 the winner and the
    // reverse, while player 2 gives -1 and leaves the winners empty.
    const int other = 1 - pi;
    if (other == 0 || other == 1)
        winners[0] = other;
    losers[0] = pi;
    set_game_over_type(2, winners, losers);
    p->dq = 1;
    // With no point threshold in the rules, the disqualified player takes 3000 injury. In a
    // two-player match this shows as 3000 more points for the opponent, as get_score reads the
    // mirrored record.
    if (get_gamerules()->pointthreshold < 1) {
        p->injury += 3000;
        p->score -= 3000;
    }
    ws->losers[pi] = pi;
    game_end_effect(ws);
    // The match ended here, not in a frame step (which fires end_game for
    // the ends it finds itself).
    if (DIRodAvoruvo *host = get_lua_wrapper())
        host->end_game_callback(ws->end_type);
    return 0;
}

static int set_player_relax(lua_State *L)
{
    relax_player(checked_player(L));
    return 0;
}

static int get_beginner(lua_State *L)
{
    lua_pushinteger(L, options[OPT_BEGINNER].value);
    return 1;
}

static int run_tutorial(lua_State *L)
{
    // Numbers outside 1 to 4 are ignored, and so is an argument that is not a number, because
    // lua_tointeger turns it into 0.
    switch ((int)lua_tointeger(L, 1)) {
    case 1:
        disp_tut_1_open();
        break;
    case 2:
        disp_tut_2_open();
        break;
    case 3:
        disp_tut_3_open();
        break;
    case 4:
        disp_tut_4_open();
        break;
    default:
        break;
    }
    return 0;
}

static void approach(float *value, float target, float factor)
{
    if (*value != target)
        *value += (target - *value) * factor;
}

static int reset_camera(lua_State *L)
{
    float factor = (float)lua_tonumber(L, 1);
    // The camera mode and field of view are reset at once, whatever the factor; only angle,
    // distance and height are eased, so repeated calls with a small factor bring the camera back
    // gradually.
    camera_mode = 0;
    dsSetFov(50);
    // Kept within 0 to 1, as a larger factor would overshoot the target and a negative one would
    // move away from it.
    factor = factor < 0 ? 0 : (factor > 1 ? 1 : factor);
    approach(&camera_angle[0], 45, factor);
    approach(&camera_hyp, 4.5f, factor);
    approach(&camera_height_offset, 1, factor);
    if (camera_cache_mode == 3)
        camera_cache_mode = 0;
    return 0;
}

static int start_rorazuzu_camera(lua_State *L)
{
    camera_mode = 6;
    dsSetupCameraTS((float)lua_tonumber(L, 1));
    return 0;
}

static int run_frames(lua_State *L)
{
    const int frames = luaL_checkinteger(L, 1);
    // A negative count is reported, while 0 is valid and simply runs nothing.
    if (frames < 0)
        print_debug(L, "frames out of range");
    if (frames > 0)
        run_frame(frames);
    return 0;
}

static int echo(lua_State *L)
{
    const int n = lua_gettop(L);
    // lua_tostring yields null for values that are neither strings nor numbers, such as nil or a
    // table; these are dropped without a message.
    const char *text = lua_tostring(L, 1);
    if (!text)
        return 0;
    // The second argument is used as the tab only when there are exactly two; with more, the
    // message goes the same way as without a tab.
    if (n == 2)
        push_chat_message((int)lua_tointeger(L, 2), text, 4, 1);
    else
        push_chat_message(text, 4, 1);
    return 0;
}

// Commands a script may send to a game server.
static const char *const cmd_whitelist[] = {
    "setowner",
    "owner",
    "pass",
    "bets",
    "earnings",
    "bet",
    "maxrake",
    "minbet",
    "betframes",
    "autobet",
    "cancelbets",
    "status",
    "kick",
    "hotseat",
    "fuke",
    "emote",
    "ban",
    "clearbans",
    "reset",
    "specall",
    "permspec",
    "muteall",
    "unmuteall",
    "mute",
    "duel",
    "rpg",
    "unmute",
    "whisper",
    "hush",
    "centerprint",
    "scramble",
    "nudgeup",
    "nudgedown",
    "nudge",
    "fspec",
    "fenter",
    "fjoin",
    "fknock",
    "lockdown",
    "knockout",
    "pause",
    "enterfee",
    "afkpenalty",
    "knockoutinterval",
    "knockoutprize",
    "tourneystats",
    "tourneystatus",
    "decapprize",
    "dismemberprize",
    "house",
    "op",
    "deop",
    "chatonly",
    "passwd",
    "raw",
    "mode",
    "modes",
    "whowas",
    "rules",
    "broadcast",
    "stats",
    "fwin",
    "memstat",
    "match",
    "minbelt",
    "maxbelt",
    "queuejump",
    "maxclients",
    "realtimeghost",
    "motd",
    "desc",
    "ranking",
    "vip",
    "nameopener",
    "room",
    "gender",
    "ach",
    "steamfriend",
    "steamstatus",
    "modlist",
    "rankrange",
    "elorange",
    "buynudge",
    "giftnudge",
    "nudgeprice",
    "selfbet",
    "sponsor",
    "minsb",
    "stopbet",
    "clanvip",
    "viponly",
    nullptr,
};

static bool whitelisted(const char *word)
{
    // Compares the whole word with case taken into account, so neither "Kick" nor "kicks" matches
    // "kick". The null entry ends the search and must stay last.
    for (int i = 0; cmd_whitelist[i]; i++)
        if (strcmp(word, cmd_whitelist[i]) == 0)
            return true;
    return false;
}

// Sends a script's command through three stages: the form of the line, the client's own console,
// and then the server if the console did not take it. A line for the server must also carry the
// right flag, need a live connection, end in a line feed and start with a listed word.
static int run_cmd(lua_State *L)
{
    if (lua_gettop(L) < 1 || !lua_isstring(L, 1))
        print_debug(L, "Usage: run_cmd(string command[, integer is_server_command])");
    // An omitted flag counts as 1, the one value that lets an unhandled command go on to the
    // server.
    const int flag = lua_gettop(L) >= 2 ? luaL_checkinteger(L, 2) : 1;
    char line[256];
    // Everything below, from the checks to the sending, works on this bounded copy, so what is
    // checked is exactly what is sent.
    n_strncpyz(line, lua_tostring(L, 1), sizeof line);
    // One protocol line at most: a line feed may only end it, and a
    // carriage return never belongs to one, so that no second command can
    // ride along.
    const char *lf = strchr(line, '\n');
    if (strchr(line, '\r') || (lf && lf[1] != 0))
        return 0;
    const bool has_lf = lf != nullptr;

    // As a script's line: the console refuses what writes or reads files.
    const int result = parse_api_cmd(line, CONSOLE_SCRIPT);
    if (result == 0) {
        push_chat_message(line, 4);
        // The line of a client command is never forwarded: it may hold
        // what the server must not see (a login).
        return 0;
    }
    if (flag != 1) {
        push_chat_message("Unknown command. Use /help for help.", 4);
        return 0;
    }
    if (!net_is_connected() || !network) {
        push_chat_message("You are not connected to a server. Use /help for help.", 4);
        return 0;
    }
    // Without its closing line feed the command is not a complete protocol line, so it is dropped
    // silently; a script has to supply the feed itself.
    if (!has_lf)
        return 0;
    // Holds the first word only, up to whitespace: "bet 50" with its line feed gives "bet". A word
    // over 128 characters is cut to fit, and as it is then still longer than the listed commands,
    // it cannot match one.
    char word[129];
    size_t n = 0;
    while (line[n] && !isspace((unsigned char)line[n]) && n < sizeof word - 1) {
        word[n] = line[n];
        n++;
    }
    word[n] = 0;
    // The login test stands apart from the list, so that adding a word to the list can never let a
    // login through.
    if (strcmp(word, "login") == 0 || !whitelisted(word))
        return 0;
    if (network->send_buf(line) == -1)
        net_error();
    return 0;
}

static int is_game_frozen(lua_State *L)
{
    lua_pushinteger(L, game_is_on() ? 0 : 1);
    return 1;
}

static int step_game_api(lua_State *)
{
    hit_button_step(0);
    return 0;
}

static int step_to_end(lua_State *)
{
    hit_button_pause(0);
    return 0;
}

static int rewind_replay(lua_State *)
{
    if (get_gamestate()->game_type != 1)
        hit_button_rewind();
    return 0;
}

static int rewind_replay_to_frame(lua_State *L)
{
    // These cases return silently and come before the argument check, so a missing frame is
    // reported only when the replay cache is usable.
    if (get_gamestate()->game_type == 1 || !get_player_cache_state() ||
        !options[OPT_REPLAYCACHE].value)
        return 0;
    if (lua_gettop(L) < 1)
        print_debug(L, "Usage: rewind_replay_to_frame(number frame)");
    float target = (float)lua_tonumber(L, 1);
    // The target may lie up to 100 frames beyond the match length: with matchframes 500, a request
    // for 900 becomes 600.
    const float last = (float)get_gamerules()->matchframes + 100.0f;
    if (last < target)
        target = last;
    // The jump is a single cache step taken at a speed equal to the whole distance: at frame 300
    // with target 120 the speed is -180. The old speed must be put back afterwards, or the replay
    // would go on at that rate.
    const double speed = get_replay_speed();
    set_replay_speed(target - (float)get_worldstate()->match_frame);
    step_game_cache();
    set_replay_speed(speed);
    return 0;
}

static int set_ghost(lua_State *L)
{
    // Values other than 0, 1 and 2 change nothing. Mode 1 makes a ghost for player 0 only.
    switch ((int)lua_tointeger(L, 1)) {
    case 2:
        selected_ghost_mode = 2;
        ghost_both_player();
        break;
    case 1:
        selected_ghost_mode = 1;
        ghost_player(0);
        break;
    case 0:
        selected_ghost_mode = 0;
        remove_ghost();
        break;
    default:
        break;
    }
    return 0;
}

static int get_ghost(lua_State *L)
{
    // Reads the world's ghost_mode, a different variable from the selected_ghost_mode that
    // set_ghost writes.
    lua_pushinteger(L, get_worldstate()->ghost_mode);
    return 1;
}

static int set_default_rules(lua_State *)
{
    init_game_rules(0, &cfg_game_rules);
    return 0;
}

static int open_menu(lua_State *L)
{
    // 20..24 reach the classic menu's windows that have no number of
    // their own, so that the scripted menu offers every one of them: the
    // flame forge, the flame browser, the credits, matchmaking and the
    // community chat invite.
    static const int display_of[25] = {-1, 0,  1,  12, 15, 14, 2,  3,  7, 4,  6,  -1, 10,
                                       -1, 11, 39, 8,  35, 28, -1, 31, 5, 38, 33, 40};
    const int n = luaL_checkinteger(L, 1);
    // Guards the subscript into display_of, which has entries for 0 to 24. Numbers 11 and 13 pass
    // this test but have -1 there and so open nothing.
    if (n < 1 || n > 24)
        return 0;
    // With the new menu option on, number 15 is handed to the menu as text instead of opening its
    // own display.
    if (n == 15 && options[OPT_NEWMENU].value) {
        open_menu_arg("15");
        return 0;
    }
    // Number 19 toggles rather than opens, so it has no display number and must be handled before
    // the lookup.
    if (n == 19) {
        disp_menu_toggle();
        return 0;
    }
    if (display_of[n] >= 0)
        open_display(display_of[n]);
    return 0;
}

static int close_menu_api(lua_State *)
{
    close_menu_and_play(get_game_display());
    return 0;
}

static int open_dialog_box(lua_State *L)
{
    const int action = luaL_checkinteger(L, 1);
    const char *message = luaL_checkstring(L, 2);
    // The data may be left out but not given as nil, because luaL_checkstring raises an error on
    // nil. A script that wants only the fourth argument has to pass an empty string here.
    const char *data = lua_gettop(L) >= 3 ? luaL_checkstring(L, 3) : "";
    const bool network_flag = lua_gettop(L) >= 4 && lua_toboolean(L, 4);
    disp_confirm_show(action, data, message, network_flag);
    return 0;
}

static int usage_event(lua_State *L)
{
    // Only one or two arguments have an effect; any other count is ignored without a message.
    const int n = lua_gettop(L);
    if (n == 1)
        set_usage_event(luaL_checkstring(L, 1));
    else if (n == 2)
        set_usage_event(luaL_checkstring(L, 1), luaL_checkinteger(L, 2));
    return 0;
}

static int get_window_size(lua_State *L)
{
    const int w = options[OPT_WIDTH].value;
    const int h = options[OPT_HEIGHT].value;
    // The first two results are the size in scaled units, the last two in raw ones: a width of
    // 2560 with graphics_dpi 2 gives 1280 and 2560. A scale of 0 or less counts as none, which
    // also avoids dividing by zero.
    if (graphics_dpi > 0) {
        lua_pushinteger(L, (int)((float)w / graphics_dpi));
        lua_pushinteger(L, (int)((float)h / graphics_dpi));
    } else {
        lua_pushinteger(L, w);
        lua_pushinteger(L, h);
    }
    lua_pushinteger(L, w);
    lua_pushinteger(L, h);
    return 4;
}

// ---- The table

// clang-format off
const ApiRow api_world_functions[] = {
    {"get_world_state", get_world_state},
    {"get_game_rules", get_game_rules, exactly(0), "Usage: rules = get_game_rules()\n"},
    {"get_body_info", get_body_info},
    {"get_joint_info", get_joint_info, at_least(2), "Usage: get_joint_info(integer player_index, integer joint_index)\n"},
    {"get_grip_info", get_grip_info, at_least(2), "Usage: get_grip_info(integer player_index, integer hand_id)\n"},
    {"get_body_on_frame_info", get_body_on_frame_info, at_least(3), "Usage: get_body_on_frame_info(integer player_index, integer body_index, integer frame_index)\n"},
    {"get_joint_on_frame_info", get_joint_on_frame_info, at_least(3), "Usage: get_joint_on_frame_info(integer player_index, integer joint_index, integer frame_index)\n"},
    {"get_turn_frame", get_turn_frame, at_least(1), "Usage: get_turn_frame(integer turn_index)\n"},
    {"indicate_joint", indicate_joint, at_least(2), "Usage: indicate_joint(integer player_index, integer joint_index, integer indicate)\n"},
    {"get_grip_lock", get_grip_lock, at_least(2), "Usage: get_grip_lock(integer player_index, integer hand_id)"},
    {"get_window_size", get_window_size, exactly(0), "Usage: x, y, x_raw, y_raw = get_window_size()"},
    {nullptr, nullptr},
};
// clang-format on

// clang-format off
const ApiRow api_game_functions[] = {
    {"kvdata", lua_kvdata, at_least(1), "Usage: kvdata(string path)"},
    {"set_score", set_score, at_least(2), "Usage: set_score(integer player_index, number score)"},
    {"get_score", get_score, at_least(1), "Usage: get_score(integer player_index)"},
    {"set_dq", set_dq, at_least(1), "Usage: set_dq(integer player_index)"},
    {"set_player_relax", set_player_relax, at_least(1), "Usage: set_player_relax(integer player_index)"},
    {"get_beginner", get_beginner},
    {"run_tutorial", run_tutorial, at_least(1), "Usage: run_tutorial(integer index)"},
    {"reset_camera", reset_camera, at_least(1), "Usage: reset_camera(number factor)", WORLD_VALUE_LIMIT},
    {"start_rorazuzu_camera", start_rorazuzu_camera, at_least(1), "Usage: start_rorazuzu_camera(number angle)", WORLD_VALUE_LIMIT},
    {"run_frames", run_frames, at_least(1), "Usage: run_frames(integer frames)"},
    {"echo", echo, at_least(1), "Usage: echo(string message[, int tab])"},
    {"run_cmd", run_cmd},
    {"start_new_game", api_run<new_client_game>},
    {"freeze_game", api_run<pause_game>},
    {"unfreeze_game", api_run<un_pause_game>},
    {"is_game_frozen", is_game_frozen},
    {"step_game", step_game_api},
    {"step_to_end", step_to_end},
    {"edit_game", api_run<hit_button_edit>},
    {"rewind_replay", rewind_replay},
    {"rewind_replay_to_frame", rewind_replay_to_frame},
    {"set_ghost", set_ghost, at_least(1), "Usage: set_ghost(number ghost_mode[0|1|2])"},
    {"get_ghost", get_ghost},
    {"set_default_rules", set_default_rules},
    {"open_menu", open_menu, at_least(1), "Usage: open_menu(int menu)"},
    {"close_menu", close_menu_api},
    {"open_dialog_box", open_dialog_box, at_least(2), "Usage: open_dialog_box( integer action, string message[, string data, bool useLuaNetwork])"},
    {"usage_event", usage_event},
    {nullptr, nullptr},
};
// clang-format on

void register_api_functions(lua_State *L)
{
    register_host_functions(L);
    // The families in their order; each row one global.
    const ApiRow *const families[] = {
        api_world_functions, api_game_functions,  api_draw_functions,   api_filebrowser_functions,
        api_room_functions,  api_file_functions,  api_body_functions,   api_env_functions,
        api_look_functions,  api_input_functions, api_online_functions, api_config_functions};
    // lua_setglobal replaces an existing value, so if a name stood in two families, the later one
    // would win.
    for (const ApiRow *rows : families)
        register_api_rows(L, rows);
    register_draw_calls(L);
}

// The function of every row: the row is its upvalue.
static int checked_call(lua_State *L)
{
    const ApiRow *row = (const ApiRow *)lua_touserdata(L, lua_upvalueindex(1));
    // A row without usage text has no count check, so its function must cope with any number of
    // arguments or test them itself.
    if (row->usage)
        api_check(L, row->counts, row->usage);
    // Strings that read as numbers are tested as well when a row sets a bound of its own, as
    // reset_camera does, because lua_tonumber in such a function would accept them just like
    // numbers.
    api_check_numbers(L, row->name, row->bound, row->bound != API_NUMBER_LIMIT);
    return row->func(L);
}

// Returns quietly if v is within the bound; otherwise it builds a message with the argument's
// position and the function's name. A non-null what names the part of the argument concerned and
// is put before the word "number".
void api_check_number(lua_State *L, const char *name, int arg, double v, double bound,
                      const char *what)
{
    if (value_in_bounds(v, bound))
        return;
    char field[64] = "";
    if (what)
        snprintf(field, sizeof field, "%s ", what);
    char message[256];
    // Infinity and NaN get a message of their own, since a range would not explain what is wrong
    // with them.
    if (std::isfinite(v))
        snprintf(message, sizeof message,
                 "bad argument #%d to '%s' (%snumber %.10g out of range -%.10g to %.10g)", arg,
                 name, field, v, bound, bound);
    else
        snprintf(message, sizeof message, "bad argument #%d to '%s' (%snumber not finite)", arg,
                 name, field);
    print_debug(L, message);
}

void api_check_numbers(lua_State *L, const char *name, double bound, bool strings)
{
    const int n = lua_gettop(L);
    for (int i = 1; i <= n; i++) {
        // The type is tested first because lua_isnumber also accepts numeric strings, which count
        // here only if asked for. Only the arguments themselves are looked at, not numbers inside
        // tables.
        const int type = lua_type(L, i);
        if (type == LUA_TNUMBER || (strings && type == LUA_TSTRING && lua_isnumber(L, i)))
            api_check_number(L, name, i, lua_tonumber(L, i), bound);
    }
}

void api_check(lua_State *L, ArgCounts counts, const char *usage)
{
    const int n = lua_gettop(L);
    // counts is a bit mask in which bit n allows n arguments: a mask of 1 accepts only a call
    // without any. Calls with 31 or more arguments share bit 31, which keeps the shift within 32
    // bits.
    if (!((counts >> (n < 31 ? n : 31)) & 1u))
        print_debug(L, usage);
}

// Lua keeps only the row's address, not a copy, so the row must live as long as the Lua state. The
// const is cast away just because lua_pushlightuserdata takes a plain pointer; checked_call reads
// the row as const again.
void register_api_closure(lua_State *L, const char *name, lua_CFunction fn, const void *row)
{
    lua_pushlightuserdata(L, const_cast<void *>(row));
    lua_pushcclosure(L, fn, 1);
    lua_setglobal(L, name);
}

void register_api_rows(lua_State *L, const ApiRow *rows)
{
    // The row with a null name ends the list; a table without it would be read past its end.
    for (const ApiRow *r = rows; r->name; r++)
        register_api_closure(L, r->name, checked_call, r);
}

// ---- Global tables

static void upper_names_table(lua_State *L, const char *global, int count,
                              const char *(*name_of)(int))
{
    // Maps each upper-case name to its index counted from 0, the same index the query functions
    // take. Names that become equal after the change of case or the cut to 32 characters would
    // share one key, and the last index would remain.
    lua_createtable(L, 0, count);
    for (int i = 0; i < count; i++) {
        char name[33];
        n_strncpyz(name, name_of(i), sizeof name);
        for (char *c = name; *c; c++)
            *c = (char)toupper((unsigned char)*c);
        set_int_field(L, name, i);
    }
    lua_setglobal(L, global);
}

static const char *figure_joint_name(int i)
{
    return joints[i].name;
}

static const char *figure_body_name(int i)
{
    return bodies[i].name;
}

void export_joint_names(lua_State *L)
{
    upper_names_table(L, "JOINTS", NUM_JOINTS, figure_joint_name);
}

void export_body_names(lua_State *L)
{
    upper_names_table(L, "BODYPARTS", NUM_BODIES, figure_body_name);
}

void export_joint_state_names(lua_State *L)
{
    lua_createtable(L, 0, 4);
    set_int_field(L, "FORWARD", JOINT_STATE_FORWARD);
    set_int_field(L, "BACK", JOINT_STATE_BACK);
    set_int_field(L, "HOLD", JOINT_STATE_HOLD);
    set_int_field(L, "RELAX", JOINT_STATE_RELAX);
    lua_setglobal(L, "JOINT_STATE");
}

void export_api_globals(lua_State *L)
{
    export_joint_names(L);
    export_joint_state_names(L);
    export_body_names(L);
    // The font ids as the slots hold them now: the normal-size rows.
    InitKVFonts();
    lua_createtable(L, 0, 4);
    // The remainder by ten drops the size part of a slot's value: 2 and 12 both give 2. The slots
    // are read only after InitKVFonts has run, so that order must be kept.
    set_int_field(L, "BIG", KV_FONTS->slot[BIG] % 10);
    set_int_field(L, "MEDIUM", KV_FONTS->slot[MEDIUM] % 10);
    set_int_field(L, "SMALL", KV_FONTS->slot[SMALL] % 10);
    set_int_field(L, "BIGGER", KV_FONTS->slot[BIGGER] % 10);
    lua_setglobal(L, "FONTS");
    lua_createtable(L, 0, 6);
    // Apart from NONE the values are distinct powers of two, so several can be combined in one
    // number and told apart again: SERVER and INGAME together make 5.
    set_int_field(L, "NONE", 0);
    set_int_field(L, "SERVER", 1);
    set_int_field(L, "URL", 2);
    set_int_field(L, "INGAME", 4);
    set_int_field(L, "USER", 8);
    set_int_field(L, "PLAYER", 16);
    lua_setglobal(L, "MSGTYPE");
    lua_pushstring(L, "APPLE");
    lua_setglobal(L, "PLATFORM");
    lua_pushboolean(L, 0);
    lua_setglobal(L, "REPLAY_VIEWER");
}
