// The whole program in this process, on a copy of the resources folder:
// its start-up and shutdown order, what it writes, and a screenshot of its
// window taken while it runs.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <unistd.h>

#include "options.h"
#include "screenshot.h"
#include "sdl.h"
#include "test_util.h"

namespace
{

std::vector<std::string> steps;
int frames_drawn = 0;
int shot_width = 0, shot_height = 0;

// Records every step; on the third drawn frame takes a screenshot the way
// the screenshot key does, then asks the program to quit.
void observe(const char *step)
{
    steps.push_back(step);
    if (std::string(step) != "fade_out_limb_damage")
        return;
    if (++frames_drawn == 3) {
        shot_width = options[OPT_WIDTH].value;
        shot_height = options[OPT_HEIGHT].value;
        dsWriteScreenshots();
        dsQuit();
    }
}

// Nothing may keep the run from ending: a late quit and a nudge for the
// first drawn frame, which waits for an event.
Uint32 nudge(Uint32 interval, void *)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_USEREVENT;
    SDL_PushEvent(&e);
    return interval;
}
Uint32 give_up(Uint32, void *)
{
    dsQuit();
    return 0;
}

// The steps of names in the order they were recorded, each taken at its
// first occurrence after the previous one.
bool in_order(const std::vector<std::string> &names, std::string *missing)
{
    auto at = steps.begin();
    for (const std::string &n : names) {
        at = std::find(at, steps.end(), n);
        if (at == steps.end()) {
            *missing = n;
            return false;
        }
        ++at;
    }
    return true;
}

std::vector<std::string> screenshots(const std::string &folder)
{
    std::vector<std::string> names;
    DIR *d = opendir(folder.c_str());
    if (!d)
        return names;
    while (struct dirent *e = readdir(d))
        if (strncmp(e->d_name, "screenshot-", 11) == 0)
            names.push_back(folder + "/" + e->d_name);
    closedir(d);
    return names;
}

TEST(Lifecycle, StartsRunsAndShutsDownInItsOrder)
{
    kvtest::TempDir res, xdg;
    std::string copy = "cp -r '" KV_TEST_RESOURCES "/.' '" + res.path() + "'";
    ASSERT_EQ(system(copy.c_str()), 0);
    setenv("KAVOSLAM_ROOT", res.path().c_str(), 1);
    setenv("XDG_DATA_HOME", xdg.path().c_str(), 1);
    kvtest::ChangeDir keep(".");

    // A program runs once; another run of it in this process starts anew.
    run = 1;
    lifecycle_trace = observe;
    char arg0[] = "kavoslam", arg1[] = "-width", arg2[] = "640", arg3[] = "-height", arg4[] = "400";
    char *argv[] = {arg0, arg1, arg2, arg3, arg4, nullptr};
    ASSERT_EQ(SDL_Init(SDL_INIT_TIMER), 0);
    SDL_TimerID timer1 = SDL_AddTimer(200, nudge, nullptr);
    SDL_TimerID timer2 = SDL_AddTimer(60000, give_up, nullptr);
    // The program sends standard error to its log file; later tests and
    // the sanitizers' reports write to this process's own again.
    fflush(stderr);
    int saved_stderr = dup(2);
    EXPECT_EQ(mainx(5, argv), 0);
    fflush(stderr);
    dup2(saved_stderr, 2);
    close(saved_stderr);
    SDL_RemoveTimer(timer1);
    SDL_RemoveTimer(timer2);
    lifecycle_trace = nullptr;

    ASSERT_EQ(frames_drawn, 3) << "the frame loop did not draw";
    std::string missing;
    // Start-up: settings before the memory sizing, the window before the
    // GUI, init_game, the download thread, start, init_menu.
    EXPECT_TRUE(in_order({"open settings", "apply_memsize", "init_world", "dsSimulationLoop",
                          "load_configuration", "createMainWindow", "dsStartGraphics",
                          "init_customs_threads", "create coregui", "init_sounds", "init_game",
                          "start download thread", "start", "init_menu", "frame loop", "draw_all"},
                         &missing))
        << missing;
    // Shutdown: the platform loop's half, then the start-up's.
    EXPECT_TRUE(in_order({"frame loop",
                          "join download thread",
                          "destroy_customs_threads",
                          "SDL_StopTextInput",
                          "destroy_game",
                          "dsStopGraphics",
                          "free cursors",
                          "Mix_CloseAudio",
                          "SDL_Quit",
                          "delete_sounds",
                          "delete coregui",
                          "delete localization",
                          "usage events",
                          "submit_usage_report",
                          "downloader_delete",
                          "purchase_delete",
                          "lua_network_delete",
                          "save_history",
                          "destroy_draw",
                          "delete hairs",
                          "delete lw",
                          "delete texman",
                          "delete textinput",
                          "delete menu",
                          "matchmake_client_shutdown",
                          "reward_client_shutdown",
                          "user_alert_stop",
                          "buddy_deinit",
                          "ignore_export",
                          "delete config",
                          "delete browser",
                          "delete network",
                          "delete spectators",
                          "destroy_ode_world",
                          "delete_sound_cache",
                          "delete_player_cache",
                          "delete_world_cache",
                          "delete dirfiles",
                          "join usage report"},
                         &missing))
        << missing;
    // No frame is drawn once the shutdown has begun.
    auto last_frame = std::find(steps.rbegin(), steps.rend(), "draw_all");
    auto shutdown = std::find(steps.begin(), steps.end(), "join download thread");
    EXPECT_LT(steps.rend() - last_frame - 1, shutdown - steps.begin());

    // What the run left: the log, the first-start settings and the saved
    // settings where "personal" (on by default) puts them.
    EXPECT_TRUE(kvtest::read_file(res.file("stderr.txt")).find("Initiated with OpenGL") !=
                std::string::npos);
    std::string defaults = kvtest::read_file(res.file("default.cfg"));
    EXPECT_NE(defaults.find("width \"640\""), std::string::npos);
    EXPECT_NE(defaults.find("volume \"128\""), std::string::npos);
    EXPECT_FALSE(kvtest::read_file(xdg.file("Kavoslam/custom.cfg")).empty());

    // The screenshot: a BMP of the drawable size.
    std::vector<std::string> shots = screenshots(res.file("screenshots"));
    ASSERT_EQ(shots.size(), 1u);
    SDL_Surface *bmp = SDL_LoadBMP(shots[0].c_str());
    ASSERT_NE(bmp, nullptr) << SDL_GetError();
    EXPECT_EQ(bmp->w, shot_width);
    EXPECT_EQ(bmp->h, shot_height);
    EXPECT_EQ(shot_width, 640);
    EXPECT_EQ(shot_height, 400);
    SDL_FreeSurface(bmp);
    SDL_Quit();
}

} // namespace
