#include "kv_console.h"
#include "kv_console_online.h"
#include "kv_login.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <strings.h>
#include <string>

#include <sys/stat.h>

#include "beatdown.h"
#include "damage.h"
#include "dirfiles.h"
#include "downloader.h"
#include "drawstuff.h"
#include "font.h"
#include "game.h"
#include "history.h"
#include "gui/truetypefont.h"
#include "kv_chat.h"
#include "kv_custom.h"
#include "kv_draw.h"
#include "kv_game.h"
#include "kv_localize.h"
#include "kv_matchmake.h"
#include "kv_network.h"
#include "kv_sound.h"
#include "load_mod.h"
#include "matchmake_client.h"
#include "lua_wrapper.h"
#include "music.h"
#include "options.h"
#include "povray.h"
#include "replay.h"
#include "render.h"
#include "kv_shaderloader.h"
#include "rules.h"
#include "save_file.h"
#include "screenshot.h"
#include "sdl.h"
#include "string_util.h"
#include "struct.h"
#include "unicode.h"
#include "util.h"
#include "world.h"
#include "world_shader.h"

// ---- Flame cache command

static const char *const flame_cache_file = "data/flames.dat";
static const char *const loadflame_usage =
    "Usage: /loadflame 0|1 <flameid> <flameid> <flameid> <flameid> <flameid>";
// The choice /loadflame made, applied once the cache is at hand.
static int pending_flame_player = 0;
static int pending_flame_ids[5] = {0, 0, 0, 0, 0};
// Set while a /loadflame waits for the cache download: a cache that
// arrives for another reason must not strip the player's flames.
static bool flames_pending = false;

static bool read_flame_cache()
{
    const int n = load_cache_flame(flame_cache_file, flame_cache, FLAME_CACHE_RECORDS - 1);
    flame_cache_size = n > 0 ? n : 0;
    if (n <= 0) {
        console_print("Unable to load data/flames.dat. Please try again later.", 4);
        return false;
    }
    return true;
}

static void apply_pending_flames()
{
    player_t *p = get_player(pending_flame_player);
    if (!p)
        return;
    for (int k = 0; k < 5; k++) {
        const int id = pending_flame_ids[k];
        if (id >= 1 && id < flame_cache_size)
            p->custom.flame_items[k] = flame_cache[id];
        else
            memset(&p->custom.flame_items[k], 0, sizeof p->custom.flame_items[k]);
    }
}

int api_loadflame(const char *args)
{
    int player = -1, ids[5] = {0, 0, 0, 0, 0};
    const int n = args ? sscanf(args, "%i %i %i %i %i %i", &player, &ids[0], &ids[1], &ids[2],
                                &ids[3], &ids[4])
                       : 0;
    if (n < 1 || (player != 0 && player != 1)) {
        console_print(loadflame_usage, 4);
        return 1;
    }
    // The choice is taken before a stale cache is dropped, so the flames
    // asked for now are the ones the finished download applies.
    pending_flame_player = player;
    memcpy(pending_flame_ids, ids, sizeof ids);
    struct stat st;
    bool fetch = stat(flame_cache_file, &st) != 0;
    if (!fetch && time(nullptr) - st.st_mtime > 86400) {
        remove(flame_cache_file);
        flame_cache_size = 0;
        fetch = true;
    }
    if (fetch) {
        flames_pending = true;
        console_print("Downloading flames cache.", 4);
        downloader_fetch_flames();
        return 1;
    }
    // Read once: the cache stays loaded for the run.
    if (flame_cache_size == 0 && !read_flame_cache())
        return 1;
    for (int id : ids) {
        // Ids run 1 .. count - 1: the count itself names no record read.
        if (id < 0 || id >= flame_cache_size) {
            console_print(loadflame_usage, 4);
            console_print(va("Flameid ranges from 1 to %i", flame_cache_size - 1), 4);
            return 1;
        }
    }
    apply_pending_flames();
    return 0;
}

void api_load_flame_deferred()
{
    flame_cache_size = 0; // the cache file is new
    if (!flames_pending)
        return;
    flames_pending = false;
    if (read_flame_cache())
        apply_pending_flames();
}

namespace
{

// The redirect file of the command that runs; null otherwise.
SaveFile *console_file = nullptr;
void (*chat_listener)(const char *, int) = nullptr;

void chat(const char *text, int type = 4)
{
    if (chat_listener)
        chat_listener(text, type);
    push_chat_message(text, type);
}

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
        p += len;
    }
    for (int i = n; i < max; i++)
        words[i][0] = 0;
    return n;
}

// ---- The remembered account

void api_rememberme(const char *)
{
    // The typed account when both parts were typed, else the running one.
    if (get_temp_nick()[0] && get_temp_password()[0]) {
        set_username(get_temp_nick());
        set_password(get_temp_password());
    }
    store_login_info_s(get_master_nick(), get_master_password(), true);
    console_print("Your account is remembered!", 4);
}
void api_forgetme(const char *)
{
    store_login_info_s("", "", false);
    console_print("Your account is forgotten! Next time you launch the game you'll need to log in "
                  "again.",
                  4);
}

