/*
 * Runs console commands: a typed, scripted, server-sent or file line is matched against the apis
 * table and its handler called with the rest of the line. handle_console_input takes what the user
 * types; a slash command that parse_api_cmd does not handle is offered to the script hook and then
 * to the server. parse_api_cmd checks the line's origin before a redirect is opened or a handler
 * runs. Redirected output goes through console_file, shared by console_open, console_print and
 * console_close, so it must be printed between open and close.
 */
#include "kv_console.h"
#include "kv_console_commands.h"
#include "kv_console_online.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dirfiles.h"
#include "font.h"
#include "kv_chat.h"
#include "kv_draw.h"
#include "kv_game.h"
#include "kv_matchmake.h"
#include "kv_network.h"
#include "lua_wrapper.h"
#include "rules.h"
#include "save_file.h"
#include "sdl.h"
#include "string_util.h"
#include "struct.h"
#include "unicode.h"
#include "util.h"

namespace
{

// The redirect file of the command that runs; null otherwise.
SaveFile *console_file = nullptr;
void (*chat_listener)(const char *, int) = nullptr;

} // namespace

namespace console
{

void chat(const char *text, int type)
{
    if (chat_listener)
        chat_listener(text, type);
    push_chat_message(text, type);
}

// Game types other than 0 and 1 make both online and offline false, so neither is the negation of
// the other.
bool online()
{
    return get_gamestate()->game_type == 1;
}

bool offline()
{
    return get_gamestate()->game_type == 0;
}

// A line for the game server; a failed send is a lost connection.
void send_line(const char *line)
{
    if (!network || network->send_buf(line) < 0)
        net_error();
}

bool ends_with(const char *s, const char *ext)
{
    size_t n = strlen(s), e = strlen(ext);
    // The length test comes first: with "a" and ".txt", s + n - e would point three bytes before
    // the string. The match is case-sensitive, so "A.TXT" fails.
    return n >= e && strcmp(s + n - e, ext) == 0;
}

const char *skip_blanks(const char *s)
{
    while (*s == ' ' || *s == '\t')
        s++;
    return s;
}

// Reads up to max words of text (each at most 255 bytes).
int read_words(const char *text, char (*words)[256], int max)
{
    // Null text counts as empty. words must have room for max entries; those past the last word
    // found become empty strings, so a caller may read all of them without checking the count.
    // With max 3, "a b" gives 2 and leaves words[2] empty.
    int n = 0;
    const char *p = text ? text : "";
    while (n < max) {
        p = skip_blanks(p);
        if (!*p)
            break;
        int len = 0;
        while (p[len] && p[len] != ' ' && p[len] != '\t')
            len++;
        int copy = len < 255 ? len : 255;
        memcpy(words[n], p, copy);
        words[n][copy] = 0;
        n++;
        // Moves by the full length, not the copied one, so the tail of a word over 255 bytes is
        // dropped and not read as the next word.
        p += len;
    }
    for (int i = n; i < max; i++)
        words[i][0] = 0;
    return n;
}

} // namespace console

using namespace console;

namespace
{

// ---- Echo, help and the dummy rows

void api_dummy(const char *)
{
    chat("Unknown command. Use /help for help.");
}

void api_ghostjoint(const char *) {}

bool row_listed(const api_cmd_t &row)
{
    int type = get_gamestate()->game_type;
    if (type == 1)
        return row.where != 2;
    if (type == 0)
        return row.where != 1;
    return false;
}

// ---- Chat lines and messages

void api_chatlines(const char *arg)
{
    // arg is not null when parse_api_cmd calls this: the table gives the command arg_mode 1, which
    // stops there without an argument. Text that is not a number gives 0.
    set_chat_lines(atoi(arg));
}

void api_centerprint(const char *arg)
{
    const char *text = arg ? arg : "";
    if (online()) {
        char line[1024];
        n_strncpyz(line, text, sizeof line);
        send_line(va("centerprint %s\n", line));
    } else if (offline()) {
        center_print(get_worldstate(), KV_FONTS ? KV_FONTS->slot[MEDIUM] : MEDIUM, cur_color_text,
                     3, text, "", "", 0, 0);
    }
}

// Rows for the entry points of another form: the argument is not taken,
// or the result is not wanted.
template <void (*entry)()> void no_argument(const char *)
{
    entry();
}
template <int (*entry)(const char *)> void result_unused(const char *arg)
{
    entry(arg);
}

void api_remove_hooks(const char *arg)
{
    if (DIRodAvoruvo *host = get_lua_wrapper())
        host->remove_hooks(arg ? arg : "");
}

} // namespace

