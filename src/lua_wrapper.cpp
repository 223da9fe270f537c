#include "lua_wrapper.h"

#include <atomic>
#include <cctype>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>

#include <curl/curl.h>
#include <lua.hpp>
extern "C" {
#include <lua-bitop.h>
}

#include "config.h"
#include "kv_chat.h"
#include "kv_usagestats.h"
#include "lua_util.h"
#include "options.h"
#include "sdl.h"
#include "string_util.h"
#include "unicode.h"
#include "util.h"

// Lua errors are long jumps: the functions Lua calls keep no object with a
// destructor alive where they raise.

int hooks[KV_NUM_HOOKS] = {-2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2,
                           -2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2,
                           -2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2};

const char *KV_HOOK_NAMES[KV_NUM_HOOKS] = {
    "new_game",
    "new_mp_game",
    "enter_frame",
    "end_game",
    "leave_game",
    "enter_freeze",
    "exit_freeze",
    "key_up",
    "key_down",
    "mouse_button_up",
    "mouse_button_down",
    "mouse_move",
    "player_select",
    "joint_select",
    "body_select",
    "spec_select_player",
    "draw2d",
    "draw3d",
    "play",
    "camera",
    "console",
    "command",
    "match_begin",
    "unload",
    "bout_mouse_down",
    "bout_mouse_up",
    "bout_mouse_over",
    "bout_mouse_outside",
    "spec_mouse_down",
    "spec_mouse_up",
    "spec_mouse_over",
    "spec_mouse_outside",
    "draw_viewport",
    "key_hold",
    "pre_draw",
    "new_game_mp",
    "network_complete",
    "network_error",
    "post_draw3d",
    "downloader_complete",
    "filebrowser_select",
    "mod_trigger",
};

float graphics_dpi = 1.0f;
std::string luaStackTrace;
std::vector<std::string> errorsList;
std::string luaReportBuildVersion = "220701";
DIRodAvoruvo *lw = nullptr;

// Registry keys of what the sandbox keeps from the scripts.
static const char *REG_IO_OPEN = "kv.io.open";
static const char *REG_IO_LINES = "kv.io.lines";
static const char *REG_IO_INPUT = "kv.io.input";
static const char *REG_IO_OUTPUT = "kv.io.output";
static const char *REG_PRELOAD_SEARCHER = "kv.preload";
// The message handler, fetched by reference on every protected call.
static int trace_stack_ref = LUA_NOREF;

// ---- Limits of the scripts

// Why the running call was stopped by a limit.
enum { STOP_NONE, STOP_BUDGET, STOP_MEMORY, STOP_QUIT };
static int stop_reason = STOP_NONE;
// The count hook runs every HOOK_TICK instructions.
static const int HOOK_TICK = 1000;
static long budget_ticks = 0;
static size_t script_memory = 0;
static std::atomic<bool> quit_signalled{false};
static struct sigaction previous_term, previous_int;

static void budget_hook(lua_State *L, lua_Debug *);

// What the calls since the last reset moved from its rest value: the
// counters below (every place that moves one marks it) or the name of the
// running hook set (marked while a name stands). Only then does the next
// call's reset need to put them back; most per-frame hook calls move
// nothing, and a dispatched one leaves no name behind.
enum { USED_COUNTERS = 1, USED_SET_NAME = 2 };
unsigned script_budget_used = 0;

// The thread's processor time is read at most every CLOCK_TICKS calls of
// the hook, or, while a script runs, every CLOCK_ALLOCS allocations or
// CLOCK_BYTES bytes allocated (a library function such as string.gsub
// fills its result, and a table grows, without an instruction of its own).
// The call's start is read at the first reading: a call that never gets
// there costs no reading at all. Negative: not read.
static const long CLOCK_TICKS = 16;
static const unsigned CLOCK_ALLOCS = 256;
static const size_t CLOCK_BYTES = (size_t)1 << 20;
static long cpu_start_ns = -1;
static unsigned allocs_since_clock = 0;
static size_t bytes_since_clock = 0;

static long thread_cpu_ns()
{
    timespec ts;
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) != 0)
        return 0;
    return (long)ts.tv_sec * 1000000000L + ts.tv_nsec;
}

// Whether the running call has used up its processor time.
static bool out_of_time()
{
    script_budget_used |= USED_COUNTERS;
    const long now = thread_cpu_ns();
    if (cpu_start_ns < 0) {
        cpu_start_ns = now;
        return false;
    }
    return now - cpu_start_ns > SCRIPT_TIME_BUDGET_NS;
}

// The state the hook is set on, and its current interval.
static lua_State *hooked = nullptr;
static int hook_interval = HOOK_TICK;

static void set_hook_interval(int n)
{
    if (hooked && hook_interval != n) {
        hook_interval = n;
        lua_sethook(hooked, nullptr, 0, 0);
        lua_sethook(hooked, budget_hook, LUA_MASKCOUNT, n);
    }
}

// The hook set startup.lua's dispatcher runs in the current call.
static char running_set[128] = "";

void script_budget_reset()
{
    script_budget_used = 0;
    running_set[0] = 0;
    budget_ticks = 0;
    cpu_start_ns = -1;
    allocs_since_clock = 0;
    bytes_since_clock = 0;
    stop_reason = STOP_NONE;
    set_hook_interval(HOOK_TICK);
}

// An endless loop once held the frame for good, and SIGTERM with it. Once
// stopped, the call stays stopped: the hook then raises at every
// instruction, so a script's own pcall around the loop cannot go on.
static void budget_hook(lua_State *L, lua_Debug *)
{
    script_budget_used |= USED_COUNTERS;
    if (quit_signalled.load(std::memory_order_relaxed)) {
        stop_reason = STOP_QUIT;
        set_hook_interval(1);
        luaL_error(L, "script stopped: the game is quitting");
    }
    if (stop_reason == STOP_BUDGET) {
        set_hook_interval(1);
        luaL_error(L, "script stopped: it ran too long in one call");
    }
    if (++budget_ticks > SCRIPT_INSTRUCTION_BUDGET / HOOK_TICK) {
        stop_reason = STOP_BUDGET;
        set_hook_interval(1);
        luaL_error(L, "script stopped: it ran past %d instructions in one call",
                   (int)SCRIPT_INSTRUCTION_BUDGET);
    }
    if (budget_ticks % CLOCK_TICKS == 1 && out_of_time()) {
        stop_reason = STOP_BUDGET;
        set_hook_interval(1);
        luaL_error(L, "script stopped: it ran past %d ms of processor time in one call",
                   (int)(SCRIPT_TIME_BUDGET_NS / 1000000));
    }
}

