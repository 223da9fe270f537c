#include "lua_network.h"

void (*lua_network_complete_callback)() = nullptr;
void (*lua_network_error_callback)() = nullptr;

void lua_network_init() {}
void lua_network_delete() {}
void lua_network_update() {}
void on_lua_network_complete() {}
void on_lua_network_error() {}
