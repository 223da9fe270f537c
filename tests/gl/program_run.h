// The whole program run inside a test process on a copy of the resources
// folder, at 640 x 400, with an observer of its lifecycle steps.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "sdl.h"
#include "test_util.h"

namespace kvtest
{

// The resources copy and the data home live as long as the object, so a
// test can read what the run left there.
struct ProgramRun {
    TempDir res, xdg;
    // The program changes into its resources folder; the test's own folder
    // comes back when the object goes.
    ChangeDir keep{"."};

    // Runs mainx with trace as the lifecycle observer. Nothing may keep the
    // run from ending: a nudge every nudge_ms for the first drawn frame,
    // which waits for an event, and a quit after give_up_ms. Call it
    // through ASSERT_NO_FATAL_FAILURE so that a failed set-up stops the test.
    void run(void (*trace)(const char *), Uint32 nudge_ms, Uint32 give_up_ms,
             std::vector<std::string> extra_args = {})
    {
        std::string copy = "cp -r '" KV_TEST_RESOURCES "/.' '" + res.path() + "'";
        ASSERT_EQ(system(copy.c_str()), 0);
        setenv("KAVOSLAM_ROOT", res.path().c_str(), 1);
        setenv("XDG_DATA_HOME", xdg.path().c_str(), 1);

        // A program runs once; another run of it in this process starts
        // anew (an earlier run left the loop flag clear).
        ::run = 1;
        lifecycle_trace = trace;
        char arg0[] = "kavoslam", arg1[] = "-width", arg2[] = "640", arg3[] = "-height",
             arg4[] = "400";
        std::vector<char *> argv = {arg0, arg1, arg2, arg3, arg4};
        for (std::string &a : extra_args)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        ASSERT_EQ(SDL_Init(SDL_INIT_TIMER), 0);
        SDL_TimerID timer1 = SDL_AddTimer(nudge_ms, nudge, nullptr);
        SDL_TimerID timer2 = SDL_AddTimer(give_up_ms, give_up, nullptr);
        // The program sends standard error to its log file; later tests and
        // the sanitizers' reports write to this process's own again.
        fflush(stderr);
        int saved_stderr = dup(2);
        // The run ends on the display it was showing (the first start's
        // login display); later tests draw the match's.
        const int display = game_display;
        EXPECT_EQ(mainx((int)argv.size() - 1, argv.data()), 0);
        game_display = display;
        fflush(stderr);
        dup2(saved_stderr, 2);
        close(saved_stderr);
        SDL_RemoveTimer(timer1);
        SDL_RemoveTimer(timer2);
        lifecycle_trace = nullptr;
    }

  private:
    static Uint32 nudge(Uint32 interval, void *)
    {
        SDL_Event e;
        SDL_zero(e);
        e.type = SDL_USEREVENT;
        SDL_PushEvent(&e);
        return interval;
    }
    static Uint32 give_up(Uint32, void *)
    {
        dsQuit();
        return 0;
    }
};

} // namespace kvtest