// string.rep("x", 2^31 - 1) or a table without end: refused here, which
// the interpreter turns into a memory error of the script's call.
static void *capped_alloc(void *, void *ptr, size_t osize, size_t nsize)
{
    if (nsize == 0) {
        free(ptr);
        script_memory -= osize;
        return nullptr;
    }
    if (nsize > osize && script_memory - osize + nsize > SCRIPT_MEMORY_LIMIT) {
        script_budget_used |= USED_COUNTERS;
        stop_reason = STOP_MEMORY;
        return nullptr;
    }
    // A library function filling a result without end: refused like a
    // memory error; the hook then stops the call at its next instruction.
    // Only inside a call of the state (which the program makes protected):
    // the program's own pushes between its calls are never refused.
    if (scripts_running > 0 && nsize > osize) {
        script_budget_used |= USED_COUNTERS;
        if (++allocs_since_clock >= CLOCK_ALLOCS ||
            (bytes_since_clock += nsize - osize) >= CLOCK_BYTES) {
            allocs_since_clock = 0;
            bytes_since_clock = 0;
            lua_Debug ar;
            if (stop_reason == STOP_NONE && hooked && lua_getstack(hooked, 0, &ar) &&
                out_of_time()) {
                stop_reason = STOP_BUDGET;
                set_hook_interval(1);
                return nullptr;
            }
        }
    }
    void *p = realloc(ptr, nsize);
    if (p)
        script_memory = script_memory - osize + nsize;
    return p;
}

// string.rep with the size of its result checked first: the library's own
// builds it a character at a time, and a result past the memory limit
// took seconds to fill before an allocation was refused. Built by
// doubling, a result within the limit takes a few copies of itself.
static int checked_rep(lua_State *L)
{
    size_t len;
    const char *s = luaL_checklstring(L, 1, &len);
    const lua_Number n = luaL_checknumber(L, 2);
    if (!(n >= 1) || len == 0) {
        lua_pushliteral(L, "");
        return 1;
    }
    const size_t room =
        script_memory < SCRIPT_MEMORY_LIMIT ? SCRIPT_MEMORY_LIMIT - script_memory : 0;
    if (n > (lua_Number)(room / len)) {
        script_budget_used |= USED_COUNTERS;
        stop_reason = STOP_MEMORY;
        return luaL_error(L, "not enough memory for string.rep");
    }
    size_t count = (size_t)n;
    // piece doubles; result gathers the pieces of count's bits.
    lua_pushlstring(L, s, len);
    lua_pushliteral(L, "");
    while (count) {
        if (count & 1) {
            lua_pushvalue(L, -2);
            lua_concat(L, 2);
        }
        count >>= 1;
        if (count) {
            lua_pushvalue(L, -2);
            lua_pushvalue(L, -1);
            lua_concat(L, 2);
            lua_replace(L, -3);
        }
    }
    return 1;
}

static void on_quit_signal(int sig)
{
    quit_signalled.store(true);
    const struct sigaction &prev = sig == SIGTERM ? previous_term : previous_int;
    if (prev.sa_handler == SIG_IGN)
        return;
    if (prev.sa_handler == SIG_DFL) {
        signal(sig, SIG_DFL);
        raise(sig);
        return;
    }
    if (prev.sa_flags & SA_SIGINFO)
        prev.sa_sigaction(sig, nullptr, nullptr);
    else
        prev.sa_handler(sig);
}

void lua_watch_quit_signal()
{
    static bool watching = false;
    if (watching)
        return;
    watching = true;
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_quit_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, &previous_term);
    sigaction(SIGINT, &sa, &previous_int);
}

// Globals are read and set raw by the host: a script's metatable on _G
// (one that raises) must not break the host's own resets.
static void raw_get_global(lua_State *L, const char *name)
{
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
}

static void raw_set_global(lua_State *L, const char *name)
{
    lua_pushstring(L, name);
    lua_insert(L, -2);
    lua_rawset(L, LUA_GLOBALSINDEX);
}

static void raw_register(lua_State *L, const char *name, lua_CFunction fn)
{
    lua_pushcfunction(L, fn);
    raw_set_global(L, name);
}

// t[name] = top of the stack, raw, for the table at index t (absolute).
static void raw_set_field(lua_State *L, int t, const char *name)
{
    lua_pushstring(L, name);
    lua_insert(L, -2);
    lua_rawset(L, t);
}

static void raw_get_field(lua_State *L, int t, const char *name)
{
    lua_pushstring(L, name);
    lua_rawget(L, t);
}

// ---- Names and loading

static void lower_copy(char *out, const char *in, size_t size)
{
    size_t i = 0;
    for (; in[i] && i + 1 < size; i++)
        out[i] = (char)tolower((unsigned char)in[i]);
    out[i] = 0;
}

bool script_path_allowed(const char *name, bool writes, const char *folder, char *out, size_t size)
{
    if (out && size)
        out[0] = 0;
    if (!name || !folder || !out || strlen(name) >= 1024 || name[0] == '/' || strchr(name, '\\'))
        return false;
    // The name as components: "" and "." dropped, ".." refused.
    char norm[1024] = "";
    size_t len = 0;
    for (const char *p = name; *p;) {
        const char *slash = strchr(p, '/');
        size_t n = slash ? (size_t)(slash - p) : strlen(p);
        if (n == 2 && p[0] == '.' && p[1] == '.')
            return false;
        if (n > 0 && !(n == 1 && p[0] == '.')) {
            if (len > 0)
                norm[len++] = '/';
            memcpy(norm + len, p, n);
            len += n;
            norm[len] = 0;
        }
        p += n;
        if (*p == '/')
            p++;
    }
    if (!len || !path_is_safe(norm, false))
        return false;
    char low[1024];
    lower_copy(low, norm, sizeof low);
    // The login store and the start-up script, wherever they are named.
    if (strstr(low, "kv_login.dat") || strstr(low, "startup.lua"))
        return false;
    if (writes) {
        // The working folder is read-only to scripts, and so are the
        // folders of the game's own scripts.
        static const char *const own[] = {"system", "events", "kavoui", "tutorial"};
        if (!strcmp(folder, "."))
            return false;
        if (!strcmp(folder, "data/script"))
            for (const char *dir : own) {
                size_t n = strlen(dir);
                if (!strncmp(low, dir, n) && (low[n] == '/' || low[n] == 0))
                    return false;
            }
    }
    if ((size_t)snprintf(out, size, "%s/%s", folder, norm) >= size) {
        out[0] = 0;
        return false;
    }
    return true;
}

