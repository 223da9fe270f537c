// The configuration family: the scripts' own settings files, the game's
// settings, shop and marketplace posts and the web tasks' results, the
// platform queries and a few odd ones (right-to-left text, the game
// server's reset, the world export).

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <SDL.h>
#include <lua.hpp>

#include "config.h"
#include "kv_chat.h"
#include "kv_console.h"
#include "kv_displays_gui.h"
#include "kv_network.h"
#include "kv_usagestats.h"
#include "lua_network.h"
#include "lua_util.h"
#include "lua_wrapper.h"
#include "network.h"
#include "purchase.h"
#include "sdl.h"
#include "unicode.h"
#include "util.h"

// Every function may raise a Lua error (a long jump): none keeps an object
// with a destructor alive where it can raise.

namespace
{

// Raised by the functions that need an open settings file when the wrapper holds none.
const char *NO_CONFIG = "No config file opened or values set";

// ---- Settings files

bool ends_with_cfg(const char *path)
{
    const size_t n = strlen(path);
    // Keeps the unsigned n - 4 below from wrapping round on a shorter path.
    if (n < 4)
        return false;
    char tail[5];
    // Copies the last four characters in lower case: for "Foo.CFG" n is 7, characters 3 to 6 are
    // taken, and the tail is ".cfg". The cast is needed because tolower is undefined for negative
    // char values.
    for (int i = 0; i < 4; i++)
        tail[i] = (char)tolower((unsigned char)path[n - 4 + i]);
    tail[4] = 0;
    return strcmp(tail, ".cfg") == 0;
}

// Answers -1 for a refused path, -2 for a name that does not end in .cfg, and otherwise what
// Config::open returned. The path is judged first, so "../a.txt" gives -1.
int open_config(lua_State *L)
{
    const char *name = luaL_checkstring(L, 1);
    // The shared path check as well: the file stays below data/script/.
    if (strstr(name, "..") || !path_is_safe(name, false)) {
        lua_pushinteger(L, -1);
        return 1;
    }
    if (!ends_with_cfg(name)) {
        lua_pushinteger(L, -2);
        return 1;
    }
    char path[256];
    snprintf(path, sizeof path, "data/script/%s", name);
    // A bare pointer until set_config takes it: nothing between the two may raise a Lua error, or
    // the object would be lost.
    Config *c = new Config();
    // The wrapper gets the new Config whatever open returns, so after a failed open the other
    // functions work on this one and not on the file before it.
    const int result = c->open(path);
    // The old file goes unsaved.
    get_lua_wrapper()->set_config(c);
    lua_pushinteger(L, result);
    return 1;
}

int get_config_string(lua_State *L)
{
    const char *key = luaL_checkstring(L, 1);
    // The optional second argument is only checked to be an integer; its value is not used and the
    // result is a string either way. For the key "Belt" even the check is left out.
    if (lua_gettop(L) >= 2 && strcmp(key, "Belt") != 0)
        luaL_checkinteger(L, 2);
    Config *c = get_lua_wrapper()->get_config();
    if (!c)
        print_debug(L, NO_CONFIG);
    char value[CONFIG_FIELD];
    // A missing key is an error for the script, not a nil result.
    if (c->getKey(key, value, sizeof value) != 0)
        print_debug(L, "Key name does not exist");
    lua_pushstring(L, value);
    return 1;
}

// The whole text must be a number: "1.5" passes, while "1.5x" stops early and "" reads nothing, so
// both fail.
bool whole_decimal(const char *s)
{
    char *end;
    strtod(s, &end);
    return end != s && *end == 0;
}

// Base 10 only: "12" passes, "1.5" stops at the point and "0x10" at the x. The size is not judged,
// as strtol also reads through digits that overflow.
bool whole_integer(const char *s)
{
    char *end;
    strtol(s, &end, 10);
    return end != s && *end == 0;
}

// A key or value the settings file can hold: one line, and no double
// quote that would end the value early when the file is read back.
bool storable(const char *s, bool key)
{
    // Blanks and tabs are refused in keys only: "my key" fails as a key but passes as a value.
    for (const char *p = s; *p; p++)
        if (*p == '"' || *p == '\n' || *p == '\r' || (key && (*p == ' ' || *p == '\t')))
            return false;
    // A value may be empty, a key may not.
    return !key || *s;
}

int set_config_string(lua_State *L)
{
    const char *key = luaL_checkstring(L, 1);
    const char *value = luaL_checkstring(L, 2);
    if (lua_gettop(L) >= 3 && strcmp(key, "Belt") != 0) {
        // With 2990 the value must read as a decimal, with 3499 as an integer. A mismatch, such as
        // 3499 with "1.5", returns without storing and without an error; other type numbers are
        // let through.
        const int type = (int)luaL_checkinteger(L, 3);
        if ((type == 2990 && !whole_decimal(value)) || (type == 3499 && !whole_integer(value)))
            return 0;
    }
    Config *c = get_lua_wrapper()->get_config();
    // A value with no file to go to is reported, not silently lost.
    if (!c)
        print_debug(L, NO_CONFIG);
    // Checked before setKey, so a refused key or value leaves the settings unchanged.
    if (!storable(key, true) || !storable(value, false))
        print_debug(L, "Key or value cannot be stored");
    c->setKey(key, value);
    return 0;
}

// set_config_string does not save by itself. A script has to call this before its next
// open_config, which replaces the Config without saving it.
int save_config(lua_State *L)
{
    Config *c = get_lua_wrapper()->get_config();
    if (!c)
        print_debug(L, NO_CONFIG);
    c->save();
    return 0;
}

// Concerns the game's own settings, not the Config a script has opened, so it needs no open file.
int save_custom_config(lua_State *)
{
    save_user_configuration("custom.cfg");
    return 0;
}

// ---- Shop, marketplace and web-task results

int buy(lua_State *L, const char *event, bool (*start)())
{
    // Read first, so that a call without a string raises its error before the event or the data is
    // set.
    const char *data = luaL_checkstring(L, 1);
    set_usage_event(event);
    // start takes no arguments, so the data must be in place before it is called.
    lua_network_set_buy_data(data);
    lua_pushboolean(L, start());
    return 1;
}

int buy_kc(lua_State *L)
{
    return buy(L, "storepurchasecredits", lua_network_buy_kc);
}

int buy_st(lua_State *L)
{
    return buy(L, "storepurchasetokens", lua_network_buy_st);
}

int market_call(lua_State *L)
{
    const int type = (int)luaL_checkinteger(L, 1);
    const char *data = luaL_checkstring(L, 2);
    // Type 3 gives "marketaction3". The 12 letters, at most 11 characters of an int and the end
    // mark take 24 bytes, so the name is never cut.
    char event[32];
    snprintf(event, sizeof event, "marketaction%i", type);
    set_usage_event(event);
    lua_network_set_buy_data(data);
    lua_pushboolean(L, lua_network_market_action(type));
    return 1;
}

int get_purchase_done(lua_State *L)
{
    // A number, not a boolean: in Lua 0 counts as true, so scripts have to compare the result with
    // 1.
    lua_pushinteger(L, purchase_is_done() ? 1 : 0);
    return 1;
}

// Held here for the two functions below and used by nothing else. It starts at 0 and, not being
// part of any Lua state, outlives the script that set it.
int payment_mode = 0;

int get_payment_mode(lua_State *L)
{
    lua_pushinteger(L, payment_mode);
    return 1;
}

int set_payment_mode(lua_State *L)
{
    payment_mode = int_of(luaL_checknumber(L, 1));
    return 0;
}

int get_network_task(lua_State *L)
{
    lua_pushinteger(L, lua_network_get_task());
    return 1;
}

int get_network_response(lua_State *L)
{
    const char *s = lua_network_get_received_data();
    // Lua would push nil for a null pointer; the empty string keeps the result a string. Lua makes
    // its own copy of the text.
    lua_pushstring(L, s ? s : "");
    return 1;
}

int get_network_error(lua_State *L)
{
    const char *s = lua_network_get_error_string();
    lua_pushstring(L, s ? s : "");
    return 1;
}

// ---- Platform and miscellany

int push_false(lua_State *L)
{
    lua_pushboolean(L, 0);
    return 1;
}

int get_tutorial_level(lua_State *L)
{
    lua_pushinteger(L, -1);
    return 1;
}

int set_tutorial_level(lua_State *L)
{
    luaL_checkinteger(L, 1);
    return 0;
}

// Reports in the chat instead of raising an error. Its own result count is ignored: the two
// callers push -1 and return 1 themselves. The prefix takes 20 of the 300 bytes, so a name is cut
// after 279.
int stat_error(lua_State *L)
{
    const char *name = luaL_checkstring(L, 1);
    char text[300];
    snprintf(text, sizeof text, "Error getting stat: %s", name);
    push_chat_message(text, 4);
    return 0;
}

int get_stat_i(lua_State *L)
{
    stat_error(L);
    lua_pushinteger(L, -1);
    return 1;
}

int get_stat_f(lua_State *L)
{
    stat_error(L);
    lua_pushnumber(L, -1);
    return 1;
}

int get_dpiawareness(lua_State *L)
{
    double scaling = 1.0;
    // Without a window the first display is asked; SDL also answers with a negative index on
    // failure, which is turned into 0 below.
    int display = gameWindow ? SDL_GetWindowDisplayIndex(gameWindow) : 0;
    if (display < 0)
        display = 0;
    SDL_DisplayMode first, desktop;
    // The ratio of the display's first listed mode to the desktop's width: 3840 over 1920 gives 2.
    // If video is not running, a query fails or the desktop has no width, scaling stays 1, which
    // also avoids a division by zero.
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDisplayMode(display, 0, &first) == 0 &&
        SDL_GetDesktopDisplayMode(display, &desktop) == 0 && desktop.w > 0)
        scaling = (double)first.w / desktop.w;
    lua_createtable(L, 0, 2);
    set_int_field(L, "ISDPIAWARE", 1);
    set_num_field(L, "DPISCALING", scaling);
    return 1;
}

