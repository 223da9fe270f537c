// Script functions of files: reading files of the script folder, and
// opening, playing, renaming, moving and deleting replays and replay
// folders, world files and world-shader files. Each confines its names to
// one folder and one file type: these are the scripts' only way to change
// files outside what the sandbox allows.

#include <dirent.h>
#include <strings.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <SDL.h>
#include <lua.hpp>

#include "dirfiles.h"
#include "game.h"
#include "lua_util.h"
#include "lua_wrapper.h"
#include "options.h"
#include "replay_play.h"
#include "save_file.h"
#include "string_util.h"
#include "util.h"

// ---- Shared checks

// True when name ends with ext, ignoring case.
static bool has_ext(const char *name, const char *ext)
{
    const size_t n = strlen(name), e = strlen(ext);
    return n >= e && strcasecmp(name + n - e, ext) == 0;
}

// A name a script gives below one of the folders: no "..", and the shared
// check for names from outside (relative, no "\").
static bool name_ok(const char *name)
{
    return !strstr(name, "..") && path_is_safe(name, false);
}

// Refusals write their text without a line feed, as the file functions
// always did.
static int refuse(lua_State *L, const char *result, const char *why)
{
    fputs(why, stderr);
    lua_pushstring(L, result);
    return 1;
}

// The directory lists that show the folder of slot (0 replays, 2 worlds,
// 3 shaders) are read again, so open windows show the change. Before the
// shell made its lists there is nothing to reload.
static void reload_lists(int slot)
{
    if (dirfiles.size() <= 8)
        return;
    refresh_dir_current_list(slot, true);
    if (slot == 0) {
        refresh_auto_replay_list();
        refresh_dir_current_list(8, true);
    }
}

static bool folder_exists(const char *path)
{
    DIR *d = opendir(path);
    if (d)
        closedir(d);
    return d != nullptr;
}

// The paths in replay/ of a name and its new name.
struct ReplayPaths {
    char from[256];
    char to[256];
};

static ReplayPaths replay_paths(const char *name, const char *new_name)
{
    ReplayPaths p;
    snprintf(p.from, sizeof p.from, "replay/%s", name);
    snprintf(p.to, sizeof p.to, "replay/%s", new_name);
    return p;
}

// Renames from to to and reads the lists again; "invalid name" when the
// system refuses (its reason after what on standard error).
static int rename_in_replays(lua_State *L, const char *from, const char *to, const char *what)
{
    if (rename(from, to) != 0) {
        perror(what);
        lua_pushstring(L, "invalid name");
        return 1;
    }
    reload_lists(0);
    return 0;
}

// ---- Script files

static int read_file(lua_State *L)
{
    const char *name = luaL_checkstring(L, 1);
    // A name that starts with "/" is still relative to the working folder.
    const char *rel = name;
    while (*rel == '/')
        rel++;
    const char *mode =
        lua_type(L, 2) == LUA_TSTRING || lua_type(L, 2) == LUA_TNUMBER ? lua_tostring(L, 2) : "r";
    const bool in_root = lua_isboolean(L, 3) ? lua_toboolean(L, 3) != 0
                                             : (lua_isnumber(L, 3) && lua_tonumber(L, 3) != 0);
    // The one check of every script file function: no "..", no login
    // store, no startup.lua, however the name is spelt.
    char path[256];
    if (!script_path_allowed(rel, false, in_root ? "." : "data/script", path, sizeof path)) {
        lua_pushnil(L);
        lua_pushstring(L, "invalid access");
        return 2;
    }

    // A read never writes: a mode asking to write or append would empty or
    // grow the file, so only the binary flag is kept.
    SDL_RWops *rw = SDL_RWFromFile(path, strchr(mode, 'b') ? "rb" : "r");
    if (!rw) {
        lua_pushnil(L);
        return 1;
    }
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    int c;
    while ((c = SDL_RWgetc(rw)) > 0)
        luaL_addchar(&b, (char)c);
    SDL_RWclose(rw);
    luaL_pushresult(&b);
    return 1;
}

// ---- Replay files