static bool mode_writes(const char *mode)
{
    return strchr(mode, 'w') || strchr(mode, 'a') || strchr(mode, '+');
}

static bool arg_true(lua_State *L, int idx)
{
    if (lua_isboolean(L, idx))
        return lua_toboolean(L, idx) != 0;
    if (lua_type(L, idx) == LUA_TNUMBER)
        return lua_tonumber(L, idx) != 0;
    return false;
}

// Lua 5.1 runs precompiled chunks unchecked: every loader takes source only.
static bool is_bytecode(const char *data, size_t len)
{
    return len > 0 && data[0] == LUA_SIGNATURE[0];
}

// Loads the file as a chunk named "@path": 0 with the chunk pushed, else
// non-zero with the message pushed. Raises only when memory runs out.
static int load_source_file(lua_State *L, const char *path)
{
    FILE *f = fopen(path, "rb");
    if (!f) {
        lua_pushfstring(L, "cannot open %s", path);
        return LUA_ERRFILE;
    }
    // A folder opens as a file here, with a size of its own: it is no
    // script (its size once became one allocation past every limit).
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        fclose(f);
        lua_pushfstring(L, "%s is not a script file", path);
        return LUA_ERRFILE;
    }
    long size = -1;
    if (fseek(f, 0, SEEK_END) == 0)
        size = ftell(f);
    if (size < 0 || (size_t)size > SCRIPT_MEMORY_LIMIT / 4 || fseek(f, 0, SEEK_SET) != 0) {
        fclose(f);
        lua_pushfstring(L, "cannot read %s", path);
        return LUA_ERRFILE;
    }
    // The buffer is Lua's, so that a memory error leaks nothing.
    char *buf = (char *)lua_newuserdata(L, (size_t)size + 1);
    size_t got = fread(buf, 1, (size_t)size, f);
    fclose(f);
    const char *text = buf;
    size_t len = got;
    // A first line starting with '#' is skipped as by the standalone
    // interpreter; its line end stays so that line numbers hold.
    if (len > 0 && text[0] == '#') {
        while (len > 0 && *text != '\n') {
            text++;
            len--;
        }
    }
    if (is_bytecode(text, len)) {
        lua_pop(L, 1);
        lua_pushfstring(L, "%s: precompiled chunks are not accepted", path);
        return LUA_ERRSYNTAX;
    }
    lua_pushfstring(L, "@%s", path);
    int status = luaL_loadbuffer(L, text, len, lua_tostring(L, -1));
    // Stack: buffer, chunk name, chunk or message.
    lua_replace(L, -3);
    lua_pop(L, 1);
    return status;
}

// ---- The sandbox's replacements

static int host_io_open(lua_State *L)
{
    const char *name = luaL_checkstring(L, 1);
    const char *mode = lua_isstring(L, 2) ? lua_tostring(L, 2) : "r";
    const bool in_root = arg_true(L, 3);
    // Scripts write only below data/script/, never into the game's own
    // scripts; the working folder is read-only to them.
    char path[1100];
    if (!script_path_allowed(name, mode_writes(mode), in_root ? "." : "data/script", path,
                             sizeof path)) {
        lua_pushnil(L);
        lua_pushstring(L, "invalid access");
        return 2;
    }
    lua_getfield(L, LUA_REGISTRYINDEX, REG_IO_OPEN);
    lua_pushstring(L, path);
    lua_pushstring(L, mode);
    lua_call(L, 2, 1);
    return 1;
}

// io.lines, io.input and io.output with a file name take io.open's checks
// and folder; with a handle or nothing they are the library's own.
static int named_io(lua_State *L, const char *key, const char *mode)
{
    const int n = lua_gettop(L);
    if (lua_type(L, 1) == LUA_TSTRING) {
        const char *name = lua_tostring(L, 1);
        char path[1100];
        if (!script_path_allowed(name, mode_writes(mode), "data/script", path, sizeof path))
            return luaL_error(L, "%s: invalid access", name);
        lua_pushstring(L, path);
        lua_replace(L, 1);
    }
    lua_getfield(L, LUA_REGISTRYINDEX, key);
    lua_insert(L, 1);
    lua_call(L, n, LUA_MULTRET);
    return lua_gettop(L);
}

static int host_io_lines(lua_State *L)
{
    return named_io(L, REG_IO_LINES, "r");
}
static int host_io_input(lua_State *L)
{
    return named_io(L, REG_IO_INPUT, "r");
}
static int host_io_output(lua_State *L)
{
    return named_io(L, REG_IO_OUTPUT, "w");
}

// loadfile and dofile: 0 with the chunk pushed, else the message pushed.
static int load_named(lua_State *L)
{
    const char *name = luaL_checkstring(L, 1);
    const bool in_root = arg_true(L, 2);
    char path[1100];
    if (!script_path_allowed(name, false, in_root ? "." : "data/script", path, sizeof path)) {
        lua_pushfstring(L, "%s: invalid access", name);
        return LUA_ERRFILE;
    }
    return load_source_file(L, path);
}

static int host_loadfile(lua_State *L)
{
    if (load_named(L) != 0) {
        lua_pushnil(L);
        lua_insert(L, -2);
        return 2;
    }
    return 1;
}

static int host_dofile(lua_State *L)
{
    if (load_named(L) != 0)
        return lua_error(L);
    const int base = lua_gettop(L) - 1;
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - base;
}

// loadstring's and load's results for the text s: the chunk, or nil and
// the message.
static int load_source(lua_State *L, const char *s, size_t len, const char *chunkname)
{
    if (is_bytecode(s, len)) {
        lua_pushnil(L);
        lua_pushstring(L, "precompiled chunks are not accepted");
        return 2;
    }
    if (luaL_loadbuffer(L, s, len, chunkname) != 0) {
        lua_pushnil(L);
        lua_insert(L, -2);
        return 2;
    }
    return 1;
}

static int host_loadstring(lua_State *L)
{
    size_t len;
    const char *s = luaL_checklstring(L, 1, &len);
    const char *chunkname = luaL_optstring(L, 2, s);
    return load_source(L, s, len, chunkname);
}

static int host_load(lua_State *L)
{
    luaL_checktype(L, 1, LUA_TFUNCTION);
    const char *chunkname = luaL_optstring(L, 2, "=(load)");
    lua_settop(L, 2);
    lua_pushliteral(L, "");
    for (;;) {
        lua_pushvalue(L, 1);
        lua_call(L, 0, 1);
        if (lua_isnil(L, -1) || (lua_isstring(L, -1) && lua_objlen(L, -1) == 0)) {
            lua_pop(L, 1);
            break;
        }
        if (!lua_isstring(L, -1))
            return luaL_error(L, "reader function must return a string");
        lua_concat(L, 2);
    }
    size_t len;
    const char *s = lua_tolstring(L, 3, &len);
    return load_source(L, s, len, chunkname);
}

