// The script API: the one table of native functions that the scripting
// host registers as globals, the global tables it sets beside them, and
// the draw effect that the drawing functions hand to the renderer.
#pragma once

struct lua_State;
struct luaL_Reg;
struct RENDEREFFECTS;

// Registers every row of every API family as a global function.
void register_api_functions(lua_State *L);
// JOINTS, JOINT_STATE, BODYPARTS, FONTS, MSGTYPE, PLATFORM, REPLAY_VIEWER.
void export_api_globals(lua_State *L);
void export_joint_names(lua_State *L);
void export_joint_state_names(lua_State *L);
void export_body_names(lua_State *L);

// Registers rows (ended by a null row) as global functions.
void register_api_rows(lua_State *L, const luaL_Reg *rows);

// ---- Argument and result helpers shared by the families. Each may raise
// a Lua error: no object with a destructor may be live in the caller.

struct player_t;
// The fighter of the running match at index, or message through
// print_debug.
player_t *fighter(lua_State *L, int index, const char *message);
// Fields of the table on top of the stack.
void set_int_field(lua_State *L, const char *key, long value);
void set_num_field(lua_State *L, const char *key, double value);
// A new table {x, y, z}.
void push_vector(lua_State *L, const float *v);

// The rows of each family, each ended by a null row.
extern const luaL_Reg api_world_functions[];
extern const luaL_Reg api_game_functions[];
extern const luaL_Reg api_draw_functions[];
extern const luaL_Reg api_filebrowser_functions[];

// The draw effect set by set_draw_effect; null for none.
extern RENDEREFFECTS *lua_effect;
void free_lua_effect();

// While "highdpi" is on: script pixels to window pixels, and the font of
// twice the size for ids below 10.
void lua_dpi(float *value);
int lua_font(int font);
