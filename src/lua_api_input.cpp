// The input, sound, graphics-option and link family.

#include <cstring>
#include <string>

#include <SDL.h>
#include <lua.hpp>

#include "config.h"
#include "events.h"
#include "kv_draw.h"
#include "lua_util.h"
#include "lua_wrapper.h"
#include "options.h"
#include "platform.h"
#include "kv_shaderloader.h"
#include "render.h"
#include "sdl_sound.h"
#include "util.h"

// Every function may raise a Lua error (a long jump): none keeps an object
// with a destructor alive.

namespace
{

// ---- Keyboard and mouse

// The modifier keys of mask that are down.
template <int mask> int push_mods(lua_State *L)
{
    // The result is the masked bit field, not a boolean: with both Shift keys held the script gets
    // the two bits added together. Lua counts the number 0 as true, so a script has to compare the
    // result with 0.
    lua_pushinteger(L, SDL_GetModState() & mask);
    return 1;
}

// These three report one result that holds no value: nil.
template <bool on> int menu_keyboard(lua_State *L)
{
    if (DIRodAvoruvo *host = get_lua_wrapper())
        host->set_keyboard_on(on);
    lua_pushnil(L);
    return 1;
}

int set_mouse_cursor(lua_State *L)
{
    int c = (int)luaL_checkinteger(L, 1);
    // Out-of-range cursors are clamped rather than refused: -3 becomes 0 and 7 becomes 2.
    c = c < 0 ? 0 : c > 2 ? 2 : c;
    // The number of arguments picks the route. The second argument's value is not read, so its
    // presence alone sends the cursor straight to dsSetCursor instead of storing it as the
    // override.
    if (lua_gettop(L) >= 2)
        dsSetCursor(c);
    else
        set_lua_cursor_override(c);
    lua_pushnil(L);
    return 1;
}

// ---- Sound

// Sound and category ids index fixed tables: checked like every index.
int sound_index(lua_State *L, int idx)
{
    const int i = int_of(luaL_checknumber(L, idx));
    // Valid ids run from 0 to NUM_SOUNDS - 1. play_sound calls this before it chooses between its
    // two ways of playing, so both get a checked id.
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
    // All three arguments are read before the record is touched, so a Lua error on a later
    // argument leaves the category as it was.
    const int id = category_index(L, 1);
    const int enable = (int)luaL_checkinteger(L, 2);
    const int keep = (int)luaL_checkinteger(L, 3);
    // Any non-zero number counts as on: 5 and -1 both set the flag.
    sound_cats[id].enabled = enable != 0;
    sound_cats[id].keep_default = keep != 0;
    return 0;
}

int get_sound_category(lua_State *L)
{
    const int id = category_index(L, 1);
    // Two results in the order set_sound_category takes them, so a script can save a category and
    // put it back later.
    lua_pushinteger(L, sound_cats[id].enabled);
    lua_pushinteger(L, sound_cats[id].keep_default);
    return 2;
}

// ---- Graphics options

int push_dof(lua_State *L)
{
    lua_createtable(L, 0, 3);
    set_int_field(L, "supported", dof_supported() ? 1 : 0);
    set_num_field(L, "Focal_Length", get_dof_focalLength());
    set_num_field(L, "fStop", get_dof_fStop());
    return 1;
}

int enable_depth_of_field(lua_State *L)
{
    // Without support the option keeps its value, but the call still goes on and returns the
    // table. The script learns of it from the field "supported", which is then 0.
    if (dof_supported())
        options[OPT_DEPTHOFFIELD].value = 1;
    const int n = lua_gettop(L);
    if (n > 2)
        print_debug(L, "Usage: enable_depth_of_field(number FocalLength, number fStop)");
    // The focus changes only when both numbers are given. With none or one it stays, and push_dof
    // reports the values in force.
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
    // Blur can be on only while shaders are on. With shaders off this request stores 0, and the
    // returned value tells the script which of the two happened.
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
    // The position in this list is the option number scripts pass: 0 is shaders, 8 is highdpi, 10
    // is itemeffects. Reordering or inserting in the middle would change what existing scripts
    // set; new keys belong at the end.
    static const char *const keys[] = {
        "shaders",    "fluid",        "reflection", "softshadow", "ambientocclusion", "bumpmapping",
        "raytracing", "bodytextures", "highdpi",    "borderless", "itemeffects"};
    const int id = (int)luaL_checkinteger(L, 1);
    const char *value = luaL_checkstring(L, 2);
    if (id < 0 || id >= (int)(sizeof keys / sizeof keys[0]))
        print_debug(L, "option index out of range");
    // The row is found by its key, so the order of setups is free to differ from the list above.
    // The search ends at NUM_SETUPS or at a row without a key, and a key with no row changes
    // nothing and reports nothing.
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
    // With no host there is no load to report on, and the script gets 0.
    lua_pushinteger(L, host ? host->get_last_load_failed() : 0);
    return 1;
}

// Whether text at p continues as the web domain, then ends or goes on
// with "/", ":", "?" or "#".
bool domain_at(const char *p, const char *domain)
{
    // An empty domain would be a prefix of every text, so it is turned down before the comparison
    // and matches nothing.
    const size_t n = strlen(domain);
    if (n == 0 || strncmp(p, domain, n) != 0)
        return false;
    // The character after the domain must end the host name. With the domain "d.e", the text
    // "d.e/x" passes, while "d.ex" and "d.e.f" do not.
    const char end = p[n];
    return end == 0 || end == '/' || end == ':' || end == '?' || end == '#';
}

bool label_char(char c)
{
    // A hyphen is not in the set, so a sub-domain label containing one is not accepted by
    // host_part_ok.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// After the optional scheme: the domain, or one sub-domain label and a dot
// before it.
bool host_part_ok(const char *p, const char *domain)
{
    if (domain_at(p, domain))
        return true;
    // For the domain "d.e", "w.d.e" stops q at the first dot and the rest matches. "a.b.d.e" also
    // stops at the first dot, but "b.d.e" is not the domain, so a second label fails. The test q >
    // p turns down an empty label, as in ".d.e".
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
    const char *url = luaL_checkstring(L, 1);
    // A plain array and not a string object, because the checks below may leave by a long jump.
    char domain[CONFIG_FIELD] = "";
    if (::config)
        ::config->getKey("webdomain", domain, sizeof domain);
    const char *after = scheme_end(url);
    // The second test is for links written without a scheme. A full address cannot slip in through
    // it as a sub-domain, since its first label "http" or "https" is followed by ":" and not by a
    // dot.
    const bool ok = (after && host_part_ok(after, domain)) || host_part_ok(url, domain);
    // This is the last step that takes the Lua state before the link is opened. The string built
    // further down therefore lives only inside a call that is not given the state.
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

} // namespace

// clang-format off
const ApiRow api_input_functions[] = {
    {"get_shift_key_state", push_mods<KMOD_LSHIFT | KMOD_RSHIFT>},
    {"get_right_alt_key_state", push_mods<KMOD_RALT>},
    {"get_keyboard_shift", push_mods<KMOD_LSHIFT | KMOD_RSHIFT>},
    {"get_keyboard_ctrl", push_mods<KMOD_LCTRL | KMOD_RCTRL>},
    {"get_keyboard_alt", push_mods<KMOD_LALT | KMOD_RALT>},
    {"get_keyboard_gui", push_mods<KMOD_LGUI | KMOD_RGUI>},
    {"get_keyboard_numlock", push_mods<KMOD_NUM>},
    {"get_keyboard_capslock", push_mods<KMOD_CAPS>},
    {"get_keyboard_scrolllock", push_mods<KMOD_SCROLL>},
    {"enable_menu_keyboard", menu_keyboard<true>},
    {"disable_menu_keyboard", menu_keyboard<false>},
    {"set_mouse_cursor", set_mouse_cursor, at_least(1), "Usage: set_mouse_cursor(integer cursor[, bool instant])"},
    {"disable_sound", api_run<dsDisableSound>, exactly(0), "Usage: disable_sound()"},
    {"enable_sound", api_run<dsEnableSound>, exactly(0), "Usage: enable_sound()"},
    {"set_volume", api_native<dsSetVolume>, at_least(1), "Usage: set_volume(integer volume)"},
    {"get_volume", api_push_int<dsGetVolume>, exactly(0), "Usage: volume = get_volume()"},
    {"play_sound", play_sound, at_least(1), "Usage: play_sound(integer index[, number volume])"},
    {"set_sound_category", set_sound_category, at_least(3), "Usage:  set_sound_category(integer id, integer enable, integer default)"},
    {"get_sound_category", get_sound_category, exactly(1), "Usage: enable, default = get_sound_category(integer id)"},
    {"enable_depth_of_field", enable_depth_of_field},
    {"disable_depth_of_field", disable_depth_of_field},
    {"enable_blur", enable_blur},
    {"disable_blur", disable_blur},
    {"reload_graphics", reload_graphics},
    {"set_graphics_option", set_graphics_option, at_least(2), "Usage: set_graphics_option(integer option, string value)"},
    {"get_errno", get_errno},
    {"open_url", open_url, at_least(1), "Usage: open_url(string URL)"},
    {nullptr, nullptr},
};
// clang-format on