// ---- Connection and room commands

// A typed argument for a line to the server: it ends at a line break.
std::string one_line_arg(const char *text)
{
    std::string s = text ? text : "";
    s.resize(s.find_first_of("\r\n") == std::string::npos ? s.size() : s.find_first_of("\r\n"));
    return s;
}

void api_spec(const char *)
{
    net_send_spec();
    chat("joining spectators");
}

void api_emote(const char *arg)
{
    if (online()) {
        send_line(va("emote %s\n", one_line_arg(arg).c_str()));
        return;
    }
    char text[33];
    n_strncpyz(text, arg ? arg : "", sizeof text);
    int player = get_gamestate()->selected_player;
    set_emote(player >= 0 ? player : 0, text, 10);
    play_shout();
}

void api_enter(const char *)
{
    net_send_enter();
}

void api_pass(const char *arg)
{
    net_send_pass(arg ? arg : "");
}

} // namespace

void api_join(const char *arg)
{
    net_connect_lobby(arg ? arg : "");
}

namespace
{

// The player name, then the rest of the line after the blanks that follow.
void api_whisper_cmd(const char *arg)
{
    const char *p = skip_blanks(arg ? arg : "");
    char name[32] = "";
    int len = 0;
    while (p[len] && p[len] != ' ' && p[len] != '\t')
        len++;
    n_strncpyz(name, std::string(p, (size_t)len).c_str(), sizeof name);
    char text[256];
    n_strncpyz(text, skip_blanks(p + len), sizeof text);
    net_send_whisper(name, text);
}

void api_connect(const char *arg)
{
    char host[256] = "", ignored[256] = "";
    int port = 22000;
    if (!arg || sscanf(arg, "%255s %i %255s", host, &port, ignored) < 1)
        return;
    matchmake_client_disconnect();
    // A name is looked up by the connection off the frame loop; only a
    // text that cannot be a host is refused here.
    if (strpbrk(host, ":/\\\"") || (int)strlen(host) > 200) {
        chat(va("Error: invalid url %s", host));
        chat("Usage: /connect <url port>");
        return;
    }
    net_connect(va("%s:%i", host, port));
}

void api_reconnect(const char *)
{
    matchmake_client_disconnect();
    char address[256];
    n_strncpyz(address, net_last_connected(), sizeof address);
    if (address[0])
        net_connect(address);
}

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

// ---- Match, replay, world and objects

void api_set_cmd(const char *arg)
{
    api_set(arg, false);
}

void api_reset_cmd(const char *)
{
    api_reset();
}

void api_load_mod_cmd(const char *arg)
{
    api_load_mod(arg);
}

void api_export_world_cmd(const char *arg)
{
    api_export_world(arg);
}

void api_export_rules_cmd(const char *arg)
{
    api_export_rules(arg);
}

void api_load_replay_cmd(const char *arg)
{
    api_load_replay(arg);
}

void api_save_replay_cmd(const char *arg)
{
    api_save_replay(arg);
}

void api_shader(const char *arg)
{
    int id = 0, reload = 1;
    float v[4] = {0, 0, 0, 0};
    int n = sscanf(arg, "%i %f %f %f %f %i", &id, &v[0], &v[1], &v[2], &v[3], &reload);
    if (n < 6)
        reload = 1;
    // Text that gives no number would wipe setting 0: show the usage.
    if (n < 1) {
        chat("Usage: /worldshader <id x y z w>");
        return;
    }
    if (n == 1) {
        float out[4] = {0, 0, 0, 0};
        get_world_shader(id, out);
        chat(va("%.2f %.2f %.2f %.2f", out[0], out[1], out[2], out[3]));
        return;
    }
    if (reload == 1)
        set_world_shader(id, v[0], v[1], v[2], v[3]);
    else
        set_world_shader_noreload(id, v[0], v[1], v[2], v[3]);
}

} // namespace

char world_shader_in_use[128];

void api_load_world_shader(const char *arg)
{
    if (!path_is_safe(arg, false) || load_world_shader(va("data/shader/%s", arg)) != 0) {
        chat(va("unable to load data/shader/%s", arg));
        return;
    }
    n_strncpyz(world_shader_in_use, arg, sizeof world_shader_in_use);
    reload_chat();
}