// require's file searcher: data/script/<name>.lua, source only.
static int searcher_script(lua_State *L)
{
    const char *name = luaL_checkstring(L, 1);
    const char *file = luaL_gsub(L, name, ".", "/");
    char path[1100];
    if (!script_path_allowed(lua_pushfstring(L, "%s.lua", file), false, "data/script", path,
                             sizeof path)) {
        lua_pushfstring(L, "\n\tno file for '%s'", name);
        return 1;
    }
    FILE *f = fopen(path, "rb");
    if (!f) {
        lua_pushfstring(L, "\n\tno file '%s'", path);
        return 1;
    }
    fclose(f);
    if (load_source_file(L, path) != 0)
        return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", name, path,
                          lua_tostring(L, -1));
    return 1;
}

int read_replay(lua_State *L)
{
    const char *name = luaL_checkstring(L, 1);
    char low[256];
    lower_copy(low, name, sizeof low);
    char path[1100];
    if (!strstr(low, ".rpl") || !script_path_allowed(name, false, "./replay", path, sizeof path)) {
        lua_pushstring(L, "invalid access");
        return 1;
    }
    lua_getfield(L, LUA_REGISTRYINDEX, REG_IO_OPEN);
    lua_pushstring(L, path);
    lua_pushstring(L, "r");
    lua_call(L, 2, 1);
    return 1;
}

// ---- Protected calls and error reports

int trace_stack(lua_State *L)
{
    luaStackTrace.clear();
    lua_Debug ar;
    for (int level = 1; lua_getstack(L, level, &ar); level++) {
        lua_getinfo(L, "Sln", &ar);
        char line[LUA_IDSIZE + 128];
        snprintf(line, sizeof line, "%s (%d): %s\n", ar.short_src, ar.currentline,
                 ar.name ? ar.name : "?");
        luaStackTrace += line;
        if (!ar.name)
            break;
    }
    return 1;
}

// A hook that fails every frame would write a line every frame: each
// message is written once, then counted on its own (two hooks failing in
// turn keep two counts), and its count written at 10, 100, ... The
// messages seen last are kept, up to FOLDED_MESSAGES of them.
static const size_t FOLDED_MESSAGES = 32;
struct FoldedMessage {
    std::string text;
    long count;
    unsigned long last_seen;
};
static std::vector<FoldedMessage> folded;
static unsigned long failures_seen = 0;

static void report_failure(lua_State *L)
{
    const char *m = lua_tostring(L, -1);
    std::string message = m ? m : "(error object is not a string)";
    lua_pop(L, 1);
    failures_seen++;
    for (FoldedMessage &f : folded) {
        if (f.text != message)
            continue;
        f.last_seen = failures_seen;
        const long total = ++f.count;
        long mark = 10;
        while (mark < total && mark <= LONG_MAX / 10)
            mark *= 10;
        if (total == mark)
            fprintf(stderr, "Lua script error (%ld times): %s\n", total, message.c_str());
        return;
    }
    if (folded.size() >= FOLDED_MESSAGES) {
        auto oldest = folded.begin();
        for (auto it = folded.begin(); it != folded.end(); ++it)
            if (it->last_seen < oldest->last_seen)
                oldest = it;
        folded.erase(oldest);
    }
    folded.push_back({message, 1, failures_seen});
    fprintf(stderr, "Lua script error: %s\n", message.c_str());
    lua_report_error(m ? message : "");
}

// After a call stopped by a limit: the hooks of the script that ran go.
// startup.lua's dispatcher names the set it was running; a hook set
// without one is the slot's own function.
struct DropJob {
    bool removed_set;
    char set[128];
};

static int drop_running_set(lua_State *L)
{
    DropJob *job = (DropJob *)lua_touserdata(L, 1);
    if (!job->set[0])
        return 0;
    raw_get_global(L, "remove_hooks");
    if (!lua_isfunction(L, -1))
        return 0;
    lua_pushstring(L, job->set);
    lua_call(L, 1, 0);
    job->removed_set = true;
    return 0;
}

static void drop_stopped_hooks(lua_State *L, int slot)
{
    if (stop_reason != STOP_BUDGET && stop_reason != STOP_MEMORY)
        return;
    const char *why = stop_reason == STOP_MEMORY ? "it used too much memory" : "it ran too long";
    // The removal runs on a budget of its own; the stopped call stays stopped.
    const long ticks = budget_ticks;
    const long cpu_start = cpu_start_ns;
    const int reason = stop_reason;
    DropJob job{false, ""};
    n_strncpyz(job.set, running_set, sizeof job.set);
    script_budget_reset();
    // What the script left behind (a table of a million rows) goes first:
    // the removal and the next call need the memory.
    lua_gc(L, LUA_GCCOLLECT, 0);
    if (lua_cpcall(L, drop_running_set, &job) != 0)
        lua_pop(L, 1);
    script_budget_used |= USED_COUNTERS;
    budget_ticks = ticks;
    cpu_start_ns = cpu_start;
    stop_reason = reason;
    if (reason == STOP_BUDGET)
        set_hook_interval(1);
    if (!job.removed_set && slot >= 0 && slot < KV_NUM_HOOKS && hooks[slot] != -2) {
        luaL_unref(L, LUA_REGISTRYINDEX, hooks[slot]);
        hooks[slot] = -2;
    }
    const char *what = job.removed_set                    ? job.set
                       : slot >= 0 && slot < KV_NUM_HOOKS ? KV_HOOK_NAMES[slot]
                                                          : "of the call";
    fprintf(stderr, "Script hooks %s removed: %s\n", what, why);
    push_chat_message(va("Script hooks %s removed: %s", what, why), 4, 1);
}

int call_lua_function(lua_State *L, int nargs, int nresults)
{
    const int base = lua_gettop(L) - nargs;
    lua_rawgeti(L, LUA_REGISTRYINDEX, trace_stack_ref);
    lua_insert(L, base);
    ScriptRun run;
    const int status = lua_pcall(L, nargs, nresults, base);
    if (status != 0)
        report_failure(L);
    lua_remove(L, base);
    if (status != 0)
        drop_stopped_hooks(L, -1);
    return status;
}

