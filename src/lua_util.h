// The script API: the one table of native functions that the scripting
// host registers as globals, the global tables it sets beside them, and
// the draw effect that the drawing functions hand to the renderer.
#pragma once

#include <array>
#include <cstddef>
#include <tuple>
#include <utility>

#include <lua.hpp>

#include "load_mod.h"

struct RENDEREFFECTS;

// Registers every row of every API family as a global function.
void register_api_functions(lua_State *L);
// JOINTS, JOINT_STATE, BODYPARTS, FONTS, MSGTYPE, PLATFORM, REPLAY_VIEWER.
void export_api_globals(lua_State *L);
void export_joint_names(lua_State *L);
void export_joint_state_names(lua_State *L);
void export_body_names(lua_State *L);

// Which argument counts a script function takes: bit n for n arguments,
// the top bit for every count from 31 on.
using ArgCounts = unsigned;
constexpr ArgCounts at_least(int n)
{
    return ~0u << n;
}
constexpr ArgCounts exactly(int n)
{
    return 1u << n;
}
constexpr ArgCounts between(int lo, int hi)
{
    return at_least(lo) & ~at_least(hi + 1);
}
template <class... N> constexpr ArgCounts one_of(N... n)
{
    return ((1u << n) | ...);
}

// The largest size either way of a number a script hands to the program:
// every number read as an integer fits an int. The functions that hand
// numbers to the physics engine take the world's own bounds (load_mod.h).
constexpr double API_NUMBER_LIMIT = 2147483647.0;

// A row of the script API: the global name and its function. With a
// usage line the call's argument count is checked before the function
// runs; a count outside counts is a misuse, told with the usage line
// through print_debug. Without one the function checks for itself.
// Every number argument is checked first: one that is not finite or
// lies beyond bound is refused (api_check_numbers). A row with a bound of
// its own takes numbers only, and a string read as a number is checked too.
struct ApiRow {
    const char *name;
    lua_CFunction func;
    ArgCounts counts = 0;
    const char *usage = nullptr;
    double bound = API_NUMBER_LIMIT;
};

// The check of a number v that argument arg of the script function name
// hands to the program: finite and within bound (value_in_bounds), or
// refused with a script error through print_debug that names the function
// and the argument. what names a field of a table argument (null for the
// argument itself).
void api_check_number(lua_State *L, const char *name, int arg, double v, double bound,
                      const char *what = nullptr);
// Every number argument of the call under that rule, and with strings set
// every string that reads as a number.
void api_check_numbers(lua_State *L, const char *name, double bound, bool strings);

// The check of a row with a usage line, for a function that checks later
// than at its start.
void api_check(lua_State *L, ArgCounts counts, const char *usage);

// Registers rows (ended by a null row) as global functions.
void register_api_rows(lua_State *L, const ApiRow *rows);
// The global name as fn with row as its one upvalue (a light userdata).
void register_api_closure(lua_State *L, const char *name, lua_CFunction fn, const void *row);
// The drawing calls read by the drawing family's argument reader.
void register_draw_calls(lua_State *L);

// ---- Rows that call the program without a function of their own.

// F(), no results.
template <void (*F)()> int api_run(lua_State *)
{
    F();
    return 0;
}

// *var = value, no results.
template <auto *var, int value> int api_store(lua_State *)
{
    *var = value;
    return 0;
}

// F's result as an integer.
template <auto F> int api_push_int(lua_State *L)
{
    lua_pushinteger(L, F());
    return 1;
}

// The argument of type T at index i, checked: an integer or a string.
template <class T> T api_arg(lua_State *L, int i);
template <> inline int api_arg<int>(lua_State *L, int i)
{
    // A string that reads as a number is not checked by the row: its
    // number must fit an int too.
    if (!value_in_bounds(luaL_checknumber(L, i), API_NUMBER_LIMIT))
        luaL_argerror(L, i, "number out of range");
    return (int)luaL_checkinteger(L, i);
}
template <> inline const char *api_arg<const char *>(lua_State *L, int i)
{
    return luaL_checkstring(L, i);
}

// The numbers at arguments first to first + n - 1 as T, checked in order.
template <class T> void api_numbers(lua_State *L, int first, T *out, int n)
{
    for (int k = 0; k < n; k++)
        out[k] = (T)luaL_checknumber(L, first + k);
}

// Integer arguments 1 to N, all read (the first bad one reported) before
// the caller checks any of them.
template <int N> std::array<int, N> api_ints(lua_State *L)
{
    std::array<int, N> v;
    for (int k = 0; k < N; k++)
        v[k] = api_arg<int>(L, k + 1);
    return v;
}

template <class R, class... A, size_t... I>
void api_call_with(R (*f)(A...), lua_State *L, std::index_sequence<I...>)
{
    // A braced list is read in order: the first bad argument is the one
    // reported.
    std::tuple<A...> args{api_arg<A>(L, (int)I + 1)...};
    std::apply(f, args);
}

template <class R, class... A> void api_call_native(R (*f)(A...), lua_State *L)
{
    api_call_with(f, L, std::index_sequence_for<A...>{});
}

// F called with the script's arguments 1, 2, ... read by F's parameter
// types (int, const char *); no results (F's own result is dropped).
template <auto F> int api_native(lua_State *L)
{
    api_call_native(F, L);
    return 0;
}

// ---- Argument and result helpers shared by the families. Each may raise
// a Lua error: no object with a destructor may be live in the caller.

struct player_t;
// The fighter of the running match at index, or message through
// print_debug.
player_t *fighter(lua_State *L, int index, const char *message);
// Fields of the table on top of the stack.
inline void set_int_field(lua_State *L, const char *key, long value)
{
    lua_pushinteger(L, value);
    lua_setfield(L, -2, key);
}
inline void set_num_field(lua_State *L, const char *key, double value)
{
    lua_pushnumber(L, value);
    lua_setfield(L, -2, key);
}
inline void set_str_field(lua_State *L, const char *key, const char *value)
{
    lua_pushstring(L, value);
    lua_setfield(L, -2, key);
}
// A new table {x, y, z}.
void push_vector(lua_State *L, const float *v);

// The rows of each family, each ended by a null row: the world, rules and
// match queries, the game flow, the drawing calls (beside the ones the
// drawing reader serves), the open-file dialog; the room, the players, the
// options and the camera; script and replay files; bodies, joints and
// grips; environment objects, blood, the chat and the replay speed; the
// fighters' look; input, sound and graphics options; uploads, downloads
// and web tasks; script settings files, shop posts and the platform.
extern const ApiRow api_world_functions[];
extern const ApiRow api_game_functions[];
extern const ApiRow api_draw_functions[];
extern const ApiRow api_filebrowser_functions[];
extern const ApiRow api_room_functions[];
extern const ApiRow api_file_functions[];
extern const ApiRow api_body_functions[];
extern const ApiRow api_env_functions[];
extern const ApiRow api_look_functions[];
extern const ApiRow api_input_functions[];
extern const ApiRow api_online_functions[];
extern const ApiRow api_config_functions[];

// The draw effect set by set_draw_effect; null for none.
extern RENDEREFFECTS *lua_effect;
void free_lua_effect();

// While "highdpi" is on: script pixels to window pixels, and the font of
// twice the size for ids below 10.
void lua_dpi(float *value);
int lua_font(int font);
