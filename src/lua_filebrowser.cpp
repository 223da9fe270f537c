/*
 * Lets a script open the platform's file chooser and passes the chosen path on to the script host.
 * open_file_browser checks that its arguments are strings in pairs, then open_dialog splits them
 * into descriptions and extensions. The extensions are flattened into one list of types for the
 * dialog, and a chosen path is queued on the host, not returned to the caller.
 */
#include "lua_filebrowser.h"

#include <lua.hpp>

#include "lua_util.h"
#include "lua_wrapper.h"
#include "platform.h"
#include "sdl.h"

std::vector<std::string> file_browser_types(const std::vector<std::string> &extensions)
{
    std::vector<std::string> types;
    for (const std::string &e : extensions) {
        size_t start = 0;
        // For "rpl;txt" the loop adds "rpl" and leaves start at 4, and the last piece "txt" is
        // added below. For "a;b" only "a" is added.
        for (size_t semi; (semi = e.find(';', start)) != std::string::npos; start = semi + 1)
            types.push_back(e.substr(start, semi - start));
        if (e.size() - start >= 2)
            types.push_back(e.substr(start));
    }
    return types;
}

void openFileBrowserPlatform(SDL_Window *window, const std::vector<std::string> &descriptions,
                             const std::vector<std::string> &extensions)
{
    (void)window;
    (void)descriptions;
    std::vector<std::string> types = file_browser_types(extensions);
    std::vector<const char *> names;
    // The pointers refer to the strings in types, which must stay unchanged until the dialog
    // returns.
    for (const std::string &t : types)
        names.push_back(t.c_str());
    std::string chosen;
    if (platform_open_file_dialog("Select a file to continue", names.data(), (int)names.size(),
                                  &chosen))
        onFileBrowserClosed(chosen);
}

void onFileBrowserClosed(const std::string &path)
{
    // Without a script host the path is dropped.
    if (DIRodAvoruvo *host = get_lua_wrapper())
        host->queue_filebrowser_select_callback(path);
}

// The dialog runs in a frame of its own, after every argument check: no
// Lua error can leave the lists behind.
static void open_dialog(lua_State *L, int n)
{
    std::vector<std::string> descriptions, extensions;
    for (int i = 1; i + 1 <= n; i += 2) {
        descriptions.push_back(lua_tostring(L, i));
        extensions.push_back(lua_tostring(L, i + 1));
    }
    openFileBrowserPlatform(gameWindow, descriptions, extensions);
}

static int open_file_browser(lua_State *L)
{
    const int n = lua_gettop(L);
    if (n % 2 != 0)
        print_debug(L, "Usage: open_file_browser([string typeDescription1, string "
                       "typeExtensions2], [...])");
    // Every argument is checked before open_dialog builds strings from them, since a null from
    // lua_tostring must not reach std::string.
    for (int i = 1; i <= n; i++)
        luaL_checkstring(L, i);
    open_dialog(L, n);
    // True means the dialog was run, not that a file was chosen.
    lua_pushboolean(L, 1);
    return 1;
}

// clang-format off
const ApiRow api_filebrowser_functions[] = {
    {"open_file_browser", open_file_browser},
    {nullptr, nullptr},
};
// clang-format on
