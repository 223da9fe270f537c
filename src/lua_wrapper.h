// The scripting host: one Lua state for the whole run, its sandbox, script
// loading, the event hooks that the match, the network, the GUI and the
// input fire, and the two queues that bring results of other threads to
// the scripts. Main thread, except the two queue_* methods.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "noncopyable.h"

struct lua_State;
class Config;

#define KV_NUM_HOOKS 42

// Hook slots, in the order of KV_HOOK_NAMES.
enum kv_hook {
    HOOK_NEW_GAME = 0,
    HOOK_NEW_MP_GAME,
    HOOK_ENTER_FRAME,
    HOOK_END_GAME,
    HOOK_LEAVE_GAME,
    HOOK_ENTER_FREEZE,
    HOOK_EXIT_FREEZE,
    HOOK_KEY_UP,
    HOOK_KEY_DOWN,
    HOOK_MOUSE_BUTTON_UP,
    HOOK_MOUSE_BUTTON_DOWN,
    HOOK_MOUSE_MOVE,
    HOOK_PLAYER_SELECT,
    HOOK_JOINT_SELECT,
    HOOK_BODY_SELECT,
    HOOK_SPEC_SELECT_PLAYER,
    HOOK_DRAW2D,
    HOOK_DRAW3D,
    HOOK_PLAY,
    HOOK_CAMERA,
    HOOK_CONSOLE,
    HOOK_COMMAND,
    HOOK_MATCH_BEGIN,
    HOOK_UNLOAD,
    HOOK_BOUT_MOUSE_DOWN,
    HOOK_BOUT_MOUSE_UP,
    HOOK_BOUT_MOUSE_OVER,
    HOOK_BOUT_MOUSE_OUTSIDE,
    HOOK_SPEC_MOUSE_DOWN,
    HOOK_SPEC_MOUSE_UP,
    HOOK_SPEC_MOUSE_OVER,
    HOOK_SPEC_MOUSE_OUTSIDE,
    HOOK_DRAW_VIEWPORT,
    HOOK_KEY_HOLD,
    HOOK_PRE_DRAW,
    HOOK_NEW_GAME_MP,
    HOOK_NETWORK_COMPLETE,
    HOOK_NETWORK_ERROR,
    HOOK_POST_DRAW3D,
    HOOK_DOWNLOADER_COMPLETE,
    HOOK_FILEBROWSER_SELECT,
    HOOK_MOD_TRIGGER,
};

// Registry reference of each slot's function; -2 for none.
extern int hooks[KV_NUM_HOOKS];
extern const char *KV_HOOK_NAMES[KV_NUM_HOOKS];
// Script coordinates times graphics_dpi are window pixels while the option
// "highdpi" is on.
extern float graphics_dpi;
// Written by trace_stack during the last failed protected call.
extern std::string luaStackTrace;
// Every error message already reported during this run.
extern std::vector<std::string> errorsList;
extern std::string luaReportBuildVersion;

class DIRodAvoruvo : private NonCopyable
{
  public:
    // Points lw at itself, then builds the interpreter and runs
    // "startup.lua".
    DIRodAvoruvo();
    ~DIRodAvoruvo();

    void setup();
    // Puts the sandbox back over whatever a script changed; run after every
    // load.
    void setup_default();
    // A script line: the file name below data/script/, then its arguments.
    // Full load (hooks replaced, "startup.lua" first, arguments in ARG1);
    // 1 when the named script failed to load or run, else 0.
    int parse_file(const char *line);
    // Additive load: the hooks stay, arguments in ARG; failures reported.
    int parse_file2(const char *line);
    void clear_hooks();
    // Calls the scripts' remove_hooks(name); the protected call's status.
    int remove_hooks(const char *name);

