// Console commands: the command table, its dispatcher, the chat-line
// router, console output and its redirection into a file, command files.
// The handlers of the slash commands are in kv_console_<family>.cpp.
#pragma once

// Where a command line comes from. A game server's RUN line may only run
// the harmless commands (chat, messages, display switches, rules): it
// never touches files, scripts, accounts, connections or options.
enum console_origin_t {
    CONSOLE_USER = 0,   // the chat line, the command-list window
    CONSOLE_FILE = 1,   // /exec and profile.kvs
    CONSOLE_SCRIPT = 2, // the scripts' run_cmd
    CONSOLE_SERVER = 3, // the game server's RUN line
};

// One row of the command table.
struct api_cmd_t {
    const char *name;
    const char *alias;
    const char *args_help;
    void (*handler)(const char *arg); // arg is null when none is given
    int arg_mode;                     // 0 none, 1 required, 2 optional
    int where;                        // 1 online only, 2 listed offline, 3 always
    int in_short_help;
};

// 84 rows and the all-zero end row, in lookup order.
extern const api_cmd_t apis[];

// The dispatcher: 0 handled (also a usage line), 1 not a client command
// (unknown, empty, comment, a redirect that cannot be opened, or refused
// for its origin), 2 needs the online game type.
int parse_api_cmd(const char *text, int origin = CONSOLE_USER);
int parse_api_cmd(const unsigned short *text, int origin = CONSOLE_USER);
// The chat-line router for a committed line of chat tab `tab`.
void handle_console_input(int tab, const char *line);

// One line of console output: into the redirect file while one is open,
// else to the chat.
void console_print(const char *text, int type);
int console_open(const char *path);
void console_close();
// Every chat line the console writes passes here first (the command-list
// window and tests watch it); null for none.
void console_set_listener(void (*listener)(const char *text, int type));

// Runs a command file such as profile.kvs. Command files run from command
// files nest to EXEC_DEPTH_LIMIT files, then are refused with a message.
constexpr int EXEC_DEPTH_LIMIT = 8;
void api_exec(const char *file);
void api_echo(const char *text);
void api_help(const char *argument);
void api_fullhelp(const char *argument);
void api_clear_chat(const char *text);
// Joins the room of that name through the lobby.
void api_join(const char *arg);

// The UTF-8 forms that windows and scripts call.
void api_reset();
void api_set(const char *text, bool quiet);
void api_load_mod(const char *name);
// "/loadflame <player> <id> x5": puts flame-cache records onto the
// player's five flame slots (id 0 empties one), fetching a missing or
// day-old cache first. 0 when the flames were put on.
int api_loadflame(const char *args);
// Puts on the choice of the last /loadflame once the cache has arrived.
void api_load_flame_deferred();
void api_load_replay(const char *name);
void api_save_replay(const char *name);
// "replay/my replays/<name>.rpl"; a name that ends in ".rpl" gets no second one.
void my_replay_path(const char *name, char *path, int size);
// 0 written, 1 refused or failed (reported).
int api_export_world(const char *name);
int api_export_rules(const char *name);
void api_option(const char *text);
void api_quit();
// Load a script (with its arguments) beside the running ones, after the
// leave-game hook; a failure is reported in the chat. The first is the
// Scripts window's and the tutorial screens' form.
// /login <user> <password>
void api_login(const char *line);
void api_load_script(const char *line);
// Loads data/shader/<name> as the user's world shader; on success the
// name is kept in world_shader_in_use, else the chat says it failed.
void api_load_world_shader(const char *name);
// The world-shader file (under data/shader/) last loaded from the console
// or the Shaders window; "" when none.
extern char world_shader_in_use[128];
void api_load_script2(const char *line);

// The room operations of the player pop-up menu, each on a player's name
// (api_whisper: "<name> <message>"; api_scramble: any text).
void api_stats(const char *text);
void api_whisper(const char *text);
void api_mute(const char *text);
void api_unmute(const char *text);
void api_kick(const char *text);
void api_fspec(const char *text);
void api_fenter(const char *text);
void api_spec_all(const char *text);
void api_nudge_up(const char *text);
void api_nudge_down(const char *text);
void api_scramble(const char *text);
void api_op(const char *text);
void api_deop(const char *text);
void api_fknock(const char *text);
