#include <GL/glew.h>

#include "sdl.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <system_error>
#include <thread>

#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <ode/ode.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "config.h"
#include "dirfiles.h"
#include "downloader.h"
#include "drawstuff.h"
#include "events.h"
#include "font.h"
#include "game.h"
#include "gui/confirmationbox.h"
#include "gui/coregui.h"
#include "gui/login.h"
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
#include "tga.h"
#include "matchmake_client.h"
#include "menu.h"
#include "NetAdapter/NetAdapter.h"
#include "options.h"
#include "platform.h"
#include "player_cache.h"
#include "player_customs.h"
#include "povray.h"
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
#include "unicode.h"
#include "util.h"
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

int mainx(int argc, char **argv)
{
    replay_file[0] = 0;
    mod_file[0] = 0;
    srand((unsigned)time(nullptr));
    // Files named on the command line are found where the user typed them.
    remember_start_folder();
    set_kavoslam_root();

    parse_command_line(argc, argv);

    memset(&callbacks, 0, sizeof callbacks);
    callbacks.start = start;
    callbacks.step = simLoop;
    callbacks.command = command;
    callbacks.mouse = mouse;
    callbacks.mousewheel = mousewheel;
    callbacks.pick = pick;
    callbacks.stop = nullptr;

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

    trace_step("login_shutdown");
    login_shutdown();
    trace_step("downloader_delete");
    downloader_delete();
    trace_step("purchase_delete");
    purchase_delete();
    trace_step("lua_network_delete");
    lua_network_delete();
    trace_step("save_history");
    save_history();
    trace_step("destroy_draw");
    destroy_draw();

    trace_step("delete hairs");
    delete[] hairs;
    hairs = nullptr;
    trace_step("delete lw");
    delete lw;
    lw = nullptr;
    trace_step("delete texman");
    delete texman;
    texman = nullptr;
    trace_step("delete textinput");
    delete textinput;
    textinput = nullptr;
    trace_step("delete menu");
    delete menu;
    menu = nullptr;

    trace_step("matchmake_client_shutdown");
    matchmake_client_shutdown();
    trace_step("reward_client_shutdown");
    reward_client_shutdown();
    trace_step("user_alert_stop");
    user_alert_stop();
    trace_step("buddy_deinit");
    buddy_deinit();
    trace_step("ignore_export");
    ignore_export();

    trace_step("delete config");
    delete config;
    config = nullptr;
    delete rorazuzu_config;
    rorazuzu_config = nullptr;
    trace_step("delete browser");
    delete browser;
    browser = nullptr;
    trace_step("delete network");
    delete network;
    network = nullptr;
    if (Adapters) {
        trace_step("delete_pNetAdapterInfo");
        delete_pNetAdapterInfo(Adapters);
        Adapters = nullptr;
    }
    trace_step("delete spectators");
    delete[] spectator;
    spectator = nullptr;
    delete users;
    users = nullptr;

    trace_step("destroy_ode_world");
    destroy_ode_world();
    trace_step("delete_sound_cache");
    delete_sound_cache();
    trace_step("delete_player_cache");
    delete_player_cache();
    trace_step("delete_world_cache");
    delete_world_cache();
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

// ---- window, main loop and frame pacing

SDL_Window *gameWindow = nullptr;
SDL_Renderer *renderer = nullptr;
SDL_GLContext glcontext = nullptr;

std::atomic<int> run{1};
std::atomic<int> paused{1};

int tick_tock = (int)SDL_GetTicks();
int old_tick = 0;
int time_passed = 0;
int w_deferred = 1280, h_deferred = 720;
int update_deferred = 0;
int full_screen = 0;
int old_width = 1280, old_height = 720;
int old_item_effects = 0;
int old_borderless = 0;
float dpiScaleFactor = 1.0f;
int xp2 = 0, yp2 = 0;
unsigned char glee_inited = 0;
char caption_message[128];
int writeframes = 0;
int animation_frame = 0;

void dsResolutionDeferred(int w, int h)
{
    w_deferred = w;
    h_deferred = h;
    update_deferred = 1;
}

static void toggle(int option)
{
    options[option].value ^= 1;
}
void dsToggleShaders()
{
    toggle(OPT_SHADERS);
}
void dsToggleFluid()
{
    toggle(OPT_FLUID);
}
void dsToggleReflection()
{
    toggle(OPT_REFLECTION);
}
void dsToggleSoftShadow()
{
    toggle(OPT_SOFTSHADOW);
}
void dsToggleAmbientOcclusion()
{
    toggle(OPT_AMBIENTOCCLUSION);
}
void dsToggleBumpMapping()
{
    toggle(OPT_BUMPMAPPING);
}
void dsToggleBodyTextures()
{
    toggle(OPT_BODYTEXTURES);
}
void dsToggleNoReload()
{
    toggle(OPT_NORELOAD);
}
int dsGetShaders()
{
    return options[OPT_SHADERS].value;
}

void dsQuit()
{
    run = 0;
}
void dsStop()
{
    run = 0;
}

void dsSetCaption(const char *text)
{
    n_strncpyz(caption_message, text, sizeof caption_message);
}

// The size of the display the window is on: its current mode with highdpi
// on, else its desktop mode. False when SDL cannot tell.
static bool window_display_size(int *w, int *h)
{
    int index = gameWindow ? SDL_GetWindowDisplayIndex(gameWindow) : 0;
    if (index < 0)
        return false;
    SDL_DisplayMode mode;
    int rc = options[OPT_HIGHDPI].value ? SDL_GetCurrentDisplayMode(index, &mode)
                                        : SDL_GetDesktopDisplayMode(index, &mode);
    if (rc != 0)
        return false;
    *w = mode.w;
    *h = mode.h;
    return true;
}

void getMaxSupportedSize(int &w, int &h)
{
    if (!window_display_size(&w, &h)) {
        w = options[OPT_WIDTH].value;
        h = options[OPT_HEIGHT].value;
    }
}

bool IsGameMinimized()
{
    return gameWindow && (SDL_GetWindowFlags(gameWindow) & SDL_WINDOW_MINIMIZED);
}

bool dsWindowHasFocus()
{
    return gameWindow && (SDL_GetWindowFlags(gameWindow) & SDL_WINDOW_INPUT_FOCUS);
}

bool HasEnoughRam(int megabytes)
{
    return megabytes < SDL_GetSystemRAM();
}

static void present()
{
    if (renderer)
        SDL_RenderPresent(renderer);
    else
        SDL_GL_SwapWindow(gameWindow);
}

static void destroy_window()
{
    if (renderer) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
    }
    if (glcontext) {
        SDL_GL_DeleteContext(glcontext);
        glcontext = nullptr;
    }
    if (gameWindow) {
        SDL_DestroyWindow(gameWindow);
        gameWindow = nullptr;
    }
}