namespace
{

void api_export_world_shader(const char *arg)
{
    // One bare file name: the export creates or truncates it.
    if (!path_is_safe(arg, true) || export_world_shader(va("data/shader/%s", arg)) != 0)
        chat(va("unable to export to data/shader/%s", arg));
}

void api_povshot(const char *arg)
{
    if (!path_is_safe(arg, false) || povshot(va("raytrace/%s", arg)) != 0) {
        chat(va("unable to create file raytrace/%s", arg));
        return;
    }
    chat(va("saved file to raytrace/%s", arg));
}

void api_screenshot(const char *)
{
    dsWriteScreenshots();
}

void api_clearblood(const char *)
{
    if (options[OPT_SHADERS].value)
        dsClearBloodStains();
}

void api_opener(const char *arg)
{
    if (!arg || !*skip_blanks(arg)) {
        chat("Usage: /opener 0|1");
        return;
    }
    int p = atoi(arg);
    if (p < 0 || p > 1) {
        chat("Usage: /opener 0|1");
        return;
    }
    const opener_t &o = get_player(p)->openers;
    if (!o.name[0]) {
        chat("Opener only available after first turn");
        return;
    }
    int wins = o.values[0], losses = o.values[1], draws = o.values[2];
    if (!o.values[3]) {
        chat(va("%s", o.name));
    } else if (!o.word[0]) {
        chat(va("%s win: %i lose: %i draw: %i", o.name, wins, losses, draws));
    } else {
        chat(va("%s (%s by %s) win: %i lose: %i draw: %i", o.name, o.text, o.word, wins, losses,
                draws));
    }
}

void api_run_opener(const char *arg)
{
    char opener[256] = "";
    int player = -1;
    int n = sscanf(arg, "%255s %i", opener, &player);
    if (n < 1 || !opener[0]) {
        chat("Usage: /runopener opener [0|1]");
        return;
    }
    gamestate_t *gs = get_gamestate();
    if (n < 2)
        player = gs->selected_player >= 0 ? gs->selected_player : 0;
    else if (player < 0 || player > 1) {
        chat("error: invalid playerid");
        return;
    }
    if (!players_accept_input(true, false)) {
        chat("error: command not available now");
        return;
    }
    mussle_run_opener(player, opener);
}

// The three object commands differ in the slot kind only.
struct obj_kind_t {
    const char *cmd;
    int slots;
    bool full_values;
    const char *slot_word;  // "body", "jointid", "floorid"
    const char *slot_error; // "Invalid bodypart (0 to %i)" ...
    const char *load_help;
    const char *loadfull_help;
    const char *loadfull_usage;
    const char *unloadall_msg;
};

const obj_kind_t obj_body = {
    "obj",
    23,
    true,
    "body",
    "Invalid bodypart (0 to %i)",
    "/obj load custom/uke/head.obj [playerid bodyid colorid alpha textured dynamic partless "
    "shading]",
    "/obj loadfull custom/uke/head.obj - load on all bodyparts",
    "Usage: /obj loadfull custom/uke/head.obj",
    "Unloaded all objects",
};
const obj_kind_t obj_joint = {
    "objjoint",
    20,
    true,
    "jointid",
    "Invalid jointid (0 to %i)",
    "/objjoint load custom/uke/head.obj [playerid jointid colorid alpha textured dynamic "
    "partless shading]",
    "/objjoint loadfull custom/uke/head.obj - load on all joints",
    "Usage: /objjoint loadfull custom/uke/neck.obj",
    "Unloaded all joint objects",
};
const obj_kind_t obj_floor = {
    "objfloor",
    4,
    false,
    "floorid",
    "Invalid floorid (0 to %i)",
    "/objfloor load custom/uke/head.obj [playerid floorid]",
    "/objfloor loadfull custom/uke/head.obj - load on all floors",
    "Usage: /objfloor loadfull custom/uke/neck.obj",
    "Unloaded all floor objects",
};

int obj_load(const obj_kind_t &k, int player, int slot, const char *file, int color, int alpha,
             int textured, int dynamic, int partless, int shading)
{
    if (&k == &obj_body)
        return dsLoadBodyObjFile(player, slot, file, color, alpha, textured, dynamic, partless,
                                 shading);
    if (&k == &obj_joint)
        return dsLoadJointObjFile(player, slot, file, color, alpha, textured, dynamic, partless,
                                  shading);
    return dsLoadFloorObjFile(player, slot, file);
}

void obj_unload(const obj_kind_t &k, int player, int slot)
{
    if (&k == &obj_body)
        dsUnloadBodyObj(player, slot);
    else if (&k == &obj_joint)
        dsUnloadJointObj(player, slot);
    else
        dsUnloadFloorObj(player, slot);
}

void obj_usage(const obj_kind_t &k)
{
    chat(va("Usage: /%s <load|unload|unloadall|loadfull|help>", k.cmd));
}

void obj_command(const obj_kind_t &k, const char *arg)
{
    char word[256] = "";
    if (!arg || sscanf(arg, "%255s", word) < 1) {
        obj_usage(k);
        return;
    }
    const char *rest = skip_blanks(strstr(arg, word) + strlen(word));
    if (!strcmp(word, "help")) {
        chat(k.load_help);
        chat(va("/%s unload <playerid %s>", k.cmd, &k == &obj_body ? "bodyid" : k.slot_word));
        chat(va("/%s unloadall", k.cmd));
        chat(k.loadfull_help);
        return;
    }
    if (!strcmp(word, "load")) {
        char file[256] = "";
        int v[8] = {0, 0, 26, 255, 1, -1, -1, 1};
        int got = 0;
        if (sscanf(rest, "%255s", file) == 1) {
            const char *p = skip_blanks(strstr(rest, file) + strlen(file));
            int max = k.full_values ? 8 : 2;
            while (got < max) {
                int failed = 0, value = 0;
                const char *next = readInt(p, &value, &failed);
                if (failed)
                    break;
                v[got++] = value;
                p = next;
            }
        }
        if (v[0] < 0 || v[0] > 1) {
            chat("Invalid playerid (0 or 1)");
            return;
        }
        if (v[1] < 0 || v[1] >= k.slots) {
            chat(va(k.slot_error, k.slots - 1));
            return;
        }
        if (k.full_values && v[2] >= 140) {
            chat(va("Invalid colorid (0 to %i)", 139));
            return;
        }
        // A model file comes from a path the player, a script or a server
        // typed: it must stay in the game folder.
        if (!strstr(file, ".obj") || !path_is_safe(file, false)) {
            chat("Invalid filename");
            return;
        }
        int r = obj_load(k, v[0], v[1], file, v[2], v[3], v[4], v[5], v[6], v[7]);
        if (r != 0 && !(r == 2 && &k == &obj_joint)) {
            chat(va("Unable to load %s", file));
            return;
        }
        if (!k.full_values) {
            chat(va("loaded %s on player %i floorid %i", file, v[0], v[1]));
            return;
        }
        const custom_obj_t &slot = &k == &obj_body ? get_player(v[0])->custom.objs[v[1]]
                                                   : get_player(v[0])->custom.obj_joints[v[1]];
        chat(va("loaded %s on player %i %s %i colorid %i alpha %i textured %i dynamic %i "
                "partless %i shading %i",
                file, v[0], k.slot_word, v[1], v[2], v[3], slot.textured, slot.dynamic,
                slot.partless, slot.shading));
        if (r == 2)
            chat(va("Unable to load texture for %s", file));
        return;
    }
    if (!strcmp(word, "unload")) {
        int v[2] = {0, 0};
        sscanf(rest, "%i %i", &v[0], &v[1]);
        if (v[0] < 0 || v[0] > 1) {
            chat("Invalid playerid (0 or 1)");
            return;
        }
        if (v[1] < 0 || v[1] >= k.slots) {
            chat(va(k.slot_error, k.slots - 1));
            return;
        }
        obj_unload(k, v[0], v[1]);
        chat(va("Unloaded player %i %s %i", v[0], k.slot_word, v[1]));
        return;
    }
    if (!strcmp(word, "unloadall")) {
        for (int p = 0; p < 2; p++)
            for (int s = 0; s < k.slots; s++)
                obj_unload(k, p, s);
        chat(k.unloadall_msg);
        return;
    }
    if (!strcmp(word, "loadfull")) {
        char file[256] = "";
        if (sscanf(rest, "%255s", file) < 1) {
            chat(k.loadfull_usage);
            return;
        }
        if (!path_is_safe(file, false))
            return;
        for (int p = 0; p < 2; p++)
            for (int s = 0; s < k.slots; s++)
                obj_load(k, p, s, file, &k == &obj_body ? 26 + s : 26, &k == &obj_body ? 255 : 1, 1,
                         -1, -1, 1);
        return;
    }
    chat("Invalid option");
    obj_usage(k);
}

void api_obj(const char *arg)
{
    obj_command(obj_body, arg);
}
void api_obj_joint(const char *arg)
{
    obj_command(obj_joint, arg);
}
void api_obj_floor(const char *arg)
{
    obj_command(obj_floor, arg);
}

// ---- View, sound, language and options

void api_option_cmd(const char *arg)
{
    api_option(arg);
}

void api_resolution(const char *arg)
{
    if (options[OPT_FULLSCREEN].value)
        return;
    int w = 0, h = 0;
    if (sscanf(arg, "%i %i", &w, &h) < 2 || w < 768 || h < 480) {
        chat("Resolution is too small");
        return;
    }
    printf("api_resolution %dx%d\n", w, h);
    fflush(stdout);
    w_deferred = w;
    h_deferred = h;
    update_deferred = 1;
}

void display_switch(const char *arg, int option, const char *name)
{
    if (!arg) {
        chat(va("%s is %s", name, options[option].value ? "on" : "off"));
        return;
    }
    options[option].value = atoi(arg);
}

void api_altimeter(const char *arg)
{
    display_switch(arg, OPT_ALTIMETER, "altimeter");
}
void api_speedometer(const char *arg)
{
    display_switch(arg, OPT_SPEEDOMETER, "speedometer");
}
void api_damagemeter(const char *arg)
{
    display_switch(arg, OPT_DAMAGEMETER, "damagemeter");
}
void api_scoringmeter(const char *arg)
{
    display_switch(arg, OPT_SCORINGMETER, "scoringmeter");
}
void api_benchmark(const char *arg)
{
    display_switch(arg, OPT_BENCHMARK, "benchmark");
}
void api_smoothcam(const char *arg)
{
    display_switch(arg, OPT_SMOOTHCAM, "smoothcam");
}

void api_smartcam(const char *arg)
{
    options[OPT_SMARTCAM].value = arg ? atoi(arg) : 0;
    chat(options[OPT_SMARTCAM].value ? "smart camera toggled on." : "smart camera toggled off.");
}

void api_zoomplayer(const char *arg)
{
    int p = arg ? atoi(arg) : 0;
    if (p < 0 || p >= get_worldstate()->num_players)
        return;
    gamestate_t *gs = get_gamestate();
    gs->selected_player = p;
    gs->selected_body = 0;
}

void api_set_dof(const char *arg)
{
    if (!dof_supported()) {
        chat("Failed to enable depth of field");
        return;
    }
    const char *a = arg ? arg : "";
    if (!strcmp(a, "on") || !strcmp(a, "enable") || !strcmp(a, "1")) {
        options[OPT_DEPTHOFFIELD].value = 1;
        chat("Depth of field toggled on");
    } else if (!strcmp(a, "off") || !strcmp(a, "disable") || !strcmp(a, "0")) {
        options[OPT_DEPTHOFFIELD].value = 0;
        chat("Depth of field toggled off");
    } else {
        chat("/depthoffield <on|off>");
        chat(options[OPT_DEPTHOFFIELD].value ? "Depth of field: on" : "Depth of field: off");
    }
}

void api_frameskip(const char *) {}

bool word_is(const char *w, const char *full, const char *short_form)
{
    return !strcmp(w, full) || (short_form && !strcmp(w, short_form));
}

void playing()
{
    chat(va("Playing: %s", get_track_name()));
}

void api_music(const char *arg)
{
    if (!arg) {
        chat("Usage: /music help - show music options");
        return;
    }
    char w[8][256];
    read_words(arg, w, 8);
    const char *c = w[0];
    if (word_is(c, "pause", "pa")) {
        pause_music();
        chat("Music paused");
    } else if (word_is(c, "resume", "re")) {
        resume_music();
        chat("Music resumed");
    } else if (word_is(c, "next", "ne")) {
        play_next_track();
        playing();
    } else if (word_is(c, "prev", "pr")) {
        play_prev_track();
        playing();
    } else if (word_is(c, "stop", "st")) {
        chat("Music stopped");
        stop_music();
    } else if (word_is(c, "start", "sta")) {
        play_next_track();
        playing();
    } else if (word_is(c, "play", "pl") && w[1][0]) {
        int r;
        if (strstr(w[1], ".ogg"))
            r = path_is_safe(w[1], false) ? play_track(w[1]) : 3;
        else
            r = play_user(w[1]);
        if (r == 0) {
            playing();
        } else if (r == 1) {
            chat(va("%s doesn't have any custom tracks", w[1]));
            chat(va("/download %s - to download his music files", w[1]));
        } else if (r == 2) {
            chat("Unable to play music, sounds are disabled");
        } else {
            chat("Error loading music");
        }
    } else if (!strcmp(c, "playtrack")) {
        if (path_is_safe(w[1], false))
            play_track(w[1]);
    } else if (!strcmp(c, "playuser")) {
        play_user(w[1]);
    } else if (word_is(c, "volume", "v")) {
        if (w[1][0])
            set_music_volume(atoi(w[1]));
        chat(va("Volume: %i", get_music_volume()));
    } else if (word_is(c, "queue", "q")) {
        chat("=== Music queued ===");
        chat(va("Playing from %s", get_music_username()));
        int n = get_num_tracks();
        if (n < 1)
            chat("empty");
        for (int i = 0; i < n; i++)
            chat(va("^10%c^08%i %s", i == get_current_track() ? '*' : '#', i, get_track_queue(i)));
    } else if (word_is(c, "list", "l")) {
        if (!w[1][0])
            chat("Usage: /music list username");
        else
            api_dir_list(va("%s ogg", w[1]));
    } else if (!strcmp(c, "normal")) {
        set_playlist_type(0);
        chat("Playlist: normal");
    } else if (!strcmp(c, "repeat")) {
        set_playlist_type(2);
        chat("Playlist: repeat");
    } else if (!strcmp(c, "random")) {
        set_playlist_type(1);
        chat("Playlist: random");
    } else if (!strcmp(c, "status")) {
        chat(va("Playing: %s [%i/%i] [%i/%i] %s", get_track_name(), get_music_volume(),
                get_max_volume(), get_current_track(), get_num_tracks(), get_playlist_type()));
    } else if (word_is(c, "help", "h")) {
        static const char *lines[] = {
            "/music status - info about current playlist/track",
            "/music queue - list tracks in queue",
            "/music list username - list custom/username tracks",
            "/music normal|repeat|random - control what track is played next",
            "/music play custom/kavo/track1.ogg - play a specific track",
            "/music play kavo - play all tracks from custom/kavo",
            "/music volume [0-128] - set music volume",
            "/music start|stop|pause|resume|next|prev",
        };
        for (const char *l : lines)
            chat(l);
    } else {
        chat("Usage: /music help - show music commands");
    }
}

int width_font_id()
{
    int slot = 2;
    int type = localization ? localization->getFontType() : 0;
    if (type == 3)
        slot = 8;
    else if (type == 2)
        slot = 6;
    else if (type == 1)
        slot = 4;
    return KV_FONTS ? KV_FONTS->slot[slot] : slot;
}

void api_language(const char *arg)
{
    char w[8][256];
    int n = read_words(arg, w, 8);
    const char *c = w[0];
    if (n < 1) {
        chat("Usage: /language help - show commands");
    } else if (!strcmp(c, "help")) {
        chat("/language use <language>");
        chat("/language default - use english");
        chat("/language check - show missing localization");
        chat("/language list - show available language");
        chat("/language info - show localization info");
        chat("/language length - show width of texts");
    } else if (!strcmp(c, "use") && w[1][0]) {
        // The language name becomes one file of data/language/.
        int failed = 1;
        if (localization && path_is_safe(w[1], true)) {
            localization->defaultLocale();
            failed = localization->open(va("data/language/%s.txt", w[1]));
        }
        if (failed) {
            chat("Language file not found");
            options[OPT_LANGUAGE].value = 0;
        } else {
            chat(va("Language file: %s", localization->getFilename()));
            options[OPT_LANGUAGE].value = 1;
        }
    } else if (!strcmp(c, "default")) {
        if (localization)
            localization->defaultLocale();
        chat("Language set to default");
        options[OPT_LANGUAGE].value = 0;
    } else if (!strcmp(c, "check")) {
        if (!localization || !localization->getFilename()[0]) {
            chat("Current language is English");
            return;
        }
        int listed = 0;
        for (int i = 0; i < LOCALIZE_TEXTS; i++) {
            if (localize[i].text == default_local[i].text) {
                chat(va("%s %s", localize[i].key.c_str(), localize[i].text.c_str()));
                listed++;
            }
        }
        if (!listed)
            chat("All text localized");
    } else if (!strcmp(c, "list")) {
        refresh_locales_list();
        kv_vector<char *> *files = get_dir_files(6);
        if (!files || files->size() == 0) {
            chat("No language files available");
            return;
        }
        chat("Available language files:");
        for (int i = 0; i < files->size(); i++)
            chat((*files)[i]);
    } else if (!strcmp(c, "info")) {
        if (localization && localization->getFilename()[0])
            chat(va("Language file: %s", localization->getFilename()));
        else
            chat("Language: English");
        int type = localization ? localization->getFontType() : 0;
        chat(type == 3   ? "Font: chinese.ttf"
             : type == 2 ? "Font: kanji.ttf"
             : type == 1 ? "Font: locale.ttf"
                         : "Font: kavoslam.ttf");
    } else if (!strcmp(c, "width")) {
        TrueTypeFont font(width_font_id());
        if (w[1][0] && localization && localization->getLocalize(w[1])) {
            const localize_t *row = localization->getLocalize(w[1]);
            chat("Key DefaultWidth LocaleWidth");
            chat(va("%s %i %i", row->key.c_str(), font.getWidth(default_local[row->id].text),
                    font.getWidth(row->text)));
        } else if (w[1][0]) {
            const char *rest = skip_blanks(skip_blanks(arg) + strlen(w[0]));
            chat(va("Width %i: %s", font.getWidth(rest), rest));
        } else {
            chat("Key DefaultWidth LocaleWidth");
            for (int i = 0; i < LOCALIZE_TEXTS; i++)
                chat(va("%s %i %i", localize[i].key.c_str(), font.getWidth(default_local[i].text),
                        font.getWidth(localize[i].text)));
        }
    } else {
        chat("Usage: /language help - show commands");
    }
}

void api_quit_cmd(const char *)
{
    api_quit();
}

// A crash on request is no feature a player, a script or a server needs.
void api_invokecrash(const char *) {}

// ---- Chat lines and messages

void api_chatlines(const char *arg)
{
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

void api_exec_cmd(const char *arg)
{
    api_exec(arg);
}

void api_help_cmd(const char *arg)
{
    api_help(arg);
}

void api_fullhelp_cmd(const char *)
{
    api_help("full");
}

void api_echo_cmd(const char *arg)
{
    api_echo(arg);
}

void api_load_script2_cmd(const char *arg)
{
    api_load_script2(arg);
}

void api_load_script_cmd(const char *arg)
{
    api_load_script(arg);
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
    {"reset", "rt", "", api_reset_cmd, 0, 3, 1},
    {"pass", "pa", "<password>", api_pass, 2, 1, 0},
    {"login", "lo", "<user> <pwd>", api_login, 2, 1, 0},
    {"rememberme", "rm", "", api_rememberme, 0, 3, 0},
    {"forgetme", "fm", "", api_forgetme, 0, 3, 0},
    {"history", "hi", "", api_history, 0, 3, 0},
    {"closetab", "ct", "", api_closetab, 0, 3, 0},
    {"addtab", "at", "<name>", api_addtab, 1, 3, 0},
    {"whisper", "whisper", "<playername> <msg>", api_whisper_cmd, 2, 1, 0},
    {"loadmod", "lm", "<modname.kvm>", api_load_mod_cmd, 1, 2, 1},
    {"loadscript", "ls", "<filename.lua>", api_load_script_cmd, 1, 3, 0},
    {"removehooks", "rh", "<hookname>", api_remove_hooks, 1, 3, 0},
    {"resolution", "re", "<width> <height>", api_resolution, 1, 3, 1},
    {"frameskip", "fs", "<0|1>", api_frameskip, 2, 3, 0},
    {"option", "opt", "<key> <#>", api_option_cmd, 1, 3, 0},
    {"zoomplayer", "zp", "<0|1>", api_zoomplayer, 2, 3, 0},
    {"smoothcamera", "smc", "<0|1>", api_smoothcam, 2, 3, 0},
    {"smartcamera", "sc", "<0|1>", api_smartcam, 2, 3, 0},
    {"exportworld", "ew", "<filename.kvm>", api_export_world_cmd, 1, 3, 0},
    {"exportrules", "er", "<filename.kvm>", api_export_rules_cmd, 1, 3, 0},
    {"connect", "co", "<url port>", api_connect, 1, 3, 0},
    {"reconnect", "rec", "", api_reconnect, 0, 3, 0},
    {"povshot", "ps", "<filename.pov>", api_povshot, 1, 3, 0},
    {"quit", "qu", "", api_quit_cmd, 0, 3, 0},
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
    {"loadreplay", "lr", "<filename.rpl>", api_load_replay_cmd, 1, 3, 0},
    {"savereplay", "sr", "<filename.rpl>", api_save_replay_cmd, 1, 3, 0},
    {"loadflame", "lf", "<0|1> <id id id id id>", [](const char *a) { api_loadflame(a); }, 1, 3, 0},
    {"cacheflames", "cf", "", api_cache_flames, 0, 3, 0},
    {"refreshkavoshop", "rks", "", api_refresh_shop, 0, 3, 0},
    {"echo", "ec", "[type] <message>", api_echo_cmd, 1, 3, 0},
    {"centerprint", "cp", "<message>", api_centerprint, 2, 3, 0},
    {"screenshot", "ss", "", api_screenshot, 0, 3, 0},
    {"exec", "ex", "<filename.kvs>", api_exec_cmd, 1, 3, 0},
    {"music", "ms", "[help]", api_music, 2, 3, 0},
    {"opener", "ope", "<0|1>", api_opener, 2, 3, 0},
    {"depthoffield", "dof", "<0|1>", api_set_dof, 2, 3, 0},
    {"lobby", "lob", "", api_lobby, 2, 3, 0},
    {"gameserver", "gs", "", api_gameserver, 2, 3, 0},
    {"language", "lang", "", api_language, 2, 3, 0},
    {"matchmake", "ma", "mod minbelt maxbelt", api_matchmake, 2, 3, 0},
    {"help", "he", "", api_help_cmd, 2, 3, 0},
    {"fullhelp", "fh", "", api_fullhelp_cmd, 2, 3, 1},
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
    {"loadscript2", "ls2", "<filename.lua>", api_load_script2_cmd, 1, 3, 0},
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
    for (int i = 0; named_file_commands[i]; i++)
        if (!strcmp(row.name, named_file_commands[i]))
            return !plain_name(args);
    for (int i = 0; file_commands[i]; i++)
        if (!strcmp(row.name, file_commands[i]))
            return true;
    return false;
}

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
        char *gt = strchr(args, '>');
        if (gt && gt[1]) {
            n_strncpyz(redirect, skip_blanks(gt + 1), sizeof redirect);
            *gt = 0;
        }
    }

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
    char line[1023 * 3 + 1];
    line[0] = 0;
    utf162char(line, text, n);
    return parse_api_cmd(line, origin);
}