static int rename_replay(lua_State *L)
{
    const char *name = luaL_checkstring(L, 1);
    const char *new_name = luaL_checkstring(L, 2);
    if (!name_ok(name))
        return refuse(L, "invalid access", "Error renaming file: invalid name");
    if (!name_ok(new_name))
        return refuse(L, "invalid access", "Error renaming file: invalid newname");
    if (!has_ext(name, ".rpl"))
        return refuse(L, "invalid access", "Error renaming file: invalid name");
    if (!has_ext(new_name, ".rpl"))
        return refuse(L, "invalid name", "Error renaming file: invalid newname");
    const ReplayPaths p = replay_paths(name, new_name);
    return rename_in_replays(L, p.from, p.to, "Error renaming file");
}

// A folder of files of one type, and the slot of its directory lists.
struct TypedFolder {
    const char *folder;
    const char *ext;
    int slot;
};
static const TypedFolder replays = {"replay/", ".rpl", 0};
static const TypedFolder shaders = {"data/shader/", ".inc", 3};
static const TypedFolder worlds = {"data/mod/", ".kvm", 2};

// Removes folder/name when the name is confined and has the extension.
template <const TypedFolder *kind> static int delete_typed(lua_State *L)
{
    const char *name = luaL_checkstring(L, 1);
    if (!name_ok(name) || !has_ext(name, kind->ext))
        return refuse(L, "invalid access", "Error removing file: invalid name");
    char path[256];
    snprintf(path, sizeof path, "%s%s", kind->folder, name);
    if (remove(path) != 0) {
        perror("Error removing file");
        lua_pushstring(L, "invalid name");
        return 1;
    }
    reload_lists(kind->slot);
    return 0;
}

// Copies from into to through the one save routine; true when every byte
// reached the new file.
static bool copy_file(const char *from, const char *to)
{
    FILE *in = fopen(from, "rb");
    if (!in)
        return false;
    SaveFile out;
    bool ok = out.open(to, "wb");
    char buf[8192];
    size_t n;
    while (ok && (n = fread(buf, 1, sizeof buf, in)) > 0)
        ok = fwrite(buf, 1, n, out.fp()) == n;
    ok = ok && !ferror(in);
    fclose(in);
    return ok && out.commit();
}

static int move_replay(lua_State *L)
{
    const char *name = luaL_checkstring(L, 1);
    const char *new_name = luaL_checkstring(L, 2);
    if (!name_ok(name) || !has_ext(name, ".rpl"))
        return refuse(L, "invalid access", "Error moving file: invalid filepath");
    if (!name_ok(new_name))
        return refuse(L, "invalid access", "Error moving file: invalid new_filepath");
    if (!has_ext(new_name, ".rpl"))
        return refuse(L, "invalid name", "Error moving file: invalid new_filepath");
    const ReplayPaths p = replay_paths(name, new_name);
    // The old file stays where it was unless its copy is whole.
    if (!copy_file(p.from, p.to)) {
        lua_pushstring(L, "invalid name");
        return 1;
    }
    if (remove(p.from) != 0) {
        fputs("Warning unable to remove after moving", stderr);
        lua_pushstring(L, "removing failed after moving");
        return 1;
    }
    reload_lists(0);
    return 0;
}

// ---- Replay folders

static int make_folder(lua_State *, char *full)
{
    mkdir_ifneeded(full);
    reload_lists(0);
    return 0;
}

// A folder that is not empty (or missing) is not removed: say so.
static int remove_folder(lua_State *L, char *full)
{
    removePath(full);
    reload_lists(0);
    if (folder_exists(full)) {
        lua_pushstring(L, "invalid name");
        return 1;
    }
    return 0;
}

// A call on one folder below replay/, and what it does with the folder's
// path there. A folder to make is named "replay/<name>/" and need not
// pass the shared check for names from outside.
struct FolderCall {
    bool make;
    const char *why_path;   // the refusal of a name that climbs out with ".."
    const char *why_access; // of a path the program may not touch
    int (*run)(lua_State *L, char *full);
};
static const FolderCall add_subfolder = {true, "Error creating folder: invalid path",
                                         "Error creating folder: invalid access", make_folder};