    lua_State *getLuaState() { return L; }
    bool get_keyboard_on() { return keyboard_on; }
    void set_keyboard_on(bool on) { keyboard_on = on; }
    bool get_in_viewport() { return in_viewport; }
    Config *get_config() { return config; }
    // Replaces the scripts' settings file (the host owns the new one).
    void set_config(Config *c);
    int get_last_load_failed() { return last_load_failed; }
    void update_graphics_dpi();

    // ---- Hook firing: 0 (or the call's status) when no function is set;
    // the methods that read a result return it as an integer.
    int new_game_callback() { return fire(HOOK_NEW_GAME); }
    int new_mp_game_callback() { return fire(HOOK_NEW_MP_GAME); }
    int enter_frame_callback() { return fire(HOOK_ENTER_FRAME); }
    int end_game_callback(int end_type) { return fire(HOOK_END_GAME, end_type); }
    int leave_game_callback() { return fire(HOOK_LEAVE_GAME); }
    int enter_freeze_callback() { return fire(HOOK_ENTER_FREEZE); }
    int exit_freeze_callback() { return fire(HOOK_EXIT_FREEZE); }
    int match_begin_callback() { return fire(HOOK_MATCH_BEGIN); }
    int command_callback(const char *line);
    int camera_callback();
    // The chat line as UTF-16; non-zero drops it.
    int console_callback(const unsigned short *text, int type, int tab);
    int key_event_callback(int key, int down, int scancode);
    int key_hold_event_callback(int key, int scancode);
    int mouse_button_event_callback(int button, int down, int x, int y);
    int mouse_move_callback(int x, int y);
    int bout_mouse_down_callback(int row) { return fire(HOOK_BOUT_MOUSE_DOWN, row); }
    int bout_mouse_up_callback(int row) { return fire(HOOK_BOUT_MOUSE_UP, row); }
    int bout_mouse_over_callback(int row) { return fire(HOOK_BOUT_MOUSE_OVER, row); }
    int bout_mouse_outside_callback(int row) { return fire(HOOK_BOUT_MOUSE_OUTSIDE, row); }
    int spec_mouse_down_callback(int row) { return fire(HOOK_SPEC_MOUSE_DOWN, row); }
    int spec_mouse_up_callback(int row) { return fire(HOOK_SPEC_MOUSE_UP, row); }
    int spec_mouse_over_callback(int row) { return fire(HOOK_SPEC_MOUSE_OVER, row); }
    int spec_mouse_outside_callback(int row) { return fire(HOOK_SPEC_MOUSE_OUTSIDE, row); }
    int player_select_callback(int player) { return fire(HOOK_PLAYER_SELECT, player); }
    int joint_select_callback(int player, int joint);
    int body_select_callback(int player, int body);
    int spec_select_player_callback(int player, int body, int joint);
    int draw2d_callback() { return fire(HOOK_DRAW2D); }
    int draw3d_callback() { return fire(HOOK_DRAW3D); }
    int post_draw3d_callback() { return fire(HOOK_POST_DRAW3D); }
    int draw_viewport_callback();
    int pre_draw_callback();
    int new_game_mp_callback() { return fire(HOOK_NEW_GAME_MP); }
    int network_complete_callback() { return fire(HOOK_NETWORK_COMPLETE); }
    int network_error_callback() { return fire(HOOK_NETWORK_ERROR); }
    int play_callback() { return fire(HOOK_PLAY); }
    int trigger_callback(int player1, int player2, int index1, int index2);
    int unload_callback() { return fire(HOOK_UNLOAD); }
    int downloader_complete_callback(const char *name);
    int filebrowser_select_callback(const char *path);

    // ---- Queues: producers on any thread, drains on the main thread.
    void queue_downloader_complete_callback(const std::string &name);
    void downloader_async_callback();
    void queue_filebrowser_select_callback(const std::string &path);
    void filebrowser_async_callback();
    // Held while the download names are read (get_downloads).
    std::mutex download_done_mutex;