static void set_color_bits()
{
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(0, &mode) != 0)
        return;
    int bits;
    switch (SDL_BITSPERPIXEL(mode.format)) {
    case 8:
        bits = 2;
        break;
    case 16:
        bits = 4;
        break;
    case 24:
    case 32:
        bits = 8;
        break;
    default:
        return;
    }
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, bits);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, bits);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, bits);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, bits);
}

static void no_multisampling()
{
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    options[OPT_ANTIALIASING].value = 0;
}

// A window that failed goes; the next is asked for without
// multisampling, on any visual.
static void plain_window_attributes()
{
    destroy_window();
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    SDL_GL_SetAttribute(SDL_GL_ACCELERATED_VISUAL, -1);
}

static void window_failed()
{
    fprintf(stderr, "Unable to create OpenGL screen: %s\n", SDL_GetError());
}

// A window without renderer with its own GL context; false on failure.
static bool create_plain_window(int w, int h, Uint32 flags)
{
    gameWindow =
        SDL_CreateWindow("Kavoslam", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!gameWindow) {
        window_failed();
        return false;
    }
    glcontext = SDL_GL_CreateContext(gameWindow);
    if (!glcontext) {
        window_failed();
        return false;
    }
    return true;
}

static void create_window(int w, int h, Uint32 flags)
{
    bool failed = false;
    bool plain = false;
    if (SDL_CreateWindowAndRenderer(w, h, flags, &gameWindow, &renderer) != 0) {
        window_failed();
        no_multisampling();
        destroy_window();
        if (SDL_CreateWindowAndRenderer(w, h, flags, &gameWindow, &renderer) != 0) {
            window_failed();
            plain = true;
        }
    }
    if (!plain && options[OPT_ANTIALIASING].value) {
        int buffers = 0;
        if (SDL_GL_GetAttribute(SDL_GL_MULTISAMPLEBUFFERS, &buffers) != 0 || buffers == 0)
            plain = true;
    }
    if (plain) {
        plain_window_attributes();
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
        options[OPT_ANTIALIASING].value = 0;
        failed = !create_plain_window(w, h, flags);
    }
    GLenum error = gameWindow ? glGetError() : GL_NO_ERROR;
    if (error != GL_NO_ERROR)
        fprintf(stderr, "[%s:%i] create window failed with error %i \n", "src/sdl", 730,
                (int)error);
    if (error != GL_NO_ERROR || failed) {
        options[OPT_SHADERS].value = 0;
        options[OPT_ANTIALIASING].value = 0;
        plain_window_attributes();
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
        if (!create_plain_window(w, h, flags)) {
            SDL_Quit();
            exit(1);
        }
    }
}

