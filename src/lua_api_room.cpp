// Script functions of the room around the match (queue rows and
// spectators), the players' records, the ghost preview cache, options,
// rules, language, window sizes, the matchmaking counters and the camera.

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <lua.hpp>

#include "camera.h"
#include "camera_keyframe.h"
#include "drawstuff.h"
#include "game.h"
#include "kv_console.h"
#include "kv_displays_gui.h"
#include "kv_game_camera.h"
#include "kv_spectator.h"
#include "lua_util.h"
#include "lua_wrapper.h"
#include "matchmake_client.h"
#include "options.h"
#include "player_cache.h"
#include "player_customs.h"
#include "render.h"
#include "rules.h"
#include "sdl.h"
#include "string_util.h"
#include "struct.h"
#include "util.h"

// Rights bits of a rank's achievements word, as the marks table holds them.
struct right_bit {
    const char *key;
    int bit;
};
static const right_bit rights[] = {
    {"admin", 8},    {"op", 16},           {"halfop", 32},      {"marketsquad", 64},
    {"legend", 128}, {"eventsquad", 1024}, {"helpsquad", 2048},
};

// Each field gets the masked bit itself, not 1: a word of 24 gives admin = 8, op = 16 and 0 for
// the rest. Lua counts 0 as true, so a script has to compare these fields with 0 instead of
// testing them directly.
static void set_rights(lua_State *L, int word)
{
    for (const right_bit &r : rights)
        set_int_field(L, r.key, word & r.bit);
}

// ---- Bouts and spectators

