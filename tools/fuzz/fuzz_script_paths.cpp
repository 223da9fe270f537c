// The file names scripts give to the file functions: the one path check on
// arbitrary names (what it accepts stays in its folder and out of the
// game's own script folders for writing), and the sandbox's io.open,
// io.lines, loadfile, dofile and require called with them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include <lua.hpp>

#include "fuzz_util.h"
#include "lua_wrapper.h"

namespace
{

DIRodAvoruvo *host = nullptr;

void setup()
{
    if (host)
        return;
    mkdir("data", 0777);
    mkdir("data/script", 0777);
    mkdir("data/script/system", 0777);
    kvfuzz::as_file("data/script/startup.lua", (const uint8_t *)"", 0);
    host = new DIRodAvoruvo();
}

// What an accepted path must be: folder, "/", then components that are
// neither empty, ".", nor ".."; for writing not a game folder's.
void check(const char *name, bool writes, const char *folder)
{
    char out[2048];
    if (!script_path_allowed(name, writes, folder, out, sizeof out)) {
        if (out[0])
            abort();
        return;
    }
    size_t f = strlen(folder);
    if (strncmp(out, folder, f) != 0 || out[f] != '/')
        abort();
    std::string rest = std::string("/") + (out + f + 1) + "/";
    if (rest.find("//") != std::string::npos || rest.find("/./") != std::string::npos ||
        rest.find("/../") != std::string::npos || strchr(out, '\\'))
        abort();
    if (writes && (!strcmp(folder, ".") || !strncasecmp(out, "data/script/system/", 19) ||
                   !strncasecmp(out, "data/script/tutorial/", 21)))
        abort();
}

const char *SCRIPT = "local name, mode = ...\n"
                     "local f = io.open(name, mode)\n"
                     "if f then f:close() end\n"
                     "pcall(io.lines, name)\n"
                     "loadfile(name)\n"
                     "loadfile(name, true)\n"
                     "pcall(require, name)\n"
                     "read_replay(name)\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    setup();
    std::string name, mode;
    kvfuzz::split(kvfuzz::text(data, size), name, mode);
    for (bool writes : {false, true})
        for (const char *folder : {"data/script", ".", "./replay"})
            check(name.c_str(), writes, folder);

    // Only modes that read or write a name: no file is run here.
    if (mode != "w" && mode != "a" && mode != "r+")
        mode = "r";
    lua_State *L = host->getLuaState();
    const int top = lua_gettop(L);
    lua_pushcfunction(L, trace_stack);
    if (luaL_loadstring(L, SCRIPT) == 0) {
        lua_pushlstring(L, name.data(), name.size());
        lua_pushstring(L, mode.c_str());
        ScriptRun run;
        lua_pcall(L, 2, 0, top + 1);
    }
    lua_settop(L, top);
    return 0;
}