int convert_rtl(lua_State *L)
{
    lua_pushstring(L, convertRTL(luaL_checkstring(L, 1)));
    return 1;
}

int localize_rtl(lua_State *L)
{
    size_t len;
    const char *text = luaL_checklstring(L, 1, &len);
    unsigned short first[2] = {0, 0};
    // Only the first character is needed, and in UTF-8 that takes at most 4 bytes. first starts as
    // zeros, so it holds a defined value even if nothing is decoded.
    utf82unicode(first, text, (int)(len < 4 ? len : 4), 2);
    // The first character decides for the whole text: one that starts with a Latin letter comes
    // back unchanged, even if right-to-left letters follow.
    if (isRightToLeft(first[0]))
        lua_pushstring(L, localizeRTL(text));
    else
        lua_pushvalue(L, 1);
    return 1;
}

int reset_server(lua_State *)
{
    // A failed send, also with no connection, is a lost connection.
    if (!network || network->send_buf("reset\n") < 0)
        net_error();
    return 0;
}

} // namespace

// clang-format off
const ApiRow api_config_functions[] = {
    {"open_config", open_config, at_least(1), "Usage: open_config(string filepath)"},
    {"get_config_string", get_config_string, at_least(1), "Usage: get_config_string(string key_name)"},
    {"set_config_string", set_config_string, at_least(2), "Usage: set_config_string(string key_name, string value)"},
    {"save_config", save_config},
    {"save_custom_config", save_custom_config},
    {"buy_kc", buy_kc, at_least(1), "Usage: buy_kc(string param)"},
    {"buy_st", buy_st, at_least(1), "Usage: buy_st(string param)"},
    {"market_call", market_call, at_least(2), "Usage: market_call(integer call_type, string data)"},
    {"get_purchase_done", get_purchase_done},
    {"get_payment_mode", get_payment_mode},
    {"set_payment_mode", set_payment_mode, at_least(1), "Usage: set_payment_mode(int mode)"},
    {"get_network_task", get_network_task},
    {"get_network_response", get_network_response},
    {"get_network_error", get_network_error},
    {"is_steam", push_false},
    {"is_steam_logon", push_false},
    {"get_tutorial_level", get_tutorial_level},
    {"set_tutorial_level", set_tutorial_level, at_least(1), "Usage: set_tutorial_level(int level)"},
    {"get_stat_i", get_stat_i, at_least(1), "Usage: get_stat_i(string namne"},
    {"get_stat_f", get_stat_f, at_least(1), "Usage: get_stat_f(string name)"},
    {"get_dpiawareness", get_dpiawareness},
    {"convert_rtl", convert_rtl, at_least(1), "Usage: convert_rtl(string text)"},
    {"localize_rtl", localize_rtl, at_least(1), "Usage: localize_rtl(string text)"},
    {"hide_chat_button", api_run<hide_chat_tab>},
    {"reset_server", reset_server},
    {"export_mod", api_native<api_export_world>, at_least(1), "Usage: export_mod(string name)"},
    {nullptr, nullptr},
};
// clang-format on