static std::string url_escaped(const std::string &text)
{
    char *e = curl_easy_escape(nullptr, text.c_str(), (int)text.size());
    std::string out = e ? e : "";
    curl_free(e);
    return out;
}

void lua_report_error(const std::string &message)
{
    static const char *const own[] = {"data/script/system", "data/script/events",
                                      "data/script/kavoui", "data/script/tutorial"};
    bool ours = false;
    for (const char *dir : own)
        ours = ours || message.find(dir) != std::string::npos;
    if (!ours)
        return;
    for (const std::string &seen : errorsList)
        if (seen == message)
            return;
    errorsList.push_back(message);

    // The report page's host is a setting; without one nothing is sent.
    char host[CONFIG_FIELD] = "";
    if (!::config || ::config->getKey("reporthost", host, sizeof host) != 0 || !host[0])
        return;
    const char *nick = get_master_nick_clean();
    // Each value encoded, so that a message cannot add or change fields.
    std::string body = "build=" + url_escaped(luaReportBuildVersion) +
                       "&username=" + url_escaped(nick ? nick : "") +
                       "&error=" + url_escaped(message) + "\n\n**Stack trace:**\n" +
                       url_escaped(luaStackTrace);
    std::string url = std::string("https://") + host + "/kavo_report_error.php?source=lua";
    std::thread t = submit_statistics_report(url.c_str(), body.c_str());
    if (t.joinable())
        t.detach();
}

void print_debug(lua_State *L, const char *message)
{
    push_chat_message(message, 4, 1);
    lua_pushstring(L, message);
    lua_error(L);
    // lua_error does not return.
    abort();
}

void adapt_dpi_value(float *value, float factor)
{
    *value *= factor;
}

void adapt_dpi_value(int *value, float factor)
{
    *value = (int)((float)*value * factor);
}

// ---- Script API of the host

static int set_build_version(lua_State *L)
{
    if (lua_gettop(L) != 1)
        return 0;
    const int n = luaL_checkinteger(L, 1);
    if (n < 220702 || n > 230700)
        return 0;
    lua_pushinteger(L, n);
    const char *text = lua_tostring(L, -1);
    luaReportBuildVersion = text;
    lua_setglobal(L, "BUILD_VERSION");
    return 0;
}

static int set_event_hook(lua_State *L)
{
    if (lua_gettop(L) != 2)
        print_debug(L, "Usage: set_event_hook(string hook_name, function callback)");
    const char *name = luaL_checkstring(L, 1);
    for (int i = 0; i < KV_NUM_HOOKS; i++) {
        if (strcmp(name, KV_HOOK_NAMES[i]) != 0)
            continue;
        if (hooks[i] != -2)
            luaL_unref(L, LUA_REGISTRYINDEX, hooks[i]);
        hooks[i] = -2;
        if (lua_isfunction(L, 2)) {
            lua_pushvalue(L, 2);
            hooks[i] = luaL_ref(L, LUA_REGISTRYINDEX);
        }
        break;
    }
    return 0;
}

// hook_set_running(name): startup.lua's dispatcher names the set whose
// function it calls (nil after); returns the name it replaces.
static int hook_set_running(lua_State *L)
{
    if (running_set[0])
        lua_pushstring(L, running_set);
    else
        lua_pushnil(L);
    n_strncpyz(running_set, lua_isstring(L, 1) ? lua_tostring(L, 1) : "", sizeof running_set);
    script_budget_used =
        (script_budget_used & ~USED_SET_NAME) | (running_set[0] ? USED_SET_NAME : 0);
    return 1;
}

// Registered as the API's rows are, their numbers checked the same way.
static const ApiRow host_functions[] = {
    {"hook_set_running", hook_set_running},
    {"set_build_version", set_build_version},
    {"set_event_hook", set_event_hook},
    {"read_replay", read_replay},
    {nullptr, nullptr},
};

void register_host_functions(lua_State *L)
{
    register_api_rows(L, host_functions);
}

// ---- The host

DIRodAvoruvo::DIRodAvoruvo()
    : L(nullptr), own_handler(false), last_load_failed(0), in_viewport(false), keyboard_on(false),
      config(nullptr)
{
    console_text[0] = 0;
    // Start-up scripts may reach the host through get_lua_wrapper.
    lw = this;
    setup();
}

DIRodAvoruvo::~DIRodAvoruvo()
{
    if (hooked == L)
        hooked = nullptr;
    if (L)
        lua_close(L);
    L = nullptr;
    for (int &h : hooks)
        h = -2;
    delete config;
    if (lw == this)
        lw = nullptr;
}

void DIRodAvoruvo::set_config(Config *c)
{
    if (c != config)
        delete config;
    config = c;
}

static void open_library(lua_State *L, lua_CFunction open)
{
    lua_pushcfunction(L, open);
    lua_call(L, 0, 0);
}

static void keep_field(lua_State *L, const char *table, const char *field, const char *key)
{
    lua_getglobal(L, table);
    lua_getfield(L, -1, field);
    lua_setfield(L, LUA_REGISTRYINDEX, key);
    lua_pop(L, 1);
}

void DIRodAvoruvo::setup()
{
    // A new state's errors are its own: none is folded into an old count.
    folded.clear();
    L = lua_newstate(capped_alloc, nullptr);
    lua_atpanic(L, [](lua_State *S) -> int {
        fprintf(stderr, "Lua panic: %s\n", lua_isstring(S, -1) ? lua_tostring(S, -1) : "?");
        return 0;
    });
    hooked = L;
    hook_interval = HOOK_TICK;
    lua_sethook(L, budget_hook, LUA_MASKCOUNT, HOOK_TICK);
    lua_pushcfunction(L, trace_stack);
    open_library(L, luaopen_base);
    open_library(L, luaopen_math);
    open_library(L, luaopen_string);
    lua_getglobal(L, "string");
    lua_pushcfunction(L, checked_rep);
    lua_setfield(L, -2, "rep");
    lua_pop(L, 1);
    open_library(L, luaopen_table);
    open_library(L, luaopen_io);
    open_library(L, luaopen_package);
    open_library(L, luaopen_os);
    open_library(L, luaopen_bit);
    // require("bit") finds the linked-in module.
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    lua_pushcfunction(L, luaopen_bit);
    lua_setfield(L, -2, "bit");
    lua_getfield(L, -2, "loaders");
    lua_rawgeti(L, -1, 1);
    lua_setfield(L, LUA_REGISTRYINDEX, REG_PRELOAD_SEARCHER);
    lua_pop(L, 3);

    register_api_functions(L);

    keep_field(L, "io", "open", REG_IO_OPEN);
    keep_field(L, "io", "lines", REG_IO_LINES);
    keep_field(L, "io", "input", REG_IO_INPUT);
    keep_field(L, "io", "output", REG_IO_OUTPUT);
    lua_pushcfunction(L, trace_stack);
    trace_stack_ref = luaL_ref(L, LUA_REGISTRYINDEX);

    setup_default();

    lua_pushstring(L, "5.55");
    lua_setglobal(L, "KAVOSLAM_VERSION");
    lua_pushstring(L, "220701");
    lua_setglobal(L, "BUILD_VERSION");
    export_api_globals(L);

    clear_hooks();
    parse_file("startup.lua");
    setup_default();
}