// Window size, drawable size and the pixels per window point.
static void read_window_sizes()
{
    int ww, wh, dw, dh;
    SDL_GetWindowSize(gameWindow, &ww, &wh);
    SDL_GL_GetDrawableSize(gameWindow, &dw, &dh);
    options[OPT_WIDTH].value = dw;
    options[OPT_HEIGHT].value = dh;
    dpiScaleFactor = ww > 0 ? (float)dw / (float)ww : 1.0f;
    options[OPT_DPISCALE].value = (int)dpiScaleFactor;
    xp2 = dw;
    yp2 = dh;
}

static void center_window(int display_w, int display_h)
{
    int ww, wh;
    SDL_GetWindowSize(gameWindow, &ww, &wh);
    SDL_Rect bounds = {0, 0, 0, 0};
    int index = SDL_GetWindowDisplayIndex(gameWindow);
    if (index >= 0)
        SDL_GetDisplayBounds(index, &bounds);
    SDL_SetWindowPosition(gameWindow, bounds.x + (display_w - ww) / 2,
                          bounds.y + (display_h - wh) / 2);
}

int resizeMainWindow(int w, int h)
{
    bool shaders = options[OPT_SHADERS].value != 0;
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, shaders ? 24 : 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, shaders ? 8 : 0);
    set_color_bits();
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    bool aa = options[OPT_ANTIALIASING].value != 0;
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, aa ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, aa ? 4 : 0);
    SDL_GL_SetAttribute(SDL_GL_ACCELERATED_VISUAL, 1);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options[OPT_FULLSCREEN].value && !options[OPT_BORDERLESS].value)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;

    SDL_SetHint("SDL_RENDER_DRIVER", "opengl");
    SDL_SetHint("SDL_IOS_ORIENTATIONS", "LandscapeLeft LandscapeRight");
    SDL_SetHint("SDL_VIDEO_HIGHDPI_DISABLED", options[OPT_HIGHDPI].value ? "0" : "1");
    if (glcontext) {
        SDL_GL_DeleteContext(glcontext);
        glcontext = nullptr;
    }

    create_window(w, h, flags);

    SDL_GetWindowSize(gameWindow, &options[OPT_WIDTH].value, &options[OPT_HEIGHT].value);
    int dw, dh;
    getMaxSupportedSize(dw, dh);
    if (options[OPT_FULLSCREEN].value && options[OPT_BORDERLESS].value) {
        options[OPT_WIDTH].value = dw;
        options[OPT_HEIGHT].value = dh;
        SDL_SetWindowBordered(gameWindow, SDL_FALSE);
        SDL_SetWindowSize(gameWindow, dw, dh);
        SDL_RaiseWindow(gameWindow);
    } else if (options[OPT_WIDTH].value > dw || options[OPT_HEIGHT].value > dh) {
        int nw = options[OPT_WIDTH].value > dw ? dw : options[OPT_WIDTH].value;
        int nh = options[OPT_HEIGHT].value > dh ? dh : options[OPT_HEIGHT].value;
        SDL_SetWindowSize(gameWindow, nw, nh);
    }
    center_window(dw, dh);
    read_window_sizes();

    if (!TTF_WasInit() && TTF_Init() != 0)
        fprintf(stderr, "SDL_ttf Init failed %s\n", SDL_GetError());

    if (renderer) {
        SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
    } else {
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        SDL_GL_SwapWindow(gameWindow);
    }

    if (!options[OPT_SHADERS].value && options[OPT_CHATCACHE].value == 1)
        return 0;
    if (glee_inited) {
        options[OPT_GLEEINIT].value = 1;
        return 0;
    }
    GLenum rc = GLEW_OK + 1;
    try {
        rc = glewInit();
    } catch (...) {
        rc = GLEW_OK + 1;
    }
    // Under SDL's offscreen and some virtual displays GLEW reports a missing
    // GLX display while every function it loaded works.
    if (rc == GLEW_OK || rc == GLEW_ERROR_NO_GLX_DISPLAY) {
        glee_inited = 1;
        options[OPT_GLEEINIT].value = 1;
    } else {
        options[OPT_GLEEINIT].value = 0;
        options[OPT_SHADERS].value = 0;
        options[OPT_BUMPMAPPING].value = 0;
    }
    return 0;
}