  private:
    // Pushes the slot's function; false (nothing pushed) when none is set.
    bool push_hook(int slot);
    // Calls the slot's function with the values; the call's status.
    int fire(int slot);
    int fire(int slot, int a);
    // fire's call from inside a script's call, which pushes its own handler.
    int fire_inside_call(int slot);
    template <class... A> int fire_with(int slot, A... args);
    // The same, for a hook whose result counts: its first result as an
    // integer (0 for a failed call and for values without a number).
    template <class... A> int fire_for_result(int slot, A... args);
    int load(const char *line, bool full);

    lua_State *L;
    // Set by push_hook: the message handler was pushed below the function.
    bool own_handler;
    int last_load_failed;
    bool in_viewport;
    bool keyboard_on;
    Config *config;
    std::vector<std::string> download_done_queue;
    std::vector<std::string> file_select_queue;
    std::mutex file_select_mutex;
    // The UTF-8 copy of a chat line for the console hook.
    char console_text[3 * 1023 + 1];
};

// The one host, set by its constructor; null before and after.
extern DIRodAvoruvo *lw;
DIRodAvoruvo *get_lua_wrapper();

// Protected call of the function below nargs arguments on the stack, with
// trace_stack as message handler; a failure is written to standard error
// and reported. 0 on success, with nresults results left on the stack.
int call_lua_function(lua_State *L, int nargs, int nresults);
// Held by the program's code for as long as it has a script running (a
// protected call it made into the state has not returned): a hook fired
// then is inside that call, with the call's stack, not at the bottom of
// the state's. Every call into the state from outside a script holds one.
extern int scripts_running;
// The limits of the scripts: one call from the program (with every call
// it makes) runs at most SCRIPT_INSTRUCTION_BUDGET instructions and
// SCRIPT_TIME_BUDGET_NS of the thread's processor time, and the
// interpreter holds at most SCRIPT_MEMORY_LIMIT bytes. Past either the
// call fails with a script error, and the hooks of the script that ran
// are removed. A quit signal (SIGTERM, SIGINT) stops a running script.
constexpr long SCRIPT_INSTRUCTION_BUDGET = 100000000;
constexpr long SCRIPT_TIME_BUDGET_NS = 150000000;
constexpr size_t SCRIPT_MEMORY_LIMIT = (size_t)256 << 20;
// A new call's budget; ScriptRun starts one for the outermost call, when
// the last call used any of its own (script_budget_used).
void script_budget_reset();
extern unsigned script_budget_used;
// Watches SIGTERM and SIGINT ahead of the handlers installed so far (the
// window library's, which turn them into a quit event); call after those.
void lua_watch_quit_signal();
struct ScriptRun : private NonCopyable {
    ScriptRun()
    {
        if (scripts_running++ == 0 && script_budget_used)
            script_budget_reset();
    }
    ~ScriptRun() { scripts_running--; }
};
int trace_stack(lua_State *L);
// Reports an error of the game's own scripts, once per message per run.
void lua_report_error(const std::string &message);
// A script's misuse of an API function: a chat line and a Lua error with
// the text. Does not return; no object with a destructor may be live in
// the caller's frame.
[[noreturn]] void print_debug(lua_State *L, const char *message);
void adapt_dpi_value(float *value, float factor);
void adapt_dpi_value(int *value, float factor);

// The one check of a file name that a script gives to a file function
// (io.open and the io functions, loadfile, dofile, require, read_replay and
// the API's file functions). The name is normalised first (empty and "."
// components dropped, so ".//system/x.lua" is "system/x.lua"), then refused
// when it is empty, absolute, holds ".." or a backslash, names the login
// store or startup.lua, or, for writing, lies in the working folder (".")
// or in the game's own script folders of data/script. Accepted: the path
// folder + "/" + the normalised name in out; refused: false, out empty.
bool script_path_allowed(const char *name, bool writes, const char *folder, char *out, size_t size);

// The host's own script functions (set_build_version, set_event_hook,
// read_replay), registered with the rest of the script API.
void register_host_functions(lua_State *L);
int read_replay(lua_State *L);