// The slash command that logs in; built with the online match.

const api_cmd_t apis[] = {
    {"clear", "cl", "- Clears the chat", api_clear_chat, 0, 3, 0},
    {"chatlines", "chl", "<number>", api_chatlines, 1, 3, 0},
    {"set", "se", "<name> [value]", api_set_cmd, 2, 3, 0},
    {"emote", "em", "<message>", api_emote, 2, 3, 1},
    {"shout", "sh", "<message>", api_shout, 2, 3, 1},
    {"spec", "sp", "- Spectate", api_spec, 0, 1, 1},
    {"enter", "en", "- Re-join", api_enter, 0, 1, 1},
    {"addbuddy", "ab", "<playername", api_add_buddy, 1, 3, 1},
    {"removebuddy", "rb", "<playername", api_remove_buddy, 1, 3, 1},
    {"listbuddy", "lb", "- Lists your buddies", api_list_buddy, 0, 3, 1},
    {"ignore", "ig", "- Player ignore list", api_ignore, 1, 3, 1},
    {"list", "li", "- Lists all servers", api_list, 0, 3, 1},
    {"dir", "di", "<username> [*|ogg|tga|wav|dat]", api_dir_list, 2, 3, 1},
    {"refresh", "rf", "- Refresh servers list", api_refresh, 0, 3, 1},
    {"search", "sa", "<playername>", api_search, 2, 3, 1},
    {"download", "dl", "<playername>", api_download, 1, 3, 1},
    {"join", "jo", "<room>", api_join, 2, 3, 1},
    {"reset", "rt", "", no_argument<api_reset>, 0, 3, 1},
    {"pass", "pa", "<password>", api_pass, 2, 1, 0},
    {"login", "lo", "<user> <pwd>", api_login, 2, 1, 0},
    {"rememberme", "rm", "", api_rememberme, 0, 3, 0},
    {"forgetme", "fm", "", api_forgetme, 0, 3, 0},
    {"history", "hi", "", api_history, 0, 3, 0},
    {"closetab", "ct", "", api_closetab, 0, 3, 0},
    {"addtab", "at", "<name>", api_addtab, 1, 3, 0},
    {"whisper", "whisper", "<playername> <msg>", api_whisper_cmd, 2, 1, 0},
    {"loadmod", "lm", "<modname.kvm>", api_load_mod, 1, 2, 1},
    {"loadscript", "ls", "<filename.lua>", api_load_script, 1, 3, 0},
    {"removehooks", "rh", "<hookname>", api_remove_hooks, 1, 3, 0},
    {"resolution", "re", "<width> <height>", api_resolution, 1, 3, 1},
    {"frameskip", "fs", "<0|1>", api_frameskip, 2, 3, 0},
    {"option", "opt", "<key> <#>", api_option, 1, 3, 0},
    {"zoomplayer", "zp", "<0|1>", api_zoomplayer, 2, 3, 0},
    {"smoothcamera", "smc", "<0|1>", api_smoothcam, 2, 3, 0},
    {"smartcamera", "sc", "<0|1>", api_smartcam, 2, 3, 0},
    {"exportworld", "ew", "<filename.kvm>", result_unused<api_export_world>, 1, 3, 0},
    {"exportrules", "er", "<filename.kvm>", result_unused<api_export_rules>, 1, 3, 0},
    {"connect", "co", "<url port>", api_connect, 1, 3, 0},
    {"reconnect", "rec", "", api_reconnect, 0, 3, 0},
    {"povshot", "ps", "<filename.pov>", api_povshot, 1, 3, 0},
    {"quit", "qu", "", no_argument<api_quit>, 0, 3, 0},
    {"loadplayer", "lp", "<0|1> <player name>", api_load_player, 1, 2, 0},
    {"loadgui", "lg", "<player name>", api_load_gui, 1, 3, 0},
    {"altimeter", "am", "<0|1>", api_altimeter, 2, 3, 1},
    {"speedometer", "sm", "<0|1>", api_speedometer, 2, 3, 1},
    {"damagemeter", "dm", "<0|1>", api_damagemeter, 2, 3, 1},
    {"scoringmeter", "scm", "<0|1>", api_scoringmeter, 2, 3, 1},
    {"benchmark", "bm", "<0|1>", api_benchmark, 2, 3, 0},
    {"invokecrash", "invokecrash", "", api_invokecrash, 1, 3, 0},
    {"clearblood", "cb", "", api_clearblood, 0, 3, 0},
    {"worldshader", "ws", "<id x y z w>", api_shader, 1, 3, 0},
    {"loadworldshader", "lws", "<shader.inc>", api_load_world_shader, 1, 3, 0},
    {"exportworldshader", "ews", "<shader.inc>", api_export_world_shader, 1, 3, 0},
    {"loadreplay", "lr", "<filename.rpl>", api_load_replay, 1, 3, 0},
    {"savereplay", "sr", "<filename.rpl>", api_save_replay, 1, 3, 0},
    {"loadflame", "lf", "<0|1> <id id id id id>", result_unused<api_loadflame>, 1, 3, 0},
    {"cacheflames", "cf", "", api_cache_flames, 0, 3, 0},
    {"refreshkavoshop", "rks", "", api_refresh_shop, 0, 3, 0},
    {"echo", "ec", "[type] <message>", api_echo, 1, 3, 0},
    {"centerprint", "cp", "<message>", api_centerprint, 2, 3, 0},
    {"screenshot", "ss", "", api_screenshot, 0, 3, 0},
    {"exec", "ex", "<filename.kvs>", api_exec, 1, 3, 0},
    {"music", "ms", "[help]", api_music, 2, 3, 0},
    {"opener", "ope", "<0|1>", api_opener, 2, 3, 0},
    {"depthoffield", "dof", "<0|1>", api_set_dof, 2, 3, 0},
    {"lobby", "lob", "", api_lobby, 2, 3, 0},
    {"gameserver", "gs", "", api_gameserver, 2, 3, 0},
    {"language", "lang", "", api_language, 2, 3, 0},
    {"matchmake", "ma", "mod minbelt maxbelt", api_matchmake, 2, 3, 0},
    {"help", "he", "", api_help, 2, 3, 0},
    {"fullhelp", "fh", "", api_fullhelp, 2, 3, 1},
    {"GET", "get", "", api_dummy, 0, 2, 0},
    {"POST", "post", "", api_dummy, 0, 2, 0},
    {"ECHO", "echo", "", api_dummy, 0, 2, 0},
    {"chat", "ch", "", api_dummy, 1, 3, 0},
    {"runopener", "runopener", "<opener> [0|1]", api_run_opener, 1, 3, 0},
    {"obj", "obj", "", api_obj, 2, 2, 0},
    {"objjoint", "objj", "", api_obj_joint, 2, 2, 0},
    {"objfloor", "objf", "", api_obj_floor, 2, 2, 0},
    {"inventory", "it", "", api_inventory, 0, 3, 0},
    {"buyitem", "bi", "", api_buy_item, 1, 3, 0},
    {"multibuyitem", "mbi", "", api_multi_buy_item, 1, 3, 0},
    {"ghostjoint", "gj", "[help]", api_ghostjoint, 1, 1, 0},
    {"loadscript2", "ls2", "<filename.lua>", api_load_script2, 1, 3, 0},
    {nullptr, nullptr, nullptr, nullptr, 0, 0, 0},
};