static void channel_finished(int channel)
{
    (void)channel;
}

int createMainWindow(int w, int h)
{
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        fprintf(stderr, "Unable to initialize SDL: %s\n", SDL_GetError());
        exit(1);
    }
    // After SDL's own handlers: a quit signal also stops a running script.
    lua_watch_quit_signal();
    resizeMainWindow(w, h);
    // Once: images past the card's texture size are refused when read.
    if (glcontext) {
        GLint side = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
        tga_set_max_texture_size(side);
    }
    if (Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 8192) != 0) {
        fprintf(stderr, "Unable to open audio: %s\n", SDL_GetError());
        dsPermDisableSound();
        options[OPT_MUSIC].value = 0;
    } else {
        Mix_AllocateChannels(64);
    }
    Mix_ChannelFinished(channel_finished);
    initCursors();
    SDL_SetWindowTitle(gameWindow, "KAVOSLAM " KV_VERSION);
    old_width = w;
    old_height = h;
    // The effects level the start-up runs with: only a raise above it needs
    // a full restart of the graphics.
    old_item_effects = options[OPT_ITEMEFFECTS].value;
    const GLubyte *version = glGetString(GL_VERSION);
    fprintf(stderr, "Initiated with OpenGL version: %s\n", version ? (const char *)version : "");
    return 0;
}

static void reset_fov()
{
    int mode = camera_mode;
    dsSetFov(mode == 1 || mode == 2 ? 90.0f : 50.0f);
}

// A bordered window of width x height, held to the display's size.
static void set_windowed_size(int &width, int &height, int dw, int dh)
{
    if (gameWindow) {
        if (width > dw)
            width = dw;
        if (height > dh)
            height = dh;
    }
    SDL_SetWindowBordered(gameWindow, SDL_TRUE);
    SDL_SetWindowSize(gameWindow, width, height);
}

// The display open before a reload, or the in-game HUD.
static void reopen_display(int display)
{
    if (display)
        open_display(display);
    else
        disp_hud_open();
}

