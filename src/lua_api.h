// The script API families beside the core ones of lua_util: each registers
// its own rows as global functions. Called once, from
// register_api_functions.
#pragma once

struct lua_State;

// The room, the players, the options, the language and the camera.
void register_lua_api_room(lua_State *L);
// Script files, replay files and folders, world and shader files.
void register_lua_api_files(lua_State *L);
// Bodies, joints, grips and the match actions beside them.
void register_lua_api_bodies(lua_State *L);
// Environment objects, blood drops, the chat and the replay speed.
void register_lua_api_env(lua_State *L);
// Appearance: palette colours, effects, trails, hair, flames, textures.
void register_lua_api_look(lua_State *L);
// Keyboard modifiers, cursor, sound, graphics options and links.
void register_lua_api_input(lua_State *L);
// Uploads, downloads, web tasks, the account's figures and file lists.
void register_lua_api_online(lua_State *L);
// Script settings files, shop posts, platform queries and miscellany.
void register_lua_api_config(lua_State *L);
