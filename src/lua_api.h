// Script API families kept in files of their own. Each registers its rows
// as global functions; the host calls them with the other families.
#pragma once

struct lua_State;

// Appearance: palette colours, effects, trails, hair, flames, textures.
void register_lua_api_look(lua_State *L);
// Keyboard modifiers, cursor, sound, graphics options and links.
void register_lua_api_input(lua_State *L);
// Uploads, downloads, web tasks, the account's figures and file lists.
void register_lua_api_online(lua_State *L);
// Script settings files, shop posts, platform queries and miscellany.
void register_lua_api_config(lua_State *L);