static const FolderCall remove_subfolder = {false, "Error removing folder: invalid path",
                                            "Error removing folder: invalid access", remove_folder};

template <const FolderCall *call> static int folder_call(lua_State *L)
{
    const char *path = luaL_checkstring(L, 1);
    if (strstr(path, ".."))
        return refuse(L, "invalid access", call->why_path);
    char full[256];
    snprintf(full, sizeof full, call->make ? "replay/%s/" : "replay/%s", path);
    if (!is_valid_path(full) || (!call->make && !path_is_safe(path, false)))
        return refuse(L, "invalid access", call->why_access);
    return call->run(L, full);
}

static int rename_replay_subfolder(lua_State *L)
{
    const char *path = luaL_checkstring(L, 1);
    const char *new_path = luaL_checkstring(L, 2);
    if (strstr(path, ".."))
        return refuse(L, "invalid access", "Error renaming folder: invalid path");
    if (strstr(new_path, ".."))
        return refuse(L, "invalid access", "Error renaming folder: invalid new_path");
    const ReplayPaths p = replay_paths(path, new_path);
    if (!is_valid_path(p.from) || !path_is_safe(path, false))
        return refuse(L, "invalid access", "Error renaming folder: invalid access");
    // Both names are checked before anything is renamed.
    if (!is_valid_path(p.to) || !path_is_safe(new_path, false))
        return refuse(L, "error renaming folder", "Error renaming folder: invalid path access");
    return rename_in_replays(L, p.from, p.to, "Error renaming folder");
}

// ---- Playing replays

static const char *replay_name(lua_State *L)
{
    const char *name = luaL_checkstring(L, 1);
    return name_ok(name) && has_ext(name, ".rpl") ? name : nullptr;
}

static int sopen_replay(lua_State *L)
{
    const char *name = replay_name(L);
    if (!name)
        return refuse(L, "invalid access", "Error opening replay: invalid name\n");
    if (load_replay_cache(name, 1, false, true))
        return 0;
    lua_pushvalue(L, 1);
    return 1;
}

static int open_replay(lua_State *L)
{
    const char *name = replay_name(L);
    const int cache = lua_gettop(L) >= 2 ? luaL_checkinteger(L, 2) : 0;
    if (!name)
        return refuse(L, "invalid access", "Error opening replay: invalid name\n");
    if (dirfiles.size() > 8)
        refresh_dir_current_list(options[OPT_NEWMENU].value ? 0 : 8, true);
    load_replay_cache(name, cache, true, false);
    return 0;
}

// clang-format off
const ApiRow api_file_functions[] = {
    {"read_file", read_file},
    {"rename_replay", rename_replay, at_least(2), "Usage: rename_replay(string filename, string new_filename)"},
    {"delete_replay", delete_typed<&replays>, at_least(1), "Usage: delete_replay(string filename)"},
    {"move_replay", move_replay, at_least(2), "Usage: move_replay(string filepath, string new_filepath)"},
    {"add_replay_subfolder", folder_call<&add_subfolder>, at_least(1), "Usage: add_replay_subfolder(string path)"},
    {"remove_replay_subfolder", folder_call<&remove_subfolder>, at_least(1), "Usage: remove_replay_subfolder(string path)"},
    {"rename_replay_subfolder", rename_replay_subfolder, at_least(2), "Usage: rename_replay_subfolder(string path, string new_path)"},
    {"sopen_replay", sopen_replay, at_least(1), "Usage: sopen_replay(string filename)"},
    {"open_replay", open_replay, at_least(1), "Usage: open_replay(string filename, [int cache])"},
    {"play_next_replay", api_run<hit_button_next_replay>},
    {"play_prev_replay", api_run<hit_button_prev_replay>},
    {"delete_shader", delete_typed<&shaders>, at_least(1), "Usage: delete_shader(string filename)"},
    {"delete_mod", delete_typed<&worlds>, at_least(1), "Usage: delete_mod(string filename)"},
    {nullptr, nullptr},
};
// clang-format on