namespace
{

// The commands a game server's RUN line may run.
const char *const server_commands[] = {
    "clear",       "chatlines",    "echo",      "centerprint",  "emote",     "shout",
    "help",        "fullhelp",     "set",       "opener",       "altimeter", "speedometer",
    "damagemeter", "scoringmeter", "benchmark", "smoothcamera", nullptr,
};

// The commands a script's run_cmd may not run: each writes or reads a file
// by a name the script gives, or ends the game. A script has its own
// checked file functions for what it may touch.
const char *const file_commands[] = {
    "exportworld", "exportrules",     "povshot",    "exportworldshader", "savereplay",
    "loadreplay",  "loadmod",         "loadscript", "loadscript2",       "exec",
    "download",    "loadworldshader", "loadplayer", "loadgui",           "loadflame",
    "cacheflames", "rememberme",      "forgetme",   "screenshot",        "invokecrash",
    nullptr,
};

// What the shipped scripts' windows run (the world, world-shader and flame
// pickers, the replay save window): a script may run these on a plain name
// inside the command's own folder.
const char *const named_file_commands[] = {"loadmod", "loadworldshader", "savereplay", "loadflame",
                                           nullptr};

// A name that stays in the folder the command reads or writes: no parent
// step, no absolute name, no backslash, no redirect, no control character.
bool plain_name(const char *args)
{
    // args starts at the blank after the command word; null means no argument and passes. It is
    // tested before parse_api_cmd cuts off a redirect, so a '>' is still in it here.
    if (!args)
        return true;
    const char *a = args;
    while (*a == ' ')
        a++;
    if (*a == '/' || strstr(a, ".."))
        return false;
    for (; *a; a++)
        if (*a == '\\' || *a == '>' || (unsigned char)*a < 0x20)
            return false;
    return true;
}

bool refused_from_script(const api_cmd_t &row, const char *args)
{
    // This list must be searched first: its commands are in file_commands too, and the other order
    // would refuse them even with a plain name. A command in neither list may run, so a new one
    // that touches files has to be added to file_commands.
    for (int i = 0; named_file_commands[i]; i++)
        if (!strcmp(row.name, named_file_commands[i]))
            return !plain_name(args);
    for (int i = 0; file_commands[i]; i++)
        if (!strcmp(row.name, file_commands[i]))
            return true;
    return false;
}

// Works the other way round from the script check: what is not listed is refused, so a new command
// stays closed to servers until it is added. Rows are compared by name, so the alias "cl" is
// covered by "clear".
bool allowed_from_server(const api_cmd_t &row)
{
    for (int i = 0; server_commands[i]; i++)
        if (!strcmp(row.name, server_commands[i]))
            return true;
    return false;
}

// Cuts a UTF-8 line after max UTF-16 code units, at a character boundary.
void cut_units(char *s, int max)
{
    int units = 0;
    for (unsigned char *p = (unsigned char *)s; *p;) {
        // The lead byte gives the length of the character; a four-byte one takes two UTF-16 units.
        // With max 255, 254 ASCII letters followed by such a character are cut before it, since
        // 254 + 2 is over 255.
        int len = *p < 0x80 ? 1 : *p < 0xe0 ? 2 : *p < 0xf0 ? 3 : 4;
        int u = len == 4 ? 2 : 1;
        if (units + u > max) {
            *p = 0;
            return;
        }
        units += u;
        for (int i = 0; i < len && *p; i++)
            p++;
    }
}

} // namespace

