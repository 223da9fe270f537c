
#include "sdl.h"
#include "sdl_window.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

#include <ode/ode.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "config.h"
#include "dirfiles.h"
#include "downloader.h"
#include "drawstuff.h"
#include "font.h"
#include "game.h"
#include "gui/coregui.h"
#include "hair.h"
#include "kv_browser.h"
#include "side_hosts.h"
#include "kv_buddy.h"
#include "kv_chat.h"
#include "kv_console.h"
#include "load_mod.h"
#include "kv_displays_gui.h"
#include "kv_draw.h"
#include "kv_game.h"
#include "kv_game_camera.h"
#include "kv_ignore.h"
#include "kv_lobby.h"
#include "kv_localize.h"
#include "kv_login.h"
#include "kv_matchmake.h"
#include "kv_network.h"
#include "kv_notification.h"
#include "kv_spectator.h"
#include "kv_usagestats.h"
#include "lua_network.h"
#include "lua_wrapper.h"
#include "save_file.h"
#include "matchmake_client.h"
#include "menu.h"
#include "NetAdapter/NetAdapter.h"
#include "options.h"
#include "platform.h"
#include "player_cache.h"
#include "purchase.h"
#include "replay.h"
#include "reward_client.h"
#include "rules.h"
#include "sdl_sound.h"
#include "simloop.h"
#include "string_util.h"
#include "struct.h"
#include "texman.h"
#include "textinput.h"
#include "world.h"

// Deployment values: where users write to.
#define KV_CONTACT "Kavoslam support <support@kavoslam.invalid>"

// ---- command-line results, account and room values

char replay_file[256];
char mod_file[256];
int rflag = 0;

static char master_nick[32];
static char master_password[32];
static char master_nick_clean[32];
static char whisper_nick[32];
static char temp_nick[32];
static char temp_password[32];
static char room_name[256];
int join_room_max_client = 0;
int game_display = 0;
unsigned char is_logged_in = 0;
int master_userid = 0;
int has_autoupdated = 0;
static float mouse_shift_drag_distance = -1.0f;
static int button_replay_timeout = 0;

// ---- the long-lived objects made by the start-up

static TextInput *textinput = nullptr;
KvMenu *menu = nullptr;
static Browser *browser = nullptr;
Network *network = nullptr;
Hair *hairs = nullptr;
static Spectator *spectator = nullptr;
static Spectator *users = nullptr;
TexMan *texman = nullptr;

void (*lifecycle_trace)(const char *step) = nullptr;

static dsFunctions callbacks;
static time_t session_start;

// ---- accessors

void set_username(const char *name)
{
    n_strncpyz(master_nick, name, sizeof master_nick);
}
const char *get_master_nick()
{
    return master_nick;
}

const char *get_master_nick_clean()
{
    char clan[32];
    split_nick_lower(master_nick, sizeof master_nick_clean, clan, master_nick_clean);
    return master_nick_clean;
}

void set_password(const char *pw)
{
    n_strncpyz(master_password, pw, sizeof master_password);
}
const char *get_master_password()
{
    return master_password;
}
void set_whisper_nick(const char *nick)
{
    n_strncpyz(whisper_nick, nick, sizeof whisper_nick);
}
const char *get_whisper_nick()
{
    return whisper_nick;
}
void set_temp_nick(const char *nick)
{
    n_strncpyz(temp_nick, nick, sizeof temp_nick);
}
void set_temp_password(const char *pw)
{
    n_strncpyz(temp_password, pw, sizeof temp_password);
}
const char *get_temp_nick()
{
    return temp_nick;
}
const char *get_temp_password()
{
    return temp_password;
}

void refresh_master_nick()
{
    if (!master_nick[0])
        n_strncpyz(master_nick, "uke", sizeof master_nick);
}