void dsReloadGraphicsEngine(bool keep_gui)
{
    int display = game_display;
    if (display)
        close_menu_and_play(display);

    save_user_configuration("temp.cfg");

    bool in_place = options[OPT_SOFTSHADOW].value == old_soft_shadow &&
                    options[OPT_AMBIENTOCCLUSION].value == old_ambient_occlusion &&
                    options[OPT_HIGHDPI].value == old_high_dpi &&
                    options[OPT_ITEMEFFECTS].value <= old_item_effects &&
                    options[OPT_SHADERS].value == old_render && !options[OPT_RAYTRACING].value;

    int dw, dh;
    getMaxSupportedSize(dw, dh);
    int &width = options[OPT_WIDTH].value;
    int &height = options[OPT_HEIGHT].value;
    bool fullscreen = options[OPT_FULLSCREEN].value != 0;
    bool borderless = options[OPT_BORDERLESS].value != 0;

    if (in_place) {
        if (fullscreen == (full_screen != 0)) {
            set_windowed_size(width, height, dw, dh);
            old_width = width;
            old_height = height;
        } else if (fullscreen) {
            SDL_GetWindowSize(gameWindow, &old_width, &old_height);
            full_screen = 1;
            if (borderless) {
                width = dw;
                height = dh;
                SDL_SetWindowBordered(gameWindow, SDL_FALSE);
                SDL_SetWindowSize(gameWindow, width, height);
                SDL_SetWindowFullscreen(gameWindow, 0);
                SDL_RaiseWindow(gameWindow);
            } else {
                SDL_SetWindowFullscreen(gameWindow, SDL_WINDOW_FULLSCREEN_DESKTOP);
            }
            old_borderless = options[OPT_BORDERLESS].value;
        } else {
            width = old_width;
            height = old_height;
            full_screen = 0;
            SDL_SetWindowFullscreen(gameWindow, 0);
            set_windowed_size(width, height, dw, dh);
        }
    } else {
        dsStopGraphics();
        int cw = width, ch = height;
        if (gameWindow)
            SDL_GetWindowSize(gameWindow, &cw, &ch);
        destroy_window();
        // The window is rebuilt at the size asked for (a deferred request
        // lands here too), as the in-place change resizes to it.
        if (fullscreen) {
            if (full_screen) {
                old_width = width;
                old_height = height;
            } else {
                old_width = cw;
                old_height = ch;
            }
            full_screen = 1;
            resizeMainWindow(width, height);
        } else if (!full_screen) {
            resizeMainWindow(width, height);
        } else {
            full_screen = 0;
            resizeMainWindow(old_width, old_height);
        }
        dsStartGraphics();
        dsReloadLuaObj();
    }

    SDL_GetWindowSize(gameWindow, &width, &height);
    center_window(dw, dh);
    read_window_sizes();
    present();
    dsInit();
    if (options[OPT_ITEMEFFECTS].value > old_item_effects)
        old_item_effects = options[OPT_ITEMEFFECTS].value;
    lw->update_graphics_dpi();

    if (keep_gui) {
        reload_customs(true, true);
        user_alert_stop();
        coregui->resize();
        reopen_display(display);
    } else {
        delete coregui;
        coregui = new CoreGui();
        reopen_display(display);
        reload_customs(true, true);
        user_alert_stop();
    }

    reload_chat();
    set_chat_lines(22);
    if (localization && localization->getFilename()[0])
        coregui->localizeText();
}

void handle_window_event(const SDL_Event &event)
{
    if (event.type == SDL_QUIT) {
        run = 0;
        return;
    }
    if (event.type != SDL_WINDOWEVENT)
        return;
    if (event.window.event == SDL_WINDOWEVENT_RESTORED) {
        dsClearBloodStains();
        if (!options[OPT_NORELOAD].value) {
            dsReloadGraphicsEngine(false);
        } else {
            present();
            reset_fov();
        }
    } else if (event.window.event == SDL_WINDOWEVENT_SHOWN && !options[OPT_FULLSCREEN].value) {
        present();
        reset_fov();
    }
    if (coregui)
        coregui->resize();
}