// Returns 0 when the line was handled, even if only by a usage hint; 1 when it was empty, a
// comment, unknown, refused or its redirect could not be opened; 2 when the command needs an
// online game. handle_console_input goes on to the script hook and the server only after a result
// other than 0.
int parse_api_cmd(const char *text, int origin)
{
    // 1,024 code units at most are taken in, the first 255 are read.
    char line[1024 * 3 + 1];
    n_strncpyz(line, text ? text : "", sizeof line);
    cut_units(line, 255);
    // Trailing tabs, line ends and blanks; leading blanks and tabs.
    char *s = strip(line);
    if (!s[0] || s[0] == '#')
        return 1;

    char *blank = strchr(s, ' ');
    size_t wlen = blank ? (size_t)(blank - s) : strlen(s);
    const api_cmd_t *row = apis;
    for (; row->name; row++) {
        // The first matching row wins, so table order matters: "echo" is the name of one row and
        // the alias of the later ECHO row, and reaches api_echo. Without the length test a typed
        // "s" would already match "set".
        if ((strlen(row->name) == wlen && !strncmp(row->name, s, wlen)) ||
            (strlen(row->alias) == wlen && !strncmp(row->alias, s, wlen)))
            break;
    }
    if (!row->name)
        return 1;

    if (origin == CONSOLE_SERVER && !allowed_from_server(*row)) {
        fprintf(stderr, "Refused server command: %s\n", row->name);
        return 1;
    }
    if (origin == CONSOLE_SCRIPT && refused_from_script(*row, blank)) {
        fprintf(stderr, "Refused script command: %s\n", row->name);
        chat(va("A script may not run /%s", row->name));
        return 1;
    }

    char *args = blank; // from the blank on, null without one
    char redirect[256] = "";
    if (args) {
        // The first '>' splits the line: "fullhelp > list.txt" leaves a single blank as arguments
        // and "list.txt" as the redirect. A '>' at the very end has nothing after it and stays
        // part of the argument.
        char *gt = strchr(args, '>');
        if (gt && gt[1]) {
            n_strncpyz(redirect, skip_blanks(gt + 1), sizeof redirect);
            *gt = 0;
        }
    }

    // arg_mode 0 leaves arg null even when text was typed, 1 ends the command here without an
    // argument, and 2 passes null when there is none.
    const char *arg = nullptr;
    if (row->arg_mode == 1) {
        if (!args) {
            if (row->args_help[0] == '<')
                chat(va("Usage: /%s %s", row->name, row->args_help));
            else
                chat(va("%s %s", row->name, row->args_help));
            return 0;
        }
        arg = skip_blanks(args);
        if (!*arg) {
            fprintf(stderr, "load is empty for key %s\n", s);
            return 0;
        }
    } else if (row->arg_mode == 2 && args) {
        arg = skip_blanks(args);
        if (!*arg)
            arg = nullptr;
    }

    bool opened = false;
    // A server's line may not write files: a redirect would let it replace
    // any text file of the game folder.
    if (redirect[0] && (origin == CONSOLE_SERVER || origin == CONSOLE_SCRIPT)) {
        fprintf(stderr, "Refused %s command: %s > %s\n",
                origin == CONSOLE_SERVER ? "server" : "script", row->name, redirect);
        return 1;
    }
    if (redirect[0]) {
        fprintf(stderr, "console_open %s\n", redirect);
        if (console_open(redirect) != 0) {
            chat(va("Unable to open %s\n", redirect));
            return 1;
        }
        opened = true;
    }
    if (row->where == 1 && !online()) {
        if (opened)
            console_close();
        return 2;
    }
    if (row->handler)
        row->handler(arg);
    if (opened)
        console_close();
    return 0;
}

