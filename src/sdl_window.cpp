// The game window and its OpenGL context: creation with its fallbacks,
// resizing, the graphics reload, the window events and the display
// switches.
#include <GL/glew.h>

#include "sdl.h"
#include "sdl_window.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include "config.h"
#include "drawstuff.h"
#include "events.h"
#include "gui/coregui.h"
#include "kv_chat.h"
#include "kv_displays_gui.h"
#include "kv_game_camera.h"
#include "kv_localize.h"
#include "kv_notification.h"
#include "lua_wrapper.h"
#include "tga.h"
#include "options.h"
#include "platform.h"
#include "player_customs.h"
#include "sdl_sound.h"
#include "string_util.h"
#include "util.h"

// Either renderer or glcontext is set, not both: a window made with a renderer leaves glcontext
// null, a plain window leaves renderer null. Code that swaps or clears the screen tests renderer
// to choose the matching call.
SDL_Window *gameWindow = nullptr;
SDL_Renderer *renderer = nullptr;
SDL_GLContext glcontext = nullptr;

int w_deferred = 1280, h_deferred = 720;
int update_deferred = 0;
// The mode the window is in, while options[OPT_FULLSCREEN] is the mode asked for;
// dsReloadGraphicsEngine compares the two to see whether a switch is due.
int full_screen = 0;
// The windowed size to go back to when full screen is left.
int old_width = 1280, old_height = 720;
int old_item_effects = 0;
int old_borderless = 0;
float dpiScaleFactor = 1.0f;
int xp2 = 0, yp2 = 0;
unsigned char glee_inited = 0;
char caption_message[128];

// Stores the request and raises the flag without touching the window. A second call before the
// flag is handled replaces the first size.
void dsResolutionDeferred(int w, int h)
{
    w_deferred = w;
    h_deferred = h;
    update_deferred = 1;
}

static void toggle(int option)
{
    // Flips the lowest bit, so this suits options that hold 0 or 1; a 2 would become 3. Only the
    // option changes here, nothing is rebuilt.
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
    // Before the window exists the first display answers.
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
    // With no answer from SDL the configured size stands in for the display, so callers that cut
    // the options down to the display's size find nothing to cut.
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
    // Strictly less: a machine with exactly the given amount does not count as having enough.
    return megabytes < SDL_GetSystemRAM();
}

void present()
{
    // A window with a renderer must be shown through it, since the renderer may still hold queued
    // drawing; a plain window swaps its own context's buffers.
    if (renderer)
        SDL_RenderPresent(renderer);
    else
        SDL_GL_SwapWindow(gameWindow);
}

// An SDL handle that is there goes and is cleared.
template <class T> static void release(T *&handle, void (*destroy)(T *))
{
    // The handle is taken by reference, so the global itself becomes null and a second release
    // does nothing.
    if (handle) {
        destroy(handle);
        handle = nullptr;
    }
}

void destroy_window()
{
    // The renderer and the context go before the window they draw to. Null handles are skipped, so
    // this also clears up after a creation that got only halfway.
    release(renderer, SDL_DestroyRenderer);
    release(glcontext, SDL_GL_DeleteContext);
    release(gameWindow, SDL_DestroyWindow);
}

static void set_color_bits()
{
    // Takes the bits per colour channel from the first display's mode: 16 bits per pixel ask for
    // 4, 24 or 32 ask for 8. An unlisted depth leaves the attributes as they were. SDL reads them
    // when a window and context are created, so this has to run before that.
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
    // The option is cleared too, so that create_window does not go on to look for multisample
    // buffers that were no longer requested.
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
        // The window stays open when only its context failed; the caller's next attempt destroys
        // it through plain_window_attributes.
        window_failed();
        return false;
    }
    return true;
}

static void create_window(int w, int h, Uint32 flags)
{
    // Works down a chain of attempts: a renderer with the attributes set by the caller, a renderer
    // without multisampling, a plain window without multisampling or alpha, and last a plain
    // window without shaders or stencil and with 16 depth bits. If that fails too, the program
    // ends, so after a return there is a window with a context.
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
    // Creation can succeed without the multisampling asked for. If the context reports no sample
    // buffers, the window is given up for a plain one and the option is switched off.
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
    // Without a window there is no context to ask for an error; that case is carried by failed
    // instead.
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
    // Leaves the options in drawable pixels, not window points. A window 1280 points wide with a
    // 2560 pixel drawable gives a factor of 2.0 and an OPT_WIDTH of 2560. OPT_DPISCALE keeps only
    // the whole part, so a factor of 1.5 is stored there as 1. A zero width falls back to 1.0
    // rather than dividing by it.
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
    // The display's origin is added because window positions span all displays: on a 1920 wide
    // display that starts at x 1920, a 1280 wide window goes to 1920 + 320 = 2240. If the display
    // is unknown, the origin stays 0, 0.
    SDL_Rect bounds = {0, 0, 0, 0};
    int index = SDL_GetWindowDisplayIndex(gameWindow);
    if (index >= 0)
        SDL_GetDisplayBounds(index, &bounds);
    SDL_SetWindowPosition(gameWindow, bounds.x + (display_w - ww) / 2,
                          bounds.y + (display_h - wh) / 2);
}