int HandleAppEvents(void *userdata, SDL_Event *event)
{
    (void)userdata;
    switch (event->type) {
    case SDL_APP_TERMINATING:
        run = 0;
        return 0;
    case SDL_APP_LOWMEMORY:
    case SDL_APP_WILLENTERFOREGROUND:
        return 0;
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND:
        paused = 1;
        return 0;
    case SDL_APP_DIDENTERFOREGROUND:
        paused = 0;
        return 0;
    default:
        paused = 0;
        return 1;
    }
}

int frame_budget(int framerate, int *count)
{
    if (framerate == 60)
        return 16;
    if (framerate == 75) {
        ++*count;
        return *count % 3 == 0 ? 13 : 12;
    }
    return 32;
}

void updateTickFPS()
{
    static int count75 = 0;
    if (options[OPT_FIXEDFRAMERATE].value == 0) {
        platform_set_swap_interval(0);
        return;
    }
    old_tick = tick_tock;
    tick_tock = (int)SDL_GetTicks();
    time_passed = tick_tock - old_tick;
    int budget = frame_budget(options[OPT_FRAMERATE].value, &count75);
    if (budget > time_passed)
        SDL_Delay((Uint32)(budget - time_passed));
    tick_tock = (int)SDL_GetTicks();
}

void calculate_framerate()
{
    static int frames = -1;
    static Uint32 last_update = 0;
    frames++;
    if (frames % 100 != 0)
        return;
    Uint32 now = SDL_GetTicks();
    // The first update has no earlier one to measure from: it only starts
    // the measurement (it would divide by the time since itself).
    if (frames > 0 && now > last_update) {
        char title[52];
        snprintf(title, sizeof title, "KAVOSLAM %.32s fps:%.0f", caption_message,
                 100000.0 / (double)(now - last_update));
        SDL_SetWindowTitle(gameWindow, title);
    }
    last_update = now;
}

static const int effect_options[5] = {OPT_PARTICLES, OPT_TRAILS, OPT_HAIR, OPT_OBJ,
                                      OPT_WORLDSHADER};

void sdlDrawGraphics(dsFunctions *fns)
{
    int saved[5];
    for (int i = 0; i < 5; i++)
        saved[i] = options[effect_options[i]].value;
    int effects = options[OPT_EFFECTS].value;
    if (effects == 0 || (effects == 1 && get_gamestate()->replay_mode == 0)) {
        for (int i = 0; i < 5; i++)
            options[effect_options[i]].value = 0;
    } else if (effects == 2) {
        for (int i = 0; i < 5; i++)
            options[effect_options[i]].value = 1;
    }

    dsDrawFrame(options[OPT_WIDTH].value, options[OPT_HEIGHT].value, fns, 0);

    if ((game_display != 0 && game_display != 27) || coregui->confirmationbox->isVisible())
        coregui->run();
    if (!SDL_IsTextInputActive())
        SDL_StartTextInput();
    present();

    if (writeframes) {
        animation_frame++;
        pov_print_frame(animation_frame);
    }

    calculate_framerate();

    if (update_deferred) {
        options[OPT_WIDTH].value = w_deferred;
        options[OPT_HEIGHT].value = h_deferred;
        dsReloadGraphicsEngine(false);
        update_deferred = 0;
    }

    int now_effects = options[OPT_EFFECTS].value;
    if ((is_option_modified() || now_effects > 2) && now_effects == effects) {
        set_option_modified(false);
    } else {
        for (int i = 0; i < 5; i++)
            options[effect_options[i]].value = saved[i];
    }
}