int parse_api_cmd(const unsigned short *text, int origin)
{
    // 255 units are read of a line: fewer than the converter's bound.
    int n = 0;
    while (text && text[n] && n < 1023)
        n++;
    // One UTF-16 unit takes at most three bytes of UTF-8, as a four-byte character uses two units,
    // so 1023 units and the terminator fit.
    char line[1023 * 3 + 1];
    line[0] = 0;
    utf162char(line, text, n);
    return parse_api_cmd(line, origin);
}

void handle_console_input(int tab, const char *line)
{
    if (!line || !line[0])
        return;
    // A tab of type 5 sends everything to matchmake_send, so the table's commands cannot be run
    // from it: "/abc" goes out as "abc" and "hello" as "say hello".
    if (tab > 0 && get_chat_tab_type(tab) == 5) {
        if (line[0] == '/' && line[1]) {
            push_chat_message(line, 0);
            matchmake_send(va("%s\n", line + 1));
        } else {
            matchmake_send(va("say %s\n", line));
        }
        return;
    }
    if (line[0] == '/' && line[1]) {
        const char *cmd = line + 1;
        int r = parse_api_cmd(cmd, CONSOLE_USER);
        if (r == 0)
            return;
        DIRodAvoruvo *lw = get_lua_wrapper();
        // The script hook is asked only after the table did not handle the line, so it cannot
        // replace a built-in command that returned 0. A non-zero result from it ends the handling;
        // otherwise, when online, the server gets the line without its slash.
        if (lw && lw->command_callback(cmd) != 0)
            return;
        if (!online()) {
            chat(r == 2 ? "command is only available during multiplayer"
                        : "Unknown command. Use /help for help.");
            return;
        }
        send_line(va("%s\n", cmd));
        return;
    }
    if (online()) {
        // In a tab of type 2 the caption is sent as the receiver, so "hi" in a tab captioned abc
        // goes out as "whisper abc hi".
        if (tab > 0 && get_chat_tab_type(tab) == 2)
            send_line(va("whisper %s %s\n", get_chat_tab_caption(tab), line));
        else
            send_line(va("SAY %s\n", line));
        return;
    }
    chat("You are not connected to a server. Use /help for help.");
}

void console_set_listener(void (*listener)(const char *, int))
{
    chat_listener = listener;
}

// A handler that calls chat directly bypasses an open redirect, so output meant to be redirectable
// has to come through here. The type is not written to the file.
void console_print(const char *text, int type)
{
    if (console_file && console_file->fp()) {
        fprintf(console_file->fp(), "%s\n", text);
        return;
    }
    chat(text, type);
}