void handle_console_input(int tab, const char *line)
{
    if (!line || !line[0])
        return;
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

void api_reset()
{
    if (offline())
        hit_button_newgame();
    else if (online())
        send_line("reset\n");
}

void api_set(const char *text, bool quiet)
{
    game_rules_t *target = offline() ? &cfg_game_rules : &game_rules;
    int form = get_gamestate()->game_type;
    if (!text || !*skip_blanks(text)) {
        set_chat_lines(44);
        for (int i = 0; i < NUM_SETTINGS_LOOKUP && settings[i].name; i++) {
            std::string next = get_game_rule(settings[i].name, form, &newgame_game_rules);
            std::string cur = get_game_rule(settings[i].name, form, target);
            if (next != cur)
                console_print(va("^02%s: %s -> %s", settings[i].name, next.c_str(), cur.c_str()),
                              4);
            else
                console_print(va("%s: %s", settings[i].name, cur.c_str()), 4);
        }
        return;
    }
    char keyword[256] = "", value[256] = "";
    sscanf(text, "%255s %255[^\n]", keyword, value);
    if (keyword[0] && value[0]) {
        if (online()) {
            send_line(va("set %s %s\n", keyword, value));
        } else {
            if (!strcmp(keyword, "curtf")) {
                n_strncpyz(keyword, "tf", sizeof keyword);
                target = &game_rules;
            }
            set_gr(keyword, value, target);
        }
    }
    if (offline() && !quiet) {
        if (!strcmp(keyword, "curtf")) {
            n_strncpyz(keyword, "tf", sizeof keyword);
            target = &game_rules;
        }
        chat(get_game_rule(keyword, form, target));
    }
}

void api_load_mod(const char *name)
{
    char n[256];
    if (strstr(name, ".kvm"))
        n_strncpyz(n, name, sizeof n);
    else
        snprintf(n, sizeof n, "%s.kvm", name);
    // A world name becomes a path under data/mod/.
    if (!path_is_safe(n, false)) {
        chat(va("Unable to load mod %s", n));
        return;
    }
    if (offline()) {
        n_strncpyz(cfg_game_rules.mod, n, sizeof cfg_game_rules.mod);
        clear_preset_gamerules();
        hit_button_newgame();
    } else if (online()) {
        const char *slash = strrchr(n, '/');
        send_line(va("set mod %s\n", slash ? slash + 1 : n));
    }
}

void api_load_replay(const char *name)
{
    if (!path_is_safe(name, false)) {
        chat(va("Unable to open replay/%s", name));
        return;
    }
    // The cache loader puts "replay/" in front itself.
    load_replay_cache(name, options[OPT_REPLAYCACHE].value == 2,
                      strchr(name, '/') != nullptr, false);
}

// A name typed with its extension keeps it as typed and gets no second one.
static int replay_stem_length(const char *name)
{
    const int len = (int)strlen(name);
    return len > 4 && strcasecmp(name + len - 4, ".rpl") == 0 ? len - 4 : len;
}

void my_replay_path(const char *name, char *path, int size)
{
    const int stem = replay_stem_length(name);
    if (stem < (int)strlen(name))
        snprintf(path, (size_t)size, "replay/my replays/%s", name);
    else
        snprintf(path, (size_t)size, "replay/my replays/%s.rpl", name);
}

void api_save_replay(const char *name)
{
    char path[512];
    if (!path_is_safe(name, false)) {
        chat("unable to save replay");
        return;
    }
    my_replay_path(name, path, sizeof path);
    mkdir_ifneeded(path);
    gamestate_t *gs = get_gamestate();
    if (!strstr(name, "--localreplaytempfile"))
        snprintf(gs->fight_name, sizeof gs->fight_name, "%.*s", replay_stem_length(name), name);
    bool room_names = false;
    if (gs->replay_mode == 0) {
        if (gs->game_type == 0) {
            n_strncpyz(gs->author, get_master_nick(), sizeof gs->author);
            n_strncpyz(get_player(0)->name, get_master_nick(), sizeof get_player(0)->name);
            for (int i = 1; i < get_worldstate()->num_players && i < MAX_FIGHTERS; i++)
                n_strncpyz(get_player(i)->name, players_names[i], sizeof get_player(i)->name);
        } else {
            room_names = true;
        }
    }
    if (save_replay(path, room_names) == 0)
        chat(va("saved %s", path));
    else
        chat("unable to save replay");
}

namespace
{

// World exports go below data/mod/ as ".kvm" files; a bare name goes
// there. The path is written to out; false when refused.
bool export_path(const char *name, char *out, size_t size)
{
    if (!name || !path_is_safe(name, false) || !ends_with(name, ".kvm"))
        return false;
    if (!strncmp(name, "data/mod/", 9)) {
        if (!name[9])
            return false;
        snprintf(out, size, "%s", name);
        return true;
    }
    if (strchr(name, '/'))
        return false;
    snprintf(out, size, "data/mod/%s", name);
    return true;
}

} // namespace

int api_export_world(const char *name)
{
    char path[512];
    if (!export_path(name, path, sizeof path)) {
        chat(va("unable to export to %s", name ? name : ""));
        return 1;
    }
    mkdir_ifneeded(path);
    if (export_world(get_kv_world(), path) != 0) {
        chat(va("unable to export to %s", name));
        return 1;
    }
    chat(va("World information exported to %s", path));
    return 0;
}

int api_export_rules(const char *name)
{
    char path[512];
    if (!export_path(name, path, sizeof path)) {
        chat(va("unable to export to %s", name ? name : ""));
        return 1;
    }
    mkdir_ifneeded(path);
    if (export_gamerules(get_kv_world(), path) != 0) {
        chat(va("unable to export to %s", name));
        return 1;
    }
    chat(va("Game rules exported to %s", path));
    return 0;
}

void api_option(const char *text)
{
    char name[256] = "";
    int value = 0;
    int n = sscanf(text ? text : "", "%255s %i", name, &value);
    if (n >= 2) {
        int r = set_kv_option(name, value);
        if (r == 1)
            chat("Invalid option");
        else if (r == 2)
            chat("This option must be set from the option menu");
        return;
    }
    if (n == 1) {
        for (int i = 0; i < NUM_OPTIONS; i++) {
            if (options[i].name && !strcmp(options[i].name, name)) {
                chat(va("%s %i", name, options[i].value));
                return;
            }
        }
        chat("Invalid option");
    }
}

void api_quit()
{
    run = 0;
}

static void load_script_reporting(const char *line, const char *message)
{
    if (!line)
        line = "";
    if (load_script2(line) != 0) {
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