// table.field = fn (nil for none), raw, when the global table exists.
static void set_field_function(lua_State *L, const char *table, const char *field, lua_CFunction fn)
{
    raw_get_global(L, table);
    if (lua_istable(L, -1)) {
        if (fn)
            lua_pushcfunction(L, fn);
        else
            lua_pushnil(L);
        raw_set_field(L, lua_gettop(L) - 1, field);
    }
    lua_pop(L, 1);
}

// The sandbox's reset, run protected after every script load: raw reads
// and writes only, so a script's metatables cannot raise in it.
static int setup_default_body(lua_State *L)
{
    raw_register(L, "read_replay", read_replay);
    set_field_function(L, "io", "open", host_io_open);
    raw_register(L, "dofile", host_dofile);
    raw_register(L, "loadfile", host_loadfile);
    static const char *const os_removed[] = {"execute", "exit",      "getenv", "remove",
                                             "rename",  "setlocale", "tmpname"};
    for (const char *name : os_removed)
        set_field_function(L, "os", name, nullptr);
    set_field_function(L, "io", "popen", nullptr);

    // Beyond the names above: file names through io.lines, io.input and
    // io.output take io.open's checks, no loader takes precompiled chunks,
    // and require reads Lua files of data/script/ only (no native code).
    set_field_function(L, "io", "lines", host_io_lines);
    set_field_function(L, "io", "input", host_io_input);
    set_field_function(L, "io", "output", host_io_output);
    raw_register(L, "loadstring", host_loadstring);
    raw_register(L, "load", host_load);
    raw_get_global(L, "package");
    if (!lua_istable(L, -1)) {
        // A script dropped the package table: require needs it back.
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        raw_set_global(L, "package");
    }
    const int package = lua_gettop(L);
    lua_pushnil(L);
    raw_set_field(L, package, "loadlib");
    lua_pushliteral(L, "data/script/?.lua");
    raw_set_field(L, package, "path");
    lua_pushliteral(L, "");
    raw_set_field(L, package, "cpath");
    raw_get_field(L, package, "preload");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        raw_set_field(L, package, "preload");
    }
    lua_pushcfunction(L, luaopen_bit);
    raw_set_field(L, lua_gettop(L) - 1, "bit");
    lua_pop(L, 1);
    lua_newtable(L);
    lua_getfield(L, LUA_REGISTRYINDEX, REG_PRELOAD_SEARCHER);
    lua_rawseti(L, -2, 1);
    lua_pushcfunction(L, searcher_script);
    lua_rawseti(L, -2, 2);
    raw_set_field(L, package, "loaders");
    lua_pop(L, 1);
    return 0;
}

void DIRodAvoruvo::setup_default()
{
    if (lua_cpcall(L, setup_default_body, nullptr) != 0)
        report_failure(L);
}

void DIRodAvoruvo::clear_hooks()
{
    for (int &h : hooks) {
        if (h != -2 && L)
            luaL_unref(L, LUA_REGISTRYINDEX, h);
        h = -2;
    }
}

// What "startup.lua" did to the globals. Every full load runs it again
// after the hooks are gone; a startup script that sets itself up once
// behind a global of its own ("if not done then ... done = true end")
// would find the guard set and add none of its hooks again. So the globals
// its runs set, changed or removed get their values from before its first
// run back first, and each run finds the globals as the first did.
static const char *REG_STARTUP_BEFORE = "kv.startup.before";
static const char *REG_STARTUP_SET = "kv.startup.set";
// Stands for "no such global" among the values kept.
static char startup_none;

// The table kept in the registry under key (made when missing), on the
// stack.
static void registry_table(lua_State *L, const char *key)
{
    lua_getfield(L, LUA_REGISTRYINDEX, key);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, key);
    }
}

// A shallow copy of the globals, kept for note_startup_globals.
static int copy_globals(lua_State *L)
{
    lua_newtable(L);
    const int copy = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX)) {
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_rawset(L, copy);
    }
    lua_setfield(L, LUA_REGISTRYINDEX, REG_STARTUP_BEFORE);
    return 0;
}

// set[name] = the value before (startup_none for none), unless a value
// was kept for the name already. The name is at index k (absolute), the
// copy before the run at index before.
static void keep_first_value(lua_State *L, int set, int before, int k)
{
    lua_pushvalue(L, k);
    lua_rawget(L, set);
    const bool known = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (known)
        return;
    lua_pushvalue(L, k);
    lua_pushvalue(L, k);
    lua_rawget(L, before);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_pushlightuserdata(L, &startup_none);
    }
    lua_rawset(L, set);
}

// Compares the globals with the copy from before the run and keeps the
// earlier value of every global the run set, changed or removed.
static int note_startup_globals(lua_State *L)
{
    lua_getfield(L, LUA_REGISTRYINDEX, REG_STARTUP_BEFORE);
    if (!lua_istable(L, -1))
        return 0;
    const int before = lua_gettop(L);
    registry_table(L, REG_STARTUP_SET);
    const int set = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX)) {
        const int k = lua_gettop(L) - 1;
        lua_pushvalue(L, k);
        lua_rawget(L, before);
        const bool same = lua_rawequal(L, -1, -2) != 0;
        lua_pop(L, 2);
        if (!same)
            keep_first_value(L, set, before, k);
    }
    lua_pushnil(L);
    while (lua_next(L, before)) {
        const int k = lua_gettop(L) - 1;
        lua_pushvalue(L, k);
        lua_rawget(L, LUA_GLOBALSINDEX);
        const bool gone = lua_isnil(L, -1);
        lua_pop(L, 2);
        if (gone)
            keep_first_value(L, set, before, k);
    }
    lua_pushnil(L);
    lua_setfield(L, LUA_REGISTRYINDEX, REG_STARTUP_BEFORE);
    return 0;
}

