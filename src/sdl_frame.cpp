// The frame loop: the platform loop with its download thread, the app
// events, the frame limiter, the fps title and the drawing of one frame.

#include "sdl.h"
#include "sdl_window.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

#include <SDL_mixer.h>
#include <unistd.h>

#include "config.h"
#include "downloader.h"
#include "drawstuff.h"
#include "events.h"
#include "gui/confirmationbox.h"
#include "gui/coregui.h"
#include "kv_chat.h"
#include "kv_game.h"
#include "kv_localize.h"
#include "options.h"
#include "platform.h"
#include "player_customs.h"
#include "povray.h"
#include "replay_play.h"
#include "sdl_sound.h"
#include "struct.h"

std::atomic<int> run{1};
// Starts set, so the frame loop only polls until something clears it; HandleAppEvents does so at
// the first ordinary event it sees.
std::atomic<int> paused{1};

int tick_tock = (int)SDL_GetTicks();
int old_tick = 0;
int time_passed = 0;
int writeframes = 0;
int animation_frame = 0;

// As an SDL event filter it returns 1 to let an event into the queue and 0 to drop it. The app
// events are consumed here; an event of another type also clears paused.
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

// At 75, counts 1, 2 and 3 give 12, 12 and 13 ms, so waits in whole milliseconds average 12.33 ms.
// A value other than 60 or 75 gets 32 ms, about 31 frames a second.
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

// Measures the time since the end of the previous wait and sleeps for the rest of the budget: at
// 60, a frame that took 10 ms waits 6. A frame over its budget does not wait, and its overrun is
// not taken from the next one.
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
    // Reading the clock again after the delay keeps the sleep out of the next frame's time.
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
        // The fixed text takes 14 characters and the caption at most 32, which leaves five digits
        // and the terminator. 100 frames in 2000 ms show as 100000 / 2000 = 50 fps.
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
    // Level 0 forces the five effects off, level 1 does so unless replay_mode is set, and level 2
    // forces them on. Above 2 each option keeps its own value. The values from before the forcing
    // wait in saved.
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

    // A deferred resize is applied only after present(), so the graphics engine is not reloaded in
    // the middle of drawing a frame.
    if (update_deferred) {
        options[OPT_WIDTH].value = w_deferred;
        options[OPT_HEIGHT].value = h_deferred;
        dsReloadGraphicsEngine(false);
        update_deferred = 0;
    }

    int now_effects = options[OPT_EFFECTS].value;
    // Above level 2 nothing was forced, so the live values stay; writing saved back would undo a
    // change made during this frame. If the level itself changed, the five return to their values
    // from before the forcing.
    if ((is_option_modified() || now_effects > 2) && now_effects == effects) {
        set_option_modified(false);
    } else {
        for (int i = 0; i < 5; i++)
            options[effect_options[i]].value = saved[i];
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

    // SDL reports the memory in megabytes: with 4096 MB, a history of 16384 frames gives 16384 / 4
    // = 4096 and turns the cache off. This has to come before start_replay_caches is decided on
    // below.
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

    if (options[OPT_REPLAYCACHE].value)
        start_replay_caches();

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

    // Restarts the limiter's clock so that the loading time does not count as part of the first
    // frame.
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
    // The thread leaves its loop once run is 0, after its current downloader_update call returns.
    // It is joined before the teardown, and destroying a std::thread that is still joinable would
    // end the program.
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
