// The input, sound, graphics-option and link family.
#include "lua_api.h"

#include <cstring>
#include <string>

#include <SDL.h>
#include <lua.hpp>

#include "config.h"
#include "events.h"
#include "kv_draw.h"
#include "lua_wrapper.h"
#include "options.h"
#include "platform.h"
#include "kv_shaderloader.h"
#include "render.h"
#include "sdl_sound.h"

// Every function may raise a Lua error (a long jump): none keeps an object
// with a destructor alive.

namespace
{

void need_args(lua_State *L, int count, const char *usage)
{
    if (lua_gettop(L) < count)
        print_debug(L, usage);
}

void no_args(lua_State *L, const char *usage)
{
    if (lua_gettop(L) != 0)
        print_debug(L, usage);
}

// ---- Keyboard and mouse

int push_mods(lua_State *L, int mask)
{
    lua_pushinteger(L, SDL_GetModState() & mask);
    return 1;
}

int get_shift_key_state(lua_State *L)
{
    return push_mods(L, KMOD_LSHIFT | KMOD_RSHIFT);
}
int get_right_alt_key_state(lua_State *L)
{
    return push_mods(L, KMOD_RALT);
}
int get_keyboard_shift(lua_State *L)
{
    return push_mods(L, KMOD_LSHIFT | KMOD_RSHIFT);
}
int get_keyboard_ctrl(lua_State *L)
{
    return push_mods(L, KMOD_LCTRL | KMOD_RCTRL);
}
int get_keyboard_alt(lua_State *L)
{
    return push_mods(L, KMOD_LALT | KMOD_RALT);
}
int get_keyboard_gui(lua_State *L)
{
    return push_mods(L, KMOD_LGUI | KMOD_RGUI);
}
int get_keyboard_numlock(lua_State *L)
{
    return push_mods(L, KMOD_NUM);
}
int get_keyboard_capslock(lua_State *L)
{
    return push_mods(L, KMOD_CAPS);
}
int get_keyboard_scrolllock(lua_State *L)
{
    return push_mods(L, KMOD_SCROLL);
}

// These three report one result that holds no value: nil.
int enable_menu_keyboard(lua_State *L)
{
    if (DIRodAvoruvo *host = get_lua_wrapper())
        host->set_keyboard_on(true);
    lua_pushnil(L);
    return 1;
}

int disable_menu_keyboard(lua_State *L)
{
    if (DIRodAvoruvo *host = get_lua_wrapper())
        host->set_keyboard_on(false);
    lua_pushnil(L);
    return 1;
}

int set_mouse_cursor(lua_State *L)
{
    need_args(L, 1, "Usage: set_mouse_cursor(integer cursor[, bool instant])");
    int c = (int)luaL_checkinteger(L, 1);
    c = c < 0 ? 0 : c > 2 ? 2 : c;
    if (lua_gettop(L) >= 2)
        dsSetCursor(c);
    else
        set_lua_cursor_override(c);
    lua_pushnil(L);
    return 1;
}

// ---- Sound

int disable_sound(lua_State *L)
{
    no_args(L, "Usage: disable_sound()");
    dsDisableSound();
    return 0;
}

int enable_sound(lua_State *L)
{
    no_args(L, "Usage: enable_sound()");
    dsEnableSound();
    return 0;
}

int set_volume(lua_State *L)
{
    need_args(L, 1, "Usage: set_volume(integer volume)");
    dsSetVolume((int)luaL_checkinteger(L, 1));
    return 0;
}

int get_volume(lua_State *L)
{
    no_args(L, "Usage: volume = get_volume()");
    lua_pushinteger(L, dsGetVolume());
    return 1;
}

// Sound and category ids index fixed tables: checked like every index.
int sound_index(lua_State *L, int idx)
{
    const int i = (int)luaL_checknumber(L, idx);
    if (i < 0 || i >= NUM_SOUNDS)
        print_debug(L, "sound index out of range");
    return i;
}

int category_index(lua_State *L, int idx)
{
    const int i = (int)luaL_checkinteger(L, idx);
    if (i < 0 || i >= NUM_SOUND_CATS)
        print_debug(L, "category index out of range");
    return i;
}

int play_sound(lua_State *L)
{
    need_args(L, 1, "Usage: play_sound(integer index[, number volume])");
    const int sound = sound_index(L, 1);
    // The shared set, channel 7, restarting it, not recorded.
    if (lua_gettop(L) >= 2)
        dsPlayVolumeOverride(4, 7, sound, 1, (float)luaL_checknumber(L, 2), 0);
    else
        dsPlay(4, 7, sound, 1, 0);
    return 0;
}

int set_sound_category(lua_State *L)
{
    need_args(L, 3, "Usage:  set_sound_category(integer id, integer enable, integer default)");
    const int id = category_index(L, 1);
    const int enable = (int)luaL_checkinteger(L, 2);
    const int keep = (int)luaL_checkinteger(L, 3);
    sound_cats[id].enabled = enable != 0;
    sound_cats[id].keep_default = keep != 0;
    return 0;
}

int get_sound_category(lua_State *L)
{
    if (lua_gettop(L) != 1)
        print_debug(L, "Usage: enable, default = get_sound_category(integer id)");
    const int id = category_index(L, 1);
    lua_pushinteger(L, sound_cats[id].enabled);
    lua_pushinteger(L, sound_cats[id].keep_default);
    return 2;
}

// ---- Graphics options

int push_dof(lua_State *L)
{
    lua_createtable(L, 0, 3);
    lua_pushinteger(L, dof_supported() ? 1 : 0);
    lua_setfield(L, -2, "supported");
    lua_pushnumber(L, get_dof_focalLength());
    lua_setfield(L, -2, "Focal_Length");
    lua_pushnumber(L, get_dof_fStop());
    lua_setfield(L, -2, "fStop");
    return 1;
}

int enable_depth_of_field(lua_State *L)
{
    if (dof_supported())
        options[OPT_DEPTHOFFIELD].value = 1;
    const int n = lua_gettop(L);
    if (n > 2)
        print_debug(L, "Usage: enable_depth_of_field(number FocalLength, number fStop)");
    if (n == 2)
        set_dof_focus((float)luaL_checknumber(L, 1), (float)luaL_checknumber(L, 2));
    return push_dof(L);
}

int disable_depth_of_field(lua_State *L)
{
    options[OPT_DEPTHOFFIELD].value = 0;
    return push_dof(L);
}

int enable_blur(lua_State *L)
{
    options[OPT_BLUR].value = options[OPT_SHADERS].value ? 1 : 0;
    lua_pushinteger(L, options[OPT_BLUR].value);
    return 1;
}

int disable_blur(lua_State *)
{
    options[OPT_BLUR].value = 0;
    return 0;
}

int reload_graphics(lua_State *)
{
    set_highdpi_mode(true);
    return 0;
}

int set_graphics_option(lua_State *L)
{
    static const char *const keys[] = {
        "shaders",    "fluid",        "reflection", "softshadow", "ambientocclusion", "bumpmapping",
        "raytracing", "bodytextures", "highdpi",    "borderless", "itemeffects"};
    need_args(L, 2, "Usage: set_graphics_option(integer option, string value)");
    const int id = (int)luaL_checkinteger(L, 1);
    const char *value = luaL_checkstring(L, 2);
    if (id < 0 || id >= (int)(sizeof keys / sizeof keys[0]))
        print_debug(L, "option index out of range");
    for (int row = 0; row < NUM_SETUPS && setups[row].key; row++)
        if (strcmp(setups[row].key, keys[id]) == 0) {
            set_setup_value(setups[row].id, value, false);
            break;
        }
    return 0;
}

// ---- Host state and links

int get_errno(lua_State *L)
{
    DIRodAvoruvo *host = get_lua_wrapper();
    lua_pushinteger(L, host ? host->get_last_load_failed() : 0);
    return 1;
}

// Whether text at p continues as the web domain, then ends or goes on
// with "/", ":", "?" or "#".
bool domain_at(const char *p, const char *domain)
{
    const size_t n = strlen(domain);
    if (n == 0 || strncmp(p, domain, n) != 0)
        return false;
    const char end = p[n];
    return end == 0 || end == '/' || end == ':' || end == '?' || end == '#';
}

bool label_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// After the optional scheme: the domain, or one sub-domain label and a dot
// before it.
bool host_part_ok(const char *p, const char *domain)
{
    if (domain_at(p, domain))
        return true;
    const char *q = p;
    while (label_char(*q))
        q++;
    return q > p && *q == '.' && domain_at(q + 1, domain);
}

const char *scheme_end(const char *url)
{
    if (strncmp(url, "http", 4) != 0)
        return nullptr;
    const char *p = url + 4;
    if (*p == 's')
        p++;
    return strncmp(p, "://", 3) == 0 ? p + 3 : nullptr;
}

int open_url(lua_State *L)
{
    need_args(L, 1, "Usage: open_url(string URL)");
    const char *url = luaL_checkstring(L, 1);
    char domain[CONFIG_FIELD] = "";
    if (::config)
        ::config->getKey("webdomain", domain, sizeof domain);
    const char *after = scheme_end(url);
    const bool ok = (after && host_part_ok(after, domain)) || host_part_ok(url, domain);
    if (!ok)
        print_debug(L, "open_url() deprecated error: URL must be a Kavoslam link");
    // The browser gets web addresses only: a link without its scheme is
    // opened as https.
    if (after)
        platform_open_url(url);
    else
        platform_open_url((std::string("https://") + url).c_str());
    return 0;
}

const luaL_Reg input_functions[] = {
    {"get_shift_key_state", get_shift_key_state},
    {"get_right_alt_key_state", get_right_alt_key_state},
    {"get_keyboard_shift", get_keyboard_shift},
    {"get_keyboard_ctrl", get_keyboard_ctrl},
    {"get_keyboard_alt", get_keyboard_alt},
    {"get_keyboard_gui", get_keyboard_gui},
    {"get_keyboard_numlock", get_keyboard_numlock},
    {"get_keyboard_capslock", get_keyboard_capslock},
    {"get_keyboard_scrolllock", get_keyboard_scrolllock},
    {"enable_menu_keyboard", enable_menu_keyboard},
    {"disable_menu_keyboard", disable_menu_keyboard},
    {"set_mouse_cursor", set_mouse_cursor},
    {"disable_sound", disable_sound},
    {"enable_sound", enable_sound},
    {"set_volume", set_volume},
    {"get_volume", get_volume},
    {"play_sound", play_sound},
    {"set_sound_category", set_sound_category},
    {"get_sound_category", get_sound_category},
    {"enable_depth_of_field", enable_depth_of_field},
    {"disable_depth_of_field", disable_depth_of_field},
    {"enable_blur", enable_blur},
    {"disable_blur", disable_blur},
    {"reload_graphics", reload_graphics},
    {"set_graphics_option", set_graphics_option},
    {"get_errno", get_errno},
    {"open_url", open_url},
    {nullptr, nullptr},
};

} // namespace

void register_lua_api_input(lua_State *L)
{
    for (const luaL_Reg *r = input_functions; r->name; r++)
        lua_register(L, r->name, r->func);
}