void set_room_name(const char *name)
{
    n_strncpyz(room_name, name, sizeof room_name);
    disp_set_tab_caption(0, room_name);
}
const char *get_room_name()
{
    return room_name;
}
void set_room_max_client(int n)
{
    join_room_max_client = n;
}
int get_game_display()
{
    return game_display;
}
DIRodAvoruvo *get_lua_wrapper()
{
    return lw;
}
TexMan *get_tex_man()
{
    return texman;
}
TextInput *get_textinput()
{
    return textinput;
}
Browser *get_browser()
{
    return browser;
}
void set_game_browser(Browser *b)
{
    browser = b;
}
// Made on first use, so that server lines find them before start-up too.
Spectator *get_spectator()
{
    if (!spectator)
        spectator = new Spectator[8];
    return spectator;
}
Spectator *get_users()
{
    if (!users)
        users = new Spectator();
    return users;
}
game_rules_t *get_cfg_game_rules()
{
    return &cfg_game_rules;
}
game_rules_t *get_newgame_game_rules()
{
    return &newgame_game_rules;
}
game_rules_t *get_mod_game_rules()
{
    return &mod_game_rules;
}
void set_feedback(const char *text)
{
    push_chat_message(text, 4);
}
void set_button_replay_timeout(int ms)
{
    button_replay_timeout = ms;
}
int get_button_replay_timeout()
{
    return button_replay_timeout;
}
float get_mouse_shift_drag_distance()
{
    return mouse_shift_drag_distance;
}
void set_mouse_shift_drag_distance(float distance)
{
    mouse_shift_drag_distance = distance;
}
int get_player_cache_state()
{
    return player_cache_state;
}

// Scripts pass the indices: a row or part that does not exist gives the
// origin instead of a read past the tables.
static bool body_position(int player, int body, const dReal **pos)
{
    player_t *p = get_player(player);
    if (!p || body < 0 || body >= NUM_BODIES || !p->body_ids[body])
        return false;
    *pos = dBodyGetPosition(p->body_ids[body]);
    return true;
}

void get_body_pos(int player, int body, double *out)
{
    const dReal *p;
    if (!body_position(player, body, &p)) {
        out[0] = out[1] = out[2] = 0;
        return;
    }
    dsScreenCoords((float)p[0], (float)p[1], (float)p[2], out);
}

void get_body_border_pos(int player, int body, double *out)
{
    const dReal *p;
    if (!body_position(player, body, &p)) {
        out[0] = out[1] = out[2] = 0;
        return;
    }
    dsScreenCoords((float)p[0], (float)p[1], (float)(p[2] + 0.5), out);
}

// ---- start-up

void ode_print_ignore(int num, const char *msg, va_list ap)
{
    (void)num;
    (void)msg;
    (void)ap;
}

int LaunchWebPage(const char *url, void *data)
{
    (void)data;
    if (!url)
        return 3;
    return platform_open_url(url);
}

int LaunchWebPageIngame(const char *url, void *data)
{
    return LaunchWebPage(url, data);
}

void set_kavoslam_root()
{
    std::string root = platform_resources_folder();
    if (chdir(root.c_str()) != 0)
        fprintf(stderr, "Unable to change to the resources folder %s: %s\n", root.c_str(),
                strerror(errno));
    // A failed freopen would close standard error and hand descriptor 2 to
    // the next file opened: the log replaces descriptor 2 only once open.
    int fd = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        fprintf(stderr, "Unable to open stderr.txt: %s\n", strerror(errno));
    } else {
        fflush(stderr);
        if (dup2(fd, STDERR_FILENO) < 0)
            fprintf(stderr, "Unable to open stderr.txt: %s\n", strerror(errno));
        close(fd);
    }
    // Unbuffered, as a terminal's standard error is: the log must hold what
    // was written when the program stops or crashes.
    setvbuf(stderr, nullptr, _IONBF, 0);
}

void usage()
{
    printf("%s\n%s\n\n", KV_VERSION, KV_CONTACT);
    printf("Usage: kavoslam [options] [<replay.rpl>]\n\nOptions:\n");
    for (int i = 0; i < NUM_OPTIONS; i++) {
        if (options[i].type == 0)
            printf("   -%s\n", options[i].name);
        else
            printf("   -%s %i\n", options[i].name, options[i].value);
    }
    fflush(stdout);
    exit(1);
}

// The folder the program was started from, before it changes into its
// resources folder.
static std::string start_folder;

static bool ends_in(const char *arg, const char *ext)
{
    size_t n = strlen(arg);
    return n > 4 && strcmp(arg + n - 4, ext) == 0;
}

void remember_start_folder()
{
    char buf[4096];
    start_folder = getcwd(buf, sizeof buf) ? buf : "";
}

