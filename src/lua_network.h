// The scripts' web tasks.
#pragma once

extern void (*lua_network_complete_callback)();
extern void (*lua_network_error_callback)();

void lua_network_init();
void lua_network_delete();
void lua_network_update();
void on_lua_network_complete();
void on_lua_network_error();