// At a first start no settings file opens yet: a small display gets a
// smaller window without shaders.
void first_run_window_size()
{
    bool opened;
    if (options[OPT_PERSONAL].value) {
        std::string folder = platform_savegames_folder() + "/";
        mkdir_ifneeded(folder.c_str());
        opened = config->open((folder + "custom.cfg").c_str()) == 0 ||
                 config->open("custom.cfg") == 0 || config->open("default.cfg") == 0;
    } else {
        opened = config->open("custom.cfg") == 0 || config->open("default.cfg") == 0;
    }
    if (opened)
        return;
    int dw, dh;
    bool width_fits = true;
    if (window_display_size(&dw, &dh)) {
        width_fits = options[OPT_WIDTH].value <= dw;
    } else {
        dh = options[OPT_HEIGHT].value;
    }
    if (!width_fits || dh <= 749) {
        options[OPT_WIDTH].value = 960;
        options[OPT_HEIGHT].value = 540;
        options[OPT_SHADERS].value = 0;
        dsResolutionDeferred(960, 540);
    }
}

static void download_thread_main()
{
    while (run)
        downloader_update();
}

void dsPlatformSimLoop(dsFunctions *fns)
{
    SDL_LogSetPriority(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_INFO);
    localization = new Localize();

    trace_step("load_configuration");
    load_configuration();
    set_highdpi_mode(false);

    if (get_num_history() / 4 >= SDL_GetSystemRAM()) {
        fprintf(stderr, "Failed to get enough ram. Disabling replay cache\n");
        options[OPT_REPLAYCACHE].value = 0;
    }

    trace_step("createMainWindow");
    createMainWindow(options[OPT_WIDTH].value, options[OPT_HEIGHT].value);
    trace_step("dsStartGraphics");
    dsStartGraphics();
    dsInit();
    trace_step("init_customs_threads");
    init_customs_threads();

    if (options[OPT_REPLAYCACHE].value) {
        init_sound_cache();
        init_player_cache();
        init_world_cache();
        clear_sound_cache();
        clear_player_cache();
        clear_world_cache();
    }

    trace_step("create coregui");
    coregui = new CoreGui();
    if (options[OPT_LANGUAGE].value)
        coregui->localizeText();

    trace_step("init_sounds");
    init_sounds();
    trace_step("init_game");
    init_game();

    trace_step("start download thread");
    std::thread downloads;
    try {
        downloads = std::thread(download_thread_main);
    } catch (const std::system_error &e) {
        fprintf(stderr, "thread constructor failed: %s\n", e.what());
        exit(1);
    }

    if (fns->start) {
        trace_step("start");
        fns->start();
    }

    first_run_window_size();

    tick_tock = (int)SDL_GetTicks();
    if (access(".", R_OK | W_OK) != 0)
        push_chat_message("You don't have write permissions for Kavoslam folder. Some game "
                          "features may not be available",
                          4);

    SDL_StartTextInput();
    trace_step("init_menu");
    init_menu();
    SDL_SetEventFilter(HandleAppEvents, nullptr);
    trace_step("frame loop");

    while (run) {
        sdlFrameEventLoop(fns);
        // Sets loaded by worker threads and the end of a music track are
        // taken up here, on the thread that drives the mixer.
        apply_loaded_sounds();
        update_music();
        if (!paused)
            sdlDrawGraphics(fns);
    }

    trace_step("join download thread");
    if (downloads.joinable())
        downloads.join();
    trace_step("destroy_customs_threads");
    destroy_customs_threads();
    trace_step("SDL_StopTextInput");
    SDL_StopTextInput();
    trace_step("destroy_game");
    destroy_game();
    if (fns->stop) {
        trace_step("stop");
        fns->stop();
    }
    trace_step("dsStopGraphics");
    dsStopGraphics();
    trace_step("free cursors");
    freeCursors();
    if (options[OPT_SOUND].value) {
        trace_step("Mix_CloseAudio");
        Mix_CloseAudio();
    }
    trace_step("SDL_Quit");
    // SDL_Quit closes the window but keeps the record of its renderer for
    // a later SDL_DestroyRenderer: the three go first, in their order.
    destroy_window();
    SDL_Quit();
    if (options[OPT_SOUND].value) {
        trace_step("delete_sounds");
        delete_sounds();
    }
    trace_step("delete coregui");
    delete coregui;
    coregui = nullptr;
    trace_step("delete localization");
    delete localization;
    localization = nullptr;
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