static int get_bouts(lua_State *L)
{
    // The count is clamped to 0..NUM_BOUTS before it sizes the table and bounds the loop, so a
    // negative count gives an empty table and a large one never reads past the last row.
    const int n = std::min(std::max(get_gamestate()->num_bouts, 0), NUM_BOUTS);
    lua_createtable(L, n, 0);
    for (int i = 0; i < n; i++) {
        lua_pushstring(L, get_bout(i)->name);
        // Lua lists start at 1 while rows start at 0: the name at key 3 belongs to row 2, and 2 is
        // the number get_bout_info takes.
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

static int get_bout_info(lua_State *L)
{
    // The row is tested against both the current count and NUM_BOUTS, because the count alone is
    // not trusted as a bound in get_bouts either.
    const int row = luaL_checkinteger(L, 1);
    if (row < 0 || row >= get_gamestate()->num_bouts || row >= NUM_BOUTS)
        print_debug(L, "player index out of range");
    const bout_t *b = get_bout(row);
    lua_createtable(L, 0, 16);
    set_str_field(L, "nick", b->name);
    set_int_field(L, "games_played", b->rank.qi);
    set_int_field(L, "rank", b->rank.rank);
    set_int_field(L, "streak", b->rank.streak);
    const player_t *p = get_player(row == 1 ? 1 : 0);
    set_str_field(L, "custombeltname", p->custom.belt_name);
    set_rights(L, b->rank.achievements);
    // As with the rights, the flag fields carry the masked value: a muted player has 512 here, an
    // afk one 2, and 0 means the flag is clear.
    set_int_field(L, "muted", b->rank.flags & 0x200);
    set_int_field(L, "afk", b->rank.flags & 2);
    set_int_field(L, "multiclient", b->rank.flags & 1);
    return 1;
}

// The status word of a spectator slot from its flag bits.
static int spectator_status(const Spectator *s, int slot)
{
    int word = 0;
    // Flag k becomes bit k, so flags 0 and 1 set and the others clear give 3. get_spectator_info
    // then reads bit 0 as multiclient and bit 1 as afk.
    for (int k = 0; k < SPECTATOR_FLAGS; k++)
        if (s->flags[slot][k])
            word |= 1 << k;
    return word;
}

static int get_spectators(lua_State *L)
{
    lua_newtable(L);
    const Spectator *s = get_spectator();
    // The list ends at the first empty name, so the used slots are expected to stand together from
    // slot 0. Without a spectator object the script gets an empty table, not nil.
    for (int i = 0; s && i < NUM_SPECTATORS && s->names[i][0]; i++) {
        char nick[33];
        n_strncpyz(nick, s->names[i], sizeof nick);
        lua_pushstring(L, nick);
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

// Takes the slot counted from 0, one less than the key under which get_spectators lists the same
// nick. An empty slot is reported apart from an index out of range.
static int get_spectator_info(lua_State *L)
{
    const int slot = luaL_checkinteger(L, 1);
    if (slot < 0 || slot >= NUM_SPECTATORS)
        print_debug(L, "player index out of range");
    const Spectator *s = get_spectator();
    if (!s || !s->names[slot][0])
        print_debug(L, "player not a spectator");
    const rank_t &r = s->ranks[slot];
    // Two sources feed the result: muted and the rights come from the rank record, while afk and
    // multiclient come from the slot's own flags. In get_bout_info all of these come from the rank
    // record.
    const int status = spectator_status(s, slot);
    char nick[33];
    n_strncpyz(nick, s->names[slot], sizeof nick);
    lua_createtable(L, 0, 14);
    set_str_field(L, "nick", nick);
    set_rights(L, r.achievements);
    set_int_field(L, "muted", r.flags & 0x200);
    set_int_field(L, "games_played", r.qi);
    set_int_field(L, "rank", r.rank);
    set_int_field(L, "streak", r.streak);
    set_int_field(L, "afk", status & 2);
    set_int_field(L, "multiclient", status & 1);
    return 1;
}

// The entries of a folder, sorted; false when it cannot be read. Kept out
// of the Lua functions: the vector must be gone before anything can raise.
static bool list_folder(const char *path, std::vector<std::string> &out)
{
    DIR *d = opendir(path);
    if (!d)
        return false;
    // Nothing is filtered, so the "." and ".." entries that readdir reports are in the list too,
    // and a script has to skip them itself.
    while (const struct dirent *e = readdir(d))
        out.emplace_back(e->d_name);
    closedir(d);
    // readdir promises no order. The sort compares bytes, so "Zed" comes before "adam".
    std::sort(out.begin(), out.end());
    return true;
}

// Leaves one new table on the stack, with names[0] at key 1; the caller returns it as its result.
static void push_name_list(lua_State *L, const std::vector<std::string> &names)
{
    lua_createtable(L, (int)names.size(), 0);
    for (size_t i = 0; i < names.size(); i++) {
        lua_pushstring(L, names[i].c_str());
        lua_rawseti(L, -2, (int)i + 1);
    }
}

static int get_customs(lua_State *L)
{
    // Only the flag outlives the inner block, which ends the vector's life before the return. An
    // unreadable folder returns no value, which a script sees as nil, whereas an empty table would
    // mean a folder without entries.
    bool ok;
    {
        std::vector<std::string> names;
        ok = list_folder("custom", names);
        if (ok)
            push_name_list(L, names);
    }
    return ok ? 1 : 0;
}

// ---- Player records

static int get_player_info(lua_State *L)
{
    player_t *p = fighter(L, luaL_checkinteger(L, 1), "player index out of range");
    // One byte more than the record's name field, which leaves room for the terminator when a name
    // fills the field completely.
    char name[sizeof p->name + 1];
    n_strncpyz(name, p->name, sizeof name);
    lua_createtable(L, 0, 4);
    set_str_field(L, "name", name);
    set_num_field(L, "injury", p->injury);
    set_num_field(L, "score", p->score);
    set_int_field(L, "num_textures", p->num_textures);
    return 1;
}

// The record is reached by reference through the player that fighter finds, so the values are
// those of the moment of the call and the table does not follow later changes.
static int get_rpg_info(lua_State *L)
{
    const rpg_t &r = fighter(L, luaL_checkinteger(L, 1), "player index out of range")->rpg;
    lua_createtable(L, 0, 6);
    set_int_field(L, "speed", r.speed);
    set_int_field(L, "endurance", r.endurance);
    set_int_field(L, "strength", r.strength);
    set_int_field(L, "x", r.x);
    set_int_field(L, "y", r.y);
    set_int_field(L, "z", r.z);
    return 1;
}

static int get_bet_info(lua_State *L)
{
    // Only the two players 0 and 1 are accepted here, by a test of its own instead of the fighter
    // helper that the neighbouring functions use.
    const int pi = luaL_checkinteger(L, 1);
    if (pi != 0 && pi != 1)
        print_debug(L, "player index out of range");
    const player_t *p = get_player(pi);
    lua_createtable(L, 0, 2);
    set_int_field(L, "kc", p->bet[0]);
    set_int_field(L, "num", p->bet[1]);
    return 1;
}

// {pos = {x, y, z}, quat = {4}, size = {3}, shape} with integer keys.
static void push_ghost_geom(lua_State *L, const ghost_geom_t &g)
{
    lua_createtable(L, 0, 4);
    // The three float lists differ only in key and length, so one loop builds them all. Each row
    // points into g and is used only while g is alive.
    const struct {
        const char *key;
        const float *v;
        int n;
    } lists[] = {{"pos", g.pos, 3}, {"quat", g.quat, 4}, {"size", g.sides, 3}};
    for (const auto &l : lists) {
        lua_createtable(L, l.n, 0);
        for (int k = 0; k < l.n; k++) {
            lua_pushnumber(L, l.v[k]);
            lua_rawseti(L, -2, k + 1);
        }
        // lua_setfield pops the finished list, which brings the geometry's table back to the top
        // for the next key. The table itself stays there for the caller to store.
        lua_setfield(L, -2, l.key);
    }
    set_int_field(L, "shape", g.geom_class);
}

static int get_ghost_cache_api(lua_State *L)
{
    const int frame = luaL_checkinteger(L, 1);
    // The cache holds NUM_GHOST_CACHE frames; get_ghost_cache would clamp.
    if (frame < 0 || frame >= NUM_GHOST_CACHE)
        print_debug(L, "index out of range");
    // The second test is against what has been filled so far: with a last frame of 40, frame 40 is
    // served and 41 is refused even if NUM_GHOST_CACHE is larger. It has to come before the
    // lookup, since an unfilled frame would hold no valid preview.
    if (frame > get_last_ghost_cache_frame())
        print_debug(L, "Ghost cache does not exist");
    const ghost_cache_frame *f = get_ghost_cache(frame);
    // The result mixes both kinds of keys: 1 to 4 hold the players, each with "bodies" and
    // "joints", and "envs" holds the objects. A script reads the x of player 0's first body as
    // t[1].bodies[1].pos[1].
    lua_createtable(L, 4, 1);
    for (int p = 0; p < 4; p++) {
        lua_createtable(L, 0, 2);
        lua_createtable(L, NUM_BODIES, 0);
        for (int b = 0; b < NUM_BODIES; b++) {
            push_ghost_geom(L, f->body[p][b]);
            lua_rawseti(L, -2, b + 1);
        }
        lua_setfield(L, -2, "bodies");
        lua_createtable(L, NUM_JOINTS, 0);
        for (int j = 0; j < NUM_JOINTS; j++) {
            push_ghost_geom(L, f->joint[p][j]);
            lua_rawseti(L, -2, j + 1);
        }
        lua_setfield(L, -2, "joints");
        // Both lists have been popped into the player's table by now, so -2 is the outer table
        // again. A push left over in the loops above would make this store into the wrong table.
        lua_rawseti(L, -2, p + 1);
    }
    lua_createtable(L, MAX_ENV_OBJECTS, 0);
    for (int e = 0; e < MAX_ENV_OBJECTS; e++) {
        push_ghost_geom(L, f->env[e]);
        lua_rawseti(L, -2, e + 1);
    }
    lua_setfield(L, -2, "envs");
    return 1;
}

// ---- Window, rules, options, players, matchmaking and language

static int get_maximum_window_size(lua_State *L)
{
    // The configured size goes in as the starting value, and the script gets two separate results,
    // width first, not a table.
    int w = options[OPT_WIDTH].value;
    int h = options[OPT_HEIGHT].value;
    getMaxSupportedSize(w, h);
    lua_pushinteger(L, w);
    lua_pushinteger(L, h);
    return 2;
}

static int get_gamerule(lua_State *L)
{
    const char *name = luaL_checkstring(L, 1);
    const int form = get_gamestate()->game_type;
    // The form picks the source of the rules: form 0 reads the configured rules, any other form
    // reads those of the running game. The form is also handed to the lookup itself.
    const game_rules_t *rules = form != 0 ? get_gamerules() : get_cfg_game_rules();
    const char *text = get_game_rule(name, form, rules);
    // A rule that is not found becomes the string "none", so the result is always a string and a
    // script must compare with "none", not with nil.
    lua_pushstring(L, text ? text : "none");
    return 1;
}

static int set_gamerule(lua_State *L)
{
    const char *name = luaL_checkstring(L, 1);
    const char *value = luaL_checkstring(L, 2);
    char text[512];
    // api_set takes name and value as one line, so ("a", "5") is passed on as "a 5". snprintf
    // keeps at most 511 characters and cuts the rest from the end of the value.
    snprintf(text, sizeof text, "%s %s", name, value);
    api_set(text, true);
    return 0;
}

static int get_option(lua_State *L)
{
    const char *name = luaL_checkstring(L, 1);
    // A linear search with an exact, case-sensitive match. Entries without a name are skipped
    // before strcmp, which must not be given null. An unknown name returns no value, so a script
    // can tell it from an option that is 0.
    for (int i = 0; i < NUM_OPTIONS; i++)
        if (options[i].name && strcmp(options[i].name, name) == 0) {
            lua_pushinteger(L, options[i].value);
            return 1;
        }
    return 0;
}

static int set_option(lua_State *L)
{
    const char *name = luaL_checkstring(L, 1);
    set_kv_option(name, luaL_checkinteger(L, 2));
    return 0;
}

static int load_player(lua_State *L)
{
    // The slot is checked here, before player_load is given it; both arguments are read first, so
    // a wrong type is reported ahead of a wrong range.
    const int slot = luaL_checkinteger(L, 1);
    const char *nick = luaL_checkstring(L, 2);
    // The players table has MAX_PLAYERS rows.
    if (slot < 0 || slot >= MAX_PLAYERS)
        print_debug(L, "player index out of range");
    player_load(slot, nick);
    return 0;
}

static int get_matchmaker(lua_State *L)
{
    // The counts of the matchmaking service's last MATCHMAKE_COUNT line;
    // all 0 before it said any.
    lua_createtable(L, 0, 1);
    // The counts lie one level down, in a table of their own: a script reads
    // get_matchmaker().info.matching.
    lua_createtable(L, 0, 5);
    set_int_field(L, "matching", matchmake_client_get_matchmake_count());
    set_int_field(L, "ranked", matchmake_client_get_matchmake_rankers());
    set_int_field(L, "grappling", matchmake_client_get_matching_grappling());
    set_int_field(L, "kicking", matchmake_client_get_matching_kicking());
    set_int_field(L, "striking", matchmake_client_get_matching_striking());
    lua_setfield(L, -2, "info");
    return 1;
}

static int get_language(lua_State *L)
{
    // The locale is asked for only when the language option is on. With the option off, or without
    // a locale, the answer is "English", so a script never gets nil.
    const char *locale = options[OPT_LANGUAGE].value ? getCurrentLocale() : nullptr;
    lua_pushstring(L, locale ? locale : "English");
    return 1;
}

static int set_language(lua_State *L)
{
    if (options[OPT_LANGUAGE].value == 0)
        options[OPT_LANGUAGE].value = 1;
    const char *name = luaL_checkstring(L, 1);
    // The second argument may be left out and then counts as 0, the immediate change.
    const int deferred = lua_gettop(L) >= 2 ? luaL_checkinteger(L, 2) : 0;
    // The name becomes a file name under data/language/.
    if (!path_is_safe(name, true))
        return 0;
    // Needs no existing file: for "german" the path is "data/language/german.txt". This branch
    // builds the path itself, while changeLanguage is given the bare name. Both come after the
    // path check, which returns without an error for a refused name.
    if (deferred) {
        char path[256];
        snprintf(path, sizeof path, "data/language/%s.txt", name);
        changeLanguageDeferred(path);
    } else {
        changeLanguage(name);
    }
    return 0;
}

// ---- Camera

static int get_camera_info(lua_State *L)
{
    // Each part is pushed and then stored by lua_setfield, which pops it, so the outer table is on
    // top again before the next part. The result is a snapshot; changing it in a script does not
    // move the camera.
    lua_createtable(L, 0, 4);
    push_vector(L, lookfrom);
    lua_setfield(L, -2, "pos");
    push_vector(L, lookat);
    lua_setfield(L, -2, "lookat");
    float perp[3];
    dsGetCameraVectorPerp(perp);
    push_vector(L, perp);
    lua_setfield(L, -2, "perp");
    lua_createtable(L, 0, 2);
    set_num_field(L, "hyp", camera_hyp);
    set_num_field(L, "angle", camera_angle[0]);
    lua_setfield(L, -2, "other");
    return 1;
}

static void read_point(lua_State *L, float *p)
{
    // lua_tonumber does not raise: an argument that is not a number, nor a string that converts to
    // one, counts as 0, so ("a", 2, 3) gives the point (0, 2, 3).
    for (int k = 0; k < 3; k++)
        p[k] = (float)lua_tonumber(L, k + 1);
}

// The camera's eye or target from arguments 1 to 3.
template <void (*set)(const float *)> static int set_camera_point(lua_State *L)
{
    // The setter is a template argument, so each instance is a plain function with the signature
    // Lua needs, and the two camera functions share this body.
    float p[3];
    read_point(L, p);
    set(p);
    return 0;
}

static int set_camera_range(lua_State *L)
{
    const int n = lua_gettop(L);
    const float min = (float)luaL_checknumber(L, 1);
    const float max = (float)luaL_checknumber(L, 2);
    // The extra speed is used only with exactly three arguments; with more it stays 0.
    const float speed = n == 3 ? (float)luaL_checknumber(L, 3) : 0.0f;
    // One call makes one step, not the whole way: 1/100 of the gap plus the speed. With min 10, a
    // value of 5 and speed 0 the result is 5.05, so a script calls this repeatedly to ease the
    // camera into the range. Inside the range nothing changes.
    if (min > camera_hyp)
        camera_hyp = camera_hyp + (min - camera_hyp) / 100 + speed;
    else if (camera_hyp > max)
        camera_hyp = camera_hyp - ((camera_hyp - max) / 100 + speed);
    return 0;
}

static int set_camera_angle(lua_State *L)
{
    float angle = (float)luaL_checknumber(L, 1);
    // A value outside 0..360 goes to the opposite end and its excess is dropped: -5 gives 360 and
    // 370 gives 0, not 355 and 10. Both ends are themselves accepted.
    if (angle < 0)
        angle = 360;
    else if (angle > 360)
        angle = 0;
    camera_angle[0] = angle;
    return 0;
}

static int set_camera_mode(lua_State *L)
{
    const int mode = int_of(lua_tonumber(L, 1));
    // Modes outside 0..4 count as 0, so set_camera_mode(7) returns to the default camera.
    const int m = mode >= 0 && mode <= 4 ? mode : 0;
    if (m != 0) {
        // Modes 1 to 4 are only stored. The work below is done just on the way back to 0 from
        // another mode, so a repeated call with 0 leaves the camera alone.
        camera_mode = m;
    } else if (camera_mode != 0) {
        recalc_default_cam();
        camera_mode = 0;
        if (camera_cache_mode == 3)
            camera_cache_mode = 0;
        if (render)
            dsSetFov(50);
        // Placed last, so that it runs with the recalculated default camera and with camera_mode
        // already back at 0. The field of view above is touched only while rendering is on.
        set_camera(get_worldstate(), 0.97f);
    }
    return 0;
}

static int get_camera_keyframes(lua_State *L)
{
    lua_newtable(L);
    for (int i = 0; i < NUM_CAMERA_KEYFRAMES; i++) {
        const camera_keyframe_t &k = camera_keyframes[i];
        if (!k.in_use)
            continue;
        lua_createtable(L, 0, 3);
        set_int_field(L, "frame", k.frame);
        push_vector(L, k.target);
        lua_setfield(L, -2, "lookat");
        push_vector(L, k.eye);
        lua_setfield(L, -2, "pos");
        // The key is the slot plus 1, so unused slots leave holes: slots 0 and 2 in use give keys
        // 1 and 3. ipairs would stop after key 1; pairs finds both.
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

static int disable_player_select(lua_State *L)
{
    // The argument count is enforced by the table row, but the type is not: lua_tonumber turns a
    // value that is no number into 0.
    disable_player_pick = int_of(lua_tonumber(L, 1));
    return 0;
}

static int set_gameover_timelimit(lua_State *L)
{
    // Written straight into the live world state, so it applies to the current world and replaces
    // the limit held there.
    get_worldstate()->gameover_timelimit = int_of(lua_tonumber(L, 1));
    return 0;
}

// clang-format off
const ApiRow api_room_functions[] = {
    {"get_bouts", get_bouts},
    {"get_bout_info", get_bout_info, at_least(1), "Usage: get_bout_info(integer bout_index)"},
    {"get_spectators", get_spectators},
    {"get_spectator_info", get_spectator_info, at_least(1), "Usage: get_spectator_info(integer spec_index)"},
    {"get_customs", get_customs},
    {"get_player_info", get_player_info, at_least(1), "Usage: get_player_info(integer player_index)"},
    {"get_rpg_info", get_rpg_info, at_least(1), "Usage: get_rpg_info(integer player)"},
    {"get_bet_info", get_bet_info, at_least(1), "Usage: get_bet_info(integer player)"},
    {"get_ghost_cache", get_ghost_cache_api, at_least(1), "Usage: get_ghost_cache(int_frame)"},
    {"get_maximum_window_size", get_maximum_window_size, exactly(0), "Usage: x, y = get_maximum_window_size()"},
    {"get_gamerule", get_gamerule, at_least(1), "Usage: value = get_gamerule(string gamerule_name)"},
    {"set_gamerule", set_gamerule, at_least(2), "Usage: set_gamerule(string gamerule_name, string value)"},
    {"get_option", get_option, at_least(1), "Usage: value = get_option(string option_name)"},
    {"set_option", set_option, at_least(2), "Usage: set_option(string option_name, integer value)"},
    {"load_player", load_player, at_least(2), "Usage: load_player(integer player, string nick)"},
    {"get_matchmaker", get_matchmaker},
    {"get_language", get_language},
    {"set_language", set_language, at_least(1), "Usage: set_language(string language_name[, int deferred])"},
    {"get_camera_info", get_camera_info},
    {"set_camera_pos", set_camera_point<dsSetLookFrom>, at_least(3), "Usage: set_camera_pos(number pos_x, number pos_y, number pos_z)", WORLD_VALUE_LIMIT},
    {"set_camera_lookat", set_camera_point<dsSetLookAt>, at_least(3), "Usage: set_camera_lookat(number pos_x, number pos_y, number pos_z)", WORLD_VALUE_LIMIT},
    {"set_camera_range", set_camera_range, at_least(2), "Usage: set_camera_range(number min, number max, number optional_additional_speed)", WORLD_VALUE_LIMIT},
    {"set_camera_angle", set_camera_angle, exactly(1), "Usage: set_camera_angle(number angle)", WORLD_VALUE_LIMIT},
    {"set_camera_mode", set_camera_mode, at_least(1), "Usage: set_camera_mode(integer mode)"},
    {"get_camera_keyframes", get_camera_keyframes},
    {"disable_player_select", disable_player_select, exactly(1), "Usage: disable_player_select(integer player_index)"},
    {"enable_camera_movement", api_store<&disable_camera_input, 0>},
    {"disable_camera_movement", api_store<&disable_camera_input, 1>},
    {"enable_mouse_camera_movement", api_store<&disable_mouse_camera_input, 0>},
    {"disable_mouse_camera_movement", api_store<&disable_mouse_camera_input, 1>},
    {"set_gameover_timelimit", set_gameover_timelimit, at_least(1), "Usage: set_gameover_timelimit(number gameover_timelimit)"},
    {nullptr, nullptr},
};
// clang-format on