std::string command_line_file(const char *typed)
{
    if (!typed)
        typed = "";
    std::string start = start_folder;
    if (start.empty()) {
        char buf[4096];
        start = getcwd(buf, sizeof buf) ? buf : ".";
    }
    // "fight.rpl" typed in the folder that holds it means that file.
    std::string as_typed = typed[0] == '/' ? std::string(typed) : start + "/" + typed;
    struct stat st;
    if (typed[0] && stat(as_typed.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return as_typed;
    // A name that already starts with the game's folder for its kind is
    // taken as given, as it always was.
    const char *folder = ends_in(typed, ".kvm") ? "data/mod/" : "replay/";
    if (strncmp(typed, folder, strlen(folder)) == 0)
        return typed;
    return std::string(folder) + typed;
}

void parse_command_line(int argc, char **argv)
{
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        if (ends_in(arg, ".rpl")) {
            n_strncpyz(replay_file, command_line_file(arg).c_str(), sizeof replay_file);
            rflag++;
        } else if (ends_in(arg, ".kvm")) {
            // A world file the player has, named as a path from where the
            // program was started, is read from there and kept by its base
            // name for later games; else the name is a world of data/mod/.
            std::string found = command_line_file(arg);
            const char *name = arg;
            if (!found.empty() && found[0] == '/') {
                set_command_line_world(found.c_str());
                const char *slash = strrchr(arg, '/');
                name = slash ? slash + 1 : arg;
            }
            n_strncpyz(mod_file, name, sizeof mod_file);
            mflag++;
        } else if (!strcmp(arg, "-help") || !strcmp(arg, "-h")) {
            usage();
        } else if (!strcmp(arg, "+connect")) {
            // No server is joined from the command line: its words are skipped.
            if (i + 2 < argc && !strcmp(argv[i + 1], "join"))
                i += 2;
            else
                i += 1;
        } else if (strstr(arg, "kavoslam://connect")) {
            continue;
        } else if (arg[0]) {
            for (int o = 0; o < NUM_OPTIONS; o++) {
                if (strcmp(arg + 1, options[o].name) != 0)
                    continue;
                if (options[o].type == 1) {
                    // The value is read, not consumed: it is examined again.
                    if (i + 1 < argc)
                        options[o].value = atoi(argv[i + 1]);
                } else {
                    options[o].value++;
                }
                break;
            }
        }
    }
}

int bound_memsize(int memsize)
{
    return memsize < 0 ? 0 : memsize > MEMSIZE_MAX_FRAMES ? MEMSIZE_MAX_FRAMES : memsize;
}

void memsize_frames(int memsize, int *history, int *cache)
{
    memsize = bound_memsize(memsize);
    if (memsize == 1) {
        *history = 4096;
    } else if (memsize == 2) {
        *history = 8192;
    } else if (memsize >= 1024) {
        *history = memsize;
    } else {
        *history = 1024;
    }
    *cache = *history + 102;
}

void apply_memsize()
{
    char buf[CONFIG_FIELD];
    if (config->getKey("memsize", buf, sizeof buf) == 0) {
        long n = strtol(buf, nullptr, 10);
        options[OPT_MEMSIZE].value = bound_memsize(n > INT_MAX ? INT_MAX : n < 0 ? 0 : (int)n);
    }
    int history, cache;
    memsize_frames(options[OPT_MEMSIZE].value, &history, &cache);
    set_num_history(history);
    set_num_cache(cache);
}

// ---- shutdown

// A step of the shutdown: traced by its name, then run.
struct shutdown_step_t {
    const char *name;
    void (*run)();
};

template <size_t N> static void run_steps(const shutdown_step_t (&steps)[N])
{
    for (const shutdown_step_t &step : steps) {
        trace_step(step.name);
        step.run();
    }
}

// A long-lived object goes and its pointer is cleared.
template <class T, T *&object> static void delete_object()
{
    delete object;
    object = nullptr;
}

// The services, the long-lived objects and the files they keep, in their
// order; the network adapters follow.
static const shutdown_step_t services_down[] = {
    {"login_shutdown", login_shutdown},
    {"downloader_delete", downloader_delete},
    {"purchase_delete", purchase_delete},
    {"lua_network_delete", lua_network_delete},
    {"save_history", [] { save_history(); }},
    {"destroy_draw", destroy_draw},
    {"delete hairs",
     [] {
         delete[] hairs;
         hairs = nullptr;
     }},
    {"delete lw", delete_object<DIRodAvoruvo, lw>},
    {"delete texman", delete_object<TexMan, texman>},
    {"delete textinput", delete_object<TextInput, textinput>},
    {"delete menu", delete_object<KvMenu, menu>},
    {"matchmake_client_shutdown", matchmake_client_shutdown},
    {"reward_client_shutdown", reward_client_shutdown},
    {"user_alert_stop", user_alert_stop},
    {"buddy_deinit", buddy_deinit},
    {"ignore_export", ignore_export},
    {"delete config",
     [] {
         delete_object<Config, config>();
         delete_object<Config, rorazuzu_config>();
     }},
    {"delete browser", delete_object<Browser, browser>},
    {"delete network", delete_object<Network, network>},
};

// After the adapters: the spectator lists, the physics world and the caches.
static const shutdown_step_t stores_down[] = {
    {"delete spectators",
     [] {
         delete[] spectator;
         spectator = nullptr;
         delete_object<Spectator, users>();
     }},
    {"destroy_ode_world", destroy_ode_world},
    {"delete_sound_cache", delete_sound_cache},
    {"delete_player_cache", delete_player_cache},
    {"delete_world_cache", delete_world_cache},
};

int mainx(int argc, char **argv)
{
    replay_file[0] = 0;
    mod_file[0] = 0;
    srand((unsigned)time(nullptr));
    // Files named on the command line are found where the user typed them.
    remember_start_folder();
    set_kavoslam_root();

    parse_command_line(argc, argv);
    // Nothing is loaded for a window that could not be shown.
    if (!display_available())
        exit_without_display();

    callbacks = {start, simLoop, command, mouse, mousewheel, pick, nullptr};

    InitKVFonts();
    textinput = new TextInput(32);
    menu = new KvMenu();
    config = new Config();

    trace_step("open settings");
    open_user_configuration();
    load_web_hosts(config);
    load_main_site(config);
    load_game_hosts(config);
    load_side_hosts(config);
    trace_step("apply_memsize");
    apply_memsize();

    rorazuzu_config = new Config();
    open_shop_configuration();

    buddy_init();
    ignore_import();

    browser = new Browser();
    set_browser(browser);
    network = new Network();
    lobby_init(network);
    hairs = new Hair[4];
    get_spectator();
    get_users();

    downloader_init();
    purchase_init();
    lua_network_init();
    downloader_complete_callback = on_downloader_complete;
    purchase_complete_callback = on_purchase_complete;
    lua_network_complete_callback = on_lua_network_complete;
    lua_network_error_callback = on_lua_network_error;
    matchmake_client_init();
    reward_client_init();

    // A save killed half way leaves "<name>.tmp" beside its target.
    remove_stale_save_temporaries(".", 0);
    remove_stale_save_temporaries("replay", 2);
    remove_stale_save_temporaries("data/mod", 2);
    remove_stale_save_temporaries("custom", 1);
    remove_stale_save_temporaries(platform_savegames_folder().c_str(), 1);
    for (int i = 0; i < 9; i++)
        dirfiles.push_back(new DirFiles());
    rplFolder *main_folder = new rplFolder();
    main_folder->list = 8;
    main_folder->name[0] = 0;
    replayFolders.push_back(main_folder);

    texman = new TexMan();
    trace_step("init_world");
    init_world();
    init_draw();
    lw = new DIRodAvoruvo();
    updateResolutionVariables(0);
    load_history();

    session_start = time(nullptr);
    dSetErrorHandler(ode_print_ignore);
    dSetDebugHandler(ode_print_ignore);
    dSetMessageHandler(ode_print_ignore);

    trace_step("dsSimulationLoop");
    dsSimulationLoop(argc, argv, options[OPT_WIDTH].value, options[OPT_HEIGHT].value, &callbacks);

    // Shutdown, in its order.
    trace_step("usage events");
    set_usage_event("sessionlength", (int)(time(nullptr) - session_start));
    set_usage_event(va("build%s", KV_BUILD));
    set_usage_event("standalone");
    set_usage_event("macOS");

    std::thread usage_report;
    if (options[OPT_USAGESTATS].value) {
        trace_step("submit_usage_report");
        usage_report = submit_usage_report();
    }

    if (network->is_connected()) {
        trace_step("Network::quit");
        network->quit();
    }

    run_steps(services_down);
    if (Adapters) {
        trace_step("delete_pNetAdapterInfo");
        delete_pNetAdapterInfo(Adapters);
        Adapters = nullptr;
    }
    run_steps(stores_down);
    // The listings made at start-up and by added replay folders are freed
    // here, before the globals holding them are torn down without them.
    trace_step("delete dirfiles");
    for (DirFiles *d : dirfiles)
        delete d;
    dirfiles.clear();
    for (rplFolder *f : replayFolders)
        delete f;
    replayFolders.clear();

    trace_step("join usage report");
    if (usage_report.joinable())
        usage_report.join();
    return 0;
}

// ---- game start-up, first frame and settings save

void init_game()
{
    init_game_rules(1, &game_multi_rules);
    init_game_rules(1, &game_rules);

    worldstate_t *ws = get_worldstate();
    ws->gameover_timelimit = 4;
    ws->exhibition_timeout = 0;
    ws->history_frames = 0;
    ws->replay_index = 0;
    ws->saved_frame = 0;

    matchmake_init(get_matchmake(), 0, 0, 0, 0);

    // A stored login is checked on the account worker: the game runs on
    // and the Login window tells the player meanwhile.
    start_stored_login();

    if (options[OPT_AUTOUPDATE].value) {
        has_autoupdated = 1;
        downloader_fetch_rorazuzu();
    }

    if (!rflag) {
        if (mflag)
            open_display(0);
        else if (options[OPT_NEWMENU].value == 0) {
            if (is_logged_in)
                open_display(16);
            else
                open_display(28, 16);
        }
    }

    api_exec("profile.kvs");
    api_clear_chat("");
    dsSetCaption(KV_VERSION);
}

void start()
{
    dsEnableSound();
    if (options[OPT_MUSIC].value)
        start_music(master_nick);

    gamestate_t *gs = get_gamestate();
    if (rflag) {
        gs->replay_mode = 1;
        refresh_auto_replay_list();
        load_replay_cache(replay_file, options[OPT_REPLAYCACHE].value == 2, false, false);
        return;
    }
    if (mflag)
        return;

    refresh_auto_replay_list();
    gs->replay_mode = 2;
    int count = num_replays;
    if (count < 1) {
        hit_button_newgame();
    } else {
        replay_auto_idx = rand() % count;
        load_replay_idx(replay_auto_idx);
    }
    init_camera(get_worldstate(), 0);
}

void init_menu()
{
    if (lw)
        lw->update_graphics_dpi();
    // A world named on the command line is played at once, with no menu or
    // login window over it.
    if (options[OPT_NEWMENU].value == 1 && !mflag) {
        if (is_logged_in)
            open_display(16);
        else
            open_display(28, 16);
    }
    if (mflag) {
        mflag = 0;
        clear_preset_gamerules();
        close_menu_and_play(16);
    } else if (rflag) {
        rflag = 0;
        close_menu_and_play(16);
    }
}

void destroy_game()
{
    save_user_configuration("custom.cfg");
    save_shop_configuration();
}

// ---- language switching

int changeLanguage(const char *name)
{
    if (!localization)
        return 1;
    localization->defaultLocale();
    if (localization->open(va("data/language/%s.txt", name)) == 0) {
        if (coregui)
            coregui->localizeText();
        return 0;
    }
    if (coregui) {
        coregui->localizeText();
        return 1;
    }
    localization->defaultLocale();
    return localization->open(name) == 0 ? 0 : 1;
}

int changeLanguageDeferred(const char *path)
{
    if (!localization)
        return 1;
    localization->defaultLocale();
    return localization->open(path) != 0 ? 1 : 0;
}

void defaultLanguage()
{
    if (!localization)
        return;
    localization->defaultLocale();
    if (coregui)
        coregui->localizeText();
}

// Before the text table exists the built-in English is in use.
const char *getCurrentLocale()
{
    return localization ? localization->getLocale() : "";
}
const char *getCurrentLocaleFile()
{
    return localization->getFilename();
}
int getLocaleFontType()
{
    // Before a language is loaded the default fonts serve.
    if (!localization)
        return 0;
    return localization->getFontType();
}