int console_open(const char *path)
{
    // There is a single console_file, so a redirect still open is committed first. When a line of
    // an exec file opens its own, the outer redirect ends there, and the outer command's
    // console_close later finds nothing to do.
    console_close();
    // Output goes into a text file of the game folder, never over a
    // settings, replay, world or script file.
    if (!path_is_safe(path, false) || !ends_with(path, ".txt"))
        return 1;
    SaveFile *f = new SaveFile;
    if (!f->open(path, "w")) {
        delete f;
        return 1;
    }
    console_file = f;
    return 0;
}

void console_close()
{
    if (!console_file)
        return;
    console_file->commit();
    delete console_file;
    console_file = nullptr;
}

// Runs a command file line by line with origin CONSOLE_FILE, to which neither the server check nor
// the script check applies. exec must therefore stay out of server_commands and in file_commands,
// or a file's lines could run what those callers are refused.
void api_exec(const char *file)
{
    // A file that runs itself ("exec profile.kvs" in profile.kvs) would
    // nest until the stack overflows.
    static int depth = 0;
    if (depth >= EXEC_DEPTH_LIMIT) {
        chat(va("Command files nest deeper than %d: %s not run", EXEC_DEPTH_LIMIT,
                file ? file : ""));
        return;
    }
    // A command file may come from a script or a typed name: it stays in
    // the game folder.
    FILE *f = file && path_is_safe(file, false) ? fopen(kvdata(file, 0), "r") : nullptr;
    if (!f) {
        chat(va("Unable to open %s", file ? file : ""));
        return;
    }
    // Counts this run for as long as the function is active, whichever way it is left. It is made
    // after the early returns, so a refused or missing file does not change depth.
    struct Nest {
        Nest() { depth++; }
        ~Nest() { depth--; }
    } nest;
    char buf[2048];
    while (fgets(buf, sizeof buf, f)) {
        char *s = strip(buf);
        // A login or room password is never shown: only its command word.
        char word[32] = "";
        sscanf(s, "%31s", word);
        if (!strcmp(word, "login") || !strcmp(word, "lo") || !strcmp(word, "pass") ||
            !strcmp(word, "pa"))
            console_print(word, 4);
        else
            console_print(s, 4);
        // The result is not used: an unknown or refused line does not stop the file, and unlike
        // typed input it is not passed on to the script hook or the server.
        parse_api_cmd(s, CONSOLE_FILE);
    }
    fclose(f);
}

void api_echo(const char *text)
{
    if (console_file)
        return;
    chat(text ? text : "", 64);
}

void api_help(const char *argument)
{
    int listed = 0;
    if (!argument || !strcmp(argument, "full")) {
        bool full = argument != nullptr;
        for (const api_cmd_t *row = apis; row->name; row++) {
            // The GET row is the end mark of the full list, so a row placed after it does not show
            // there. The short list does not stop here and goes by in_short_help alone.
            if (full && !strcmp(row->name, "GET"))
                break;
            if ((!full && !row->in_short_help) || !row_listed(*row))
                continue;
            console_print(va("/%s[/%s]  %s", row->name, row->alias, row->args_help), 4);
            listed++;
        }
    } else if (!strcmp(argument, "set")) {
        for (int i = 0; settings[i].name; i++) {
            console_print(va("%s[%s]", settings[i].name, settings[i].alias), 4);
            listed++;
        }
    }
    if (listed)
        set_chat_lines(listed);
}

void api_fullhelp(const char *)
{
    api_help("full");
}

void api_clear_chat(const char *text)
{
    (void)text;
    clear_chat();
}
// Shared by loadscript and loadscript2, which both run load_script2 and differ only in the error
// text. message is a printf format that must take exactly one string. A null line becomes an empty
// string, so load_script2 is not handed null.
static void load_script_reporting(const char *line, const char *message)
{
    if (!line)
        line = "";
    if (load_script2(line) != 0) {
        // The %.255s in the messages bounds the name: the longer prefix has 23 characters, so at
        // most 23 + 255 + 1 = 279 of the 300 bytes are used.
        char text[300];
        snprintf(text, sizeof text, message, line);
        push_chat_message(text, 4);
    }
}

void api_load_script(const char *line)
{
    load_script_reporting(line, "Error loading script: %.255s");
}

void api_load_script2(const char *line)
{
    load_script_reporting(line, "Error loading script2: %.255s");
}