// Runs one of the three above protected; a failure (out of memory) leaves
// the globals as they are and nothing on the stack.
static void startup_globals_step(lua_State *L, lua_CFunction step)
{
    if (lua_cpcall(L, step, nullptr) != 0)
        lua_pop(L, 1);
}

// Puts back the values kept by note_startup_globals.
static int restore_startup_globals(lua_State *L)
{
    lua_getfield(L, LUA_REGISTRYINDEX, REG_STARTUP_SET);
    if (!lua_istable(L, -1))
        return 0;
    const int set = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, set)) {
        lua_pushvalue(L, -2);
        if (lua_touserdata(L, -2) == &startup_none)
            lua_pushnil(L);
        else
            lua_pushvalue(L, -2);
        lua_rawset(L, LUA_GLOBALSINDEX);
        lua_pop(L, 1);
    }
    return 0;
}

// Loads the file whose path is the light userdata and runs it.
static int load_and_run(lua_State *L)
{
    const char *path = (const char *)lua_touserdata(L, 1);
    lua_pop(L, 1);
    if (load_source_file(L, path) != 0)
        return lua_error(L);
    lua_call(L, 0, 0);
    return 0;
}

int DIRodAvoruvo::parse_file(const char *line)
{
    return load(line, true);
}

int DIRodAvoruvo::parse_file2(const char *line)
{
    return load(line, false);
}

int DIRodAvoruvo::load(const char *line, bool full)
{
    if (!line)
        line = "";
    if (hooks[HOOK_UNLOAD] != -2)
        unload_callback();
    last_load_failed = 0;

    // The file name is the first word, the arguments what follows the
    // blanks after it.
    char name[65];
    char args[256];
    const char *p = line;
    while (*p == ' ' || *p == '\t')
        p++;
    size_t n = 0;
    while (p[n] && !isspace((unsigned char)p[n]))
        n++;
    n_strncpyz(name, p, n + 1 < sizeof name ? (int)n + 1 : (int)sizeof name);
    p += n;
    while (*p && isspace((unsigned char)*p))
        p++;
    n_strncpyz(args, p, sizeof args);

    const bool startup = strcmp(name, "startup.lua") == 0;
    if (full && !startup) {
        clear_hooks();
        startup_globals_step(L, restore_startup_globals);
        parse_file("startup.lua");
    }
    lua_pushstring(L, args);
    raw_set_global(L, full ? "ARG1" : "ARG");
    if (startup)
        startup_globals_step(L, copy_globals);

    int failed = 0;
    int stopped = STOP_NONE;
    char path[256];
    if (!path_is_safe(name, false)) {
        lua_pushfstring(L, "%s: invalid script name", name);
        failed = 1;
    } else {
        snprintf(path, sizeof path, "data/script/%s", name);
        // Reading the file allocates: protected too, like the run.
        ScriptRun run;
        if (lua_cpcall(L, load_and_run, path) != 0) {
            failed = 1;
            stopped = stop_reason;
        }
    }
    if (startup)
        startup_globals_step(L, note_startup_globals);
    if (failed) {
        const char *m = lua_tostring(L, -1);
        char text[1024];
        // A limit's stop may come as a bare memory error: the script and
        // the limit are named with it.
        if (stopped == STOP_BUDGET || stopped == STOP_MEMORY)
            snprintf(text, sizeof text, "Error %s stopped: %s (%s)", path,
                     stopped == STOP_MEMORY ? "it used too much memory" : "it ran too long",
                     m ? m : "");
        else
            snprintf(text, sizeof text, "Error %s", m ? m : "");
        lua_pop(L, 1);
        // A window's context, whichever way it was made (the renderer's
        // own on the usual path), means a chat to show the error in.
        if (SDL_GL_GetCurrentContext())
            push_chat_message(text, 4, 1);
        if (!full)
            lua_report_error(text);
    }
    // The named script's own result: a failed "startup.lua" before it
    // fails no later load.
    last_load_failed = failed;
    setup_default();
    return failed;
}

int DIRodAvoruvo::remove_hooks(const char *name)
{
    raw_get_global(L, "remove_hooks");
    lua_pushstring(L, name ? name : "");
    return call_lua_function(L, 1, 0);
}

void DIRodAvoruvo::update_graphics_dpi()
{
    graphics_dpi = (float)options[OPT_DPISCALE].value;
}

// ---- Hook firing

int scripts_running = 0;

// At the bottom of the state's stack the message handler stays for the
// whole run, so that a hook fired from the host needs only its function
// pushed. A hook fired inside a script's call (the stack is then that
// call's) gets the handler pushed below its function.
static bool handler_at_bottom(lua_State *L)
{
    return lua_tocfunction(L, 1) == trace_stack;
}

bool DIRodAvoruvo::push_hook(int slot)
{
    if (hooks[slot] == -2 || !L)
        return false;
    own_handler = !handler_at_bottom(L);
    if (own_handler)
        lua_rawgeti(L, LUA_REGISTRYINDEX, trace_stack_ref);
    lua_rawgeti(L, LUA_REGISTRYINDEX, hooks[slot]);
    return true;
}

// A hook's call failed, its message on top: reported, and when a limit
// stopped it the hooks of its script go.
static void hook_failed(lua_State *L, int slot)
{
    report_failure(L);
    drop_stopped_hooks(L, slot);
}

// Where the message handler of a hook call with nargs values stands.
static int hook_handler(lua_State *L, int nargs, bool own_handler)
{
    return own_handler ? lua_gettop(L) - nargs - 1 : 1;
}

// The pushed hook of slot and its nargs values: the call's status.
static int call_hook(lua_State *L, int slot, int nargs, bool own_handler)
{
    const int handler = hook_handler(L, nargs, own_handler);
    ScriptRun run;
    const int status = lua_pcall(L, nargs, 0, handler);
    if (status != 0)
        hook_failed(L, slot);
    if (own_handler)
        lua_pop(L, 1);
    return status;
}

static void push_arg(lua_State *L, int v)
{
    lua_pushinteger(L, v);
}

static void push_arg(lua_State *L, const char *v)
{
    lua_pushstring(L, v ? v : "");
}

template <class... A> int DIRodAvoruvo::fire_with(int slot, A... args)
{
    if (!push_hook(slot))
        return 0;
    (push_arg(L, args), ...);
    return call_hook(L, slot, (int)sizeof...(args), own_handler);
}

// The per-frame hooks (draw2d, draw3d, ...) take no values: fired from
// the host, with the handler already at the bottom, they need nothing but
// the call.
__attribute__((noinline)) int DIRodAvoruvo::fire_inside_call(int slot)
{
    return fire_with(slot);
}

