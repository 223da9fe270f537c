// The program's life: start-up, command line and shutdown, the game window
// with its OpenGL context and audio device (sdl_window.cpp), the main loop
// with its frame limiter (sdl_frame.cpp), the graphics reload, and the
// language switch.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <string>

#include <SDL.h>

#define KV_VERSION "5.55"
#define KV_BUILD "220701"
// The game host, whose rewards service listens on KV_REWARD_PORT.
// (a setting: "gamehost" in the settings files)
#define KV_GAME_HOST net_game_host()
const char *net_game_host();
#define KV_REWARD_PORT 22223

struct game_rules_t;
class Browser;
class Hair;
class KvMenu;
class Network;
class DIRodAvoruvo;
class Spectator;
class TexMan;
class TextInput;

// Observes the start-up, the shutdown and the per-frame step: when set it
// is called with the name of each step just before the step runs.
extern void (*lifecycle_trace)(const char *step);
inline void trace_step(const char *step)
{
    if (lifecycle_trace)
        lifecycle_trace(step);
}

// ---- start-up and shutdown

// The start-up, the platform loop and the shutdown; returns 0.
int mainx(int argc, char **argv);
// Prints the usage text and ends the process with exit code 1.
[[noreturn]] void usage();
// Makes the resources folder the working folder and sends standard error
// to stderr.txt there.
void set_kavoslam_root();
// Reads the command line into the options, replay_file (the path
// command_line_file gives) and mod_file (a world's name; a world file found
// from the start folder is handed to the world loader by its path).
void parse_command_line(int argc, char **argv);
// The largest history, in match frames, that memsize may ask for: a larger
// number could not be allocated (or would overflow the sizes) and would end
// every start.
#define MEMSIZE_MAX_FRAMES 16384
// A memsize value as the settings, the command line and the table take it:
// negative values become 0, values above MEMSIZE_MAX_FRAMES that number.
int bound_memsize(int memsize);
// Remembers the working folder as the one the program was started from;
// mainx calls it before it changes into the resources folder.
void remember_start_folder();
// The path a replay (".rpl") or world (".kvm") file named on the command
// line stands for. The name as typed, relative to the folder the program
// was started from, when such a file exists: then an absolute path.
// Otherwise the name in the game's own folder for its kind, replay/ or
// data/mod/, as a path relative to the resources folder.
std::string command_line_file(const char *typed);
// History and replay-cache capacity, in match frames, for a memsize value.
void memsize_frames(int memsize, int *history, int *cache);
// Takes memsize from the settings file (negative values become 0) and
// sizes the history and the replay caches by it.
void apply_memsize();

// Called by the platform loop: init_game once the GUI exists, start (the
// first-frame callback) and init_menu before the frame loop, destroy_game
// after it.
void init_game();
void start();
void init_menu();
void destroy_game();

// Physics-engine messages are discarded.
void ode_print_ignore(int num, const char *msg, va_list ap);

// Opens url in the browser: 3 for null, -50 for an address that is refused,
// else the status of the start (0 = success).
int LaunchWebPage(const char *url, void *data);
int LaunchWebPageIngame(const char *url, void *data);

// The list cursor, the game-server connection and the four players' hair.
extern KvMenu *menu;
extern Network *network;
extern Hair *hairs;

extern char replay_file[256];
extern char mod_file[256];
extern int rflag;

extern int game_display;
extern unsigned char is_logged_in;
// The logged-in account's number; 0 when none.
extern int master_userid;
extern int has_autoupdated;
extern int join_room_max_client;

void set_username(const char *name);
const char *get_master_nick();
const char *get_master_nick_clean();
void set_password(const char *pw);
const char *get_master_password();
void set_whisper_nick(const char *nick);
const char *get_whisper_nick();
void set_temp_nick(const char *nick);
void set_temp_password(const char *pw);
const char *get_temp_nick();
const char *get_temp_password();
void refresh_master_nick();
void set_room_name(const char *name);
const char *get_room_name();
void set_room_max_client(int n);
int get_game_display();
DIRodAvoruvo *get_lua_wrapper();
// The one texture manager, from start-up to shutdown (null outside).
extern TexMan *texman;
TexMan *get_tex_man();
TextInput *get_textinput();
Browser *get_browser();
// For tests: the room browser the game's commands use.
void set_game_browser(Browser *b);
Spectator *get_spectator();
Spectator *get_users();
game_rules_t *get_cfg_game_rules();
game_rules_t *get_newgame_game_rules();
game_rules_t *get_mod_game_rules();
void set_feedback(const char *text);
void set_button_replay_timeout(int ms);
int get_button_replay_timeout();
float get_mouse_shift_drag_distance();
void set_mouse_shift_drag_distance(float distance);
int get_player_cache_state();
void get_body_pos(int player, int body, double *out);
void get_body_border_pos(int player, int body, double *out);

// ---- window, main loop and frame pacing

extern SDL_Window *gameWindow;
extern SDL_Renderer *renderer;
extern SDL_GLContext glcontext;

// The frame loop and the download thread run while this is non-zero.
extern std::atomic<int> run;
// While set the loop polls events but does not draw; the event filter,
// which SDL may call from another thread, clears it.
extern std::atomic<int> paused;

extern int tick_tock;
extern int old_tick;
extern int time_passed;
extern int w_deferred, h_deferred;
extern int update_deferred;
extern int full_screen;
extern int old_width, old_height;
extern int old_item_effects;
extern int old_borderless;
extern float dpiScaleFactor;
extern int xp2, yp2;
extern unsigned char glee_inited;
extern char caption_message[128];
extern int writeframes;
extern int animation_frame;

int createMainWindow(int width, int height);
int resizeMainWindow(int width, int height);
void dsReloadGraphicsEngine(bool keep_gui);
void dsResolutionDeferred(int w, int h);
// At a first start (no settings file opens): a display too small for the
// window gets 960 x 540 without shaders, applied at the end of the frame.
void first_run_window_size();

void dsToggleShaders();
void dsToggleFluid();
void dsToggleReflection();
void dsToggleSoftShadow();
void dsToggleAmbientOcclusion();
void dsToggleBumpMapping();
void dsToggleBodyTextures();
void dsToggleNoReload();
int dsGetShaders();

void dsQuit();
void dsStop();
void dsSetCaption(const char *text);
void getMaxSupportedSize(int &w, int &h);
bool IsGameMinimized();
bool dsWindowHasFocus();
bool HasEnoughRam(int megabytes);

int changeLanguage(const char *name);
int changeLanguageDeferred(const char *path);
void defaultLanguage();
const char *getCurrentLocale();
const char *getCurrentLocaleFile();
int getLocaleFontType();

// Window and quit events, before the GUI gets them.
void handle_window_event(const SDL_Event &event);

int HandleAppEvents(void *userdata, SDL_Event *event);

// The frame limiter's budget in milliseconds for a framerate option value;
// count is the limiter's frame counter at 75 fps (incremented by the call).
int frame_budget(int framerate, int *count);
// One frame's limiter: waits for what the frame left of its budget.
void updateTickFPS();
// Draws one frame (when not paused).
struct dsFunctions;
void sdlDrawGraphics(dsFunctions *fns);
// The fps title, once every 100 frames.
void calculate_framerate();