// Creates a new window rather than resizing one, so an existing window and renderer must be
// destroyed first or their handles are overwritten. The GL attributes and hints come before
// create_window because they do not alter a window that already exists. The return value is always
// 0; a window that cannot be created ends the program.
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
    // Borderless full screen does not use SDL's full screen mode: the window is created as an
    // ordinary one and stretched over the display further down.
    if (options[OPT_FULLSCREEN].value && !options[OPT_BORDERLESS].value)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;

    // The renderer has to run on OpenGL, since the game makes its own GL calls in the context the
    // renderer creates.
    SDL_SetHint("SDL_RENDER_DRIVER", "opengl");
    SDL_SetHint("SDL_IOS_ORIENTATIONS", "LandscapeLeft LandscapeRight");
    SDL_SetHint("SDL_VIDEO_HIGHDPI_DISABLED", options[OPT_HIGHDPI].value ? "0" : "1");
    release(glcontext, SDL_GL_DeleteContext);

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
        // Each side is cut on its own, so the proportions can change: 1600x1200 on a 1920x1080
        // display becomes 1600x1080.
        int nw = options[OPT_WIDTH].value > dw ? dw : options[OPT_WIDTH].value;
        int nh = options[OPT_HEIGHT].value > dh ? dh : options[OPT_HEIGHT].value;
        SDL_SetWindowSize(gameWindow, nw, nh);
    }
    center_window(dw, dh);
    read_window_sizes();

    // This function runs again at each rebuild of the window, while the font library needs
    // starting only once.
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

    // In this combination GLEW is not loaded at all, and OPT_GLEEINIT keeps its value.
    if (!options[OPT_SHADERS].value && options[OPT_CHATCACHE].value == 1)
        return 0;
    // GLEW is loaded successfully once per run; a window rebuilt later goes on with the functions
    // already found.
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
        // A failed load, or an exception from it, does not end the game: it goes on with shaders
        // and bump mapping switched off.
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

bool display_available()
{
    // Looks only at the environment and connects to nothing. One non-empty variable is enough, so
    // a video driver named through SDL_VIDEODRIVER counts even without an X or Wayland display.
    for (const char *name : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char *value = getenv(name);
        if (value && value[0])
            return true;
    }
    return false;
}

void exit_without_display()
{
    const char *text = "kavoslam: no display found; start it in a desktop session, or under a "
                       "virtual one: xvfb-run -a bash tools/play.sh\n";
    // Standard error is the log file by now: the terminal gets the line
    // on standard output.
    fputs(text, stdout);
    fflush(stdout);
    fputs(text, stderr);
    exit(1);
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
    // Once: images past the card's texture size are refused when read. The
    // usual window gets its context from its renderer, so the current
    // context answers, not `glcontext` (set only for a plain window).
    if (SDL_GL_GetCurrentContext()) {
        GLint side = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
        tga_set_max_texture_size(side);
    }
    // Stereo at 44100 Hz with a buffer of 8192 sample frames, about 186 ms of sound. Failure is
    // not fatal: the game runs on with sound off for good and music disabled.
    if (Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 8192) != 0) {
        fprintf(stderr, "Unable to open audio: %s\n", SDL_GetError());
        dsPermDisableSound();
        options[OPT_MUSIC].value = 0;
    } else {
        // Matches the channel range 0..63 of the sound code; SDL_mixer starts with only 8.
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
    // The callers pass the option values by reference, so a size cut to the display is written
    // back into the settings.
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
    // Closes the open menu, then either adjusts the existing window or tears down graphics and
    // window and builds them again. Both ways meet in the same tail, which reads the sizes back,
    // reinitialises the drawing and brings the menu or the HUD up again.
    int display = game_display;
    if (display)
        close_menu_and_play(display);

    save_user_configuration("temp.cfg");

    // The window is kept only if none of these settings differs from the running state. Item
    // effects may drop but not rise: with 2 running, 1 stays in place and 3 rebuilds. Ray tracing
    // forces a rebuild whenever it is on.
    bool in_place = options[OPT_SOFTSHADOW].value == old_soft_shadow &&
                    options[OPT_AMBIENTOCCLUSION].value == old_ambient_occlusion &&
                    options[OPT_HIGHDPI].value == old_high_dpi &&
                    options[OPT_ITEMEFFECTS].value <= old_item_effects &&
                    options[OPT_SHADERS].value == old_render && !options[OPT_RAYTRACING].value;

    int dw, dh;
    getMaxSupportedSize(dw, dh);
    // References into the options: each assignment to width or height below changes the settings
    // themselves.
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
            // Read before the switch, as afterwards the window would report its full screen size
            // and the windowed one would be lost.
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
        // GL objects belong to the context that goes with the window, so graphics stop before the
        // window is destroyed and start only once the new one exists. The old window's size is
        // also read before it goes.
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
    // Only ever raised here, so after running at 3, going down to 1 and back to 3 needs no
    // rebuild.
    if (options[OPT_ITEMEFFECTS].value > old_item_effects)
        old_item_effects = options[OPT_ITEMEFFECTS].value;
    lw->update_graphics_dpi();

    // Keeping the GUI resizes the existing object after the customs are reloaded. Otherwise the
    // object is deleted and replaced, so pointers into the old one must not be held across this
    // call.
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
        // Coming back from minimized reloads the graphics with a new GUI, unless OPT_NORELOAD asks
        // for just a redraw and a reset field of view. The reload replaces coregui, which is why
        // the resize at the end reads the global again.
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

// At a first start no settings file opens yet: a small display gets a
// smaller window without shaders.
void first_run_window_size()
{
    bool opened;
    // open returns 0 on success and the chain stops at the first file that opens: the personal
    // custom.cfg, the one in the working folder, then default.cfg.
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
        // With the display unknown, the configured height takes its place in the test below and
        // the width counts as fitting.
        dh = options[OPT_HEIGHT].value;
    }
    // With a configured width of 1280, a 1366x768 display keeps its settings, while a 1280x720 one
    // gets the small window because 720 is not above 749.
    if (!width_fits || dh <= 749) {
        options[OPT_WIDTH].value = 960;
        options[OPT_HEIGHT].value = 540;
        options[OPT_SHADERS].value = 0;
        dsResolutionDeferred(960, 540);
    }
}