// Out of the way of the per-frame call, which then keeps little across it.
static __attribute__((noinline, cold)) void frame_hook_failed(lua_State *L, int slot)
{
    hook_failed(L, slot);
}

int DIRodAvoruvo::fire(int slot)
{
    const int ref = hooks[slot];
    lua_State *const S = L;
    if (ref == -2 || !S)
        return 0;
    // No script running: the stack is the state's own, the handler at its
    // bottom since setup (nothing outside a script's call takes it off).
    if (scripts_running != 0)
        return fire_inside_call(slot);
    lua_rawgeti(S, LUA_REGISTRYINDEX, ref);
    // ScriptRun's work, with what is known here: no script runs (a raw
    // read runs none), so this call is the outermost.
    scripts_running = 1;
    if (__builtin_expect(script_budget_used != 0, 0))
        script_budget_reset();
    const int status = lua_pcall(S, 0, 0, 1);
    if (status != 0)
        frame_hook_failed(S, slot);
    scripts_running = 0;
    return status;
}

int DIRodAvoruvo::fire(int slot, int a)
{
    return fire_with(slot, a);
}

template <class... A> int DIRodAvoruvo::fire_for_result(int slot, A... args)
{
    if (!push_hook(slot))
        return 0;
    (push_arg(L, args), ...);
    const int nargs = (int)sizeof...(args);
    const int own = own_handler ? 1 : 0;
    const int handler = hook_handler(L, nargs, own_handler);
    int status;
    {
        ScriptRun run;
        status = lua_pcall(L, nargs, 1, handler);
    }
    if (status != 0) {
        hook_failed(L, slot);
        lua_pop(L, own);
        return 0;
    }
    const int r = (int)lua_tointeger(L, -1);
    lua_pop(L, 1 + own);
    return r;
}

int DIRodAvoruvo::command_callback(const char *line)
{
    return fire_for_result(HOOK_COMMAND, line);
}

int DIRodAvoruvo::camera_callback()
{
    return fire_for_result(HOOK_CAMERA);
}

int DIRodAvoruvo::console_callback(const unsigned short *text, int type, int tab)
{
    if (hooks[HOOK_CONSOLE] == -2)
        return 0;
    // Three bytes a unit: every unit of the line fits, none is cut.
    int units = uint16len(text);
    if (units > 1023)
        units = 1023;
    console_text[0] = 0;
    if (units > 0)
        utf162char(console_text, text, units);
    return fire_for_result(HOOK_CONSOLE, (const char *)console_text, type, tab);
}

int DIRodAvoruvo::key_event_callback(int key, int down, int scancode)
{
    return fire_for_result(down ? HOOK_KEY_DOWN : HOOK_KEY_UP, key, scancode);
}

int DIRodAvoruvo::key_hold_event_callback(int key, int scancode)
{
    return fire_for_result(HOOK_KEY_HOLD, key, scancode);
}

// Window positions become script pixels while "highdpi" is on.
static void to_script_pixels(int *x, int *y)
{
    if (!options[OPT_HIGHDPI].value || graphics_dpi <= 0)
        return;
    adapt_dpi_value(x, 1.0f / graphics_dpi);
    adapt_dpi_value(y, 1.0f / graphics_dpi);
}

int DIRodAvoruvo::mouse_button_event_callback(int button, int down, int x, int y)
{
    // Wheel amounts (buttons 4 and 5) are not positions.
    if (button >= 1 && button <= 3)
        to_script_pixels(&x, &y);
    return fire_for_result(down ? HOOK_MOUSE_BUTTON_DOWN : HOOK_MOUSE_BUTTON_UP, button, x, y);
}

int DIRodAvoruvo::mouse_move_callback(int x, int y)
{
    to_script_pixels(&x, &y);
    return fire_for_result(HOOK_MOUSE_MOVE, x, y);
}

int DIRodAvoruvo::joint_select_callback(int player, int joint)
{
    return fire_with(HOOK_JOINT_SELECT, player, joint);
}

int DIRodAvoruvo::body_select_callback(int player, int body)
{
    return fire_with(HOOK_BODY_SELECT, player, body);
}

int DIRodAvoruvo::spec_select_player_callback(int player, int body, int joint)
{
    return fire_with(HOOK_SPEC_SELECT_PLAYER, player, body, joint);
}

int DIRodAvoruvo::draw_viewport_callback()
{
    int status = 0;
    if (hooks[HOOK_DRAW_VIEWPORT] != -2) {
        in_viewport = true;
        status = fire(HOOK_DRAW_VIEWPORT);
        in_viewport = false;
    }
    // A script's draw effect lasts until the end of the next viewport pass.
    free_lua_effect();
    return status;
}

int DIRodAvoruvo::pre_draw_callback()
{
    if (IsGameMinimized())
        return 0;
    return fire(HOOK_PRE_DRAW);
}

int DIRodAvoruvo::trigger_callback(int player1, int player2, int index1, int index2)
{
    return fire_with(HOOK_MOD_TRIGGER, player1, player2, index1, index2);
}

int DIRodAvoruvo::downloader_complete_callback(const char *name)
{
    return fire_with(HOOK_DOWNLOADER_COMPLETE, name);
}

int DIRodAvoruvo::filebrowser_select_callback(const char *path)
{
    return fire_with(HOOK_FILEBROWSER_SELECT, path);
}

// ---- Queues

void DIRodAvoruvo::queue_downloader_complete_callback(const std::string &name)
{
    std::lock_guard<std::mutex> lock(download_done_mutex);
    download_done_queue.push_back(name);
}

// The entries leave the queue under the lock and reach the scripts after
// it, newest first: a hook may take the lock itself (get_downloads).
template <class F> static void drain(std::mutex &mutex, std::vector<std::string> &queue, F fire_one)
{
    std::vector<std::string> taken;
    {
        std::lock_guard<std::mutex> lock(mutex);
        taken.swap(queue);
    }
    for (size_t i = taken.size(); i-- > 0;)
        fire_one(taken[i].c_str());
}

void DIRodAvoruvo::downloader_async_callback()
{
    drain(download_done_mutex, download_done_queue,
          [this](const char *name) { downloader_complete_callback(name); });
}

void DIRodAvoruvo::queue_filebrowser_select_callback(const std::string &path)
{
    std::lock_guard<std::mutex> lock(file_select_mutex);
    file_select_queue.push_back(path);
}

void DIRodAvoruvo::filebrowser_async_callback()
{
    drain(file_select_mutex, file_select_queue,
          [this](const char *path) { filebrowser_select_callback(path); });
}
