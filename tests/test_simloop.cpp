#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include <SDL.h>

#include "camera_keyframe.h"
#include "ghost.h"
#include "kv_displays_gui.h"
#include "kv_game.h"
#include "menu.h"
#include "options.h"
#include "player_cache.h"
#include "replay.h"
#include "sdl.h"
#include "simloop.h"
#include "struct.h"
#include "world.h"

namespace
{

std::vector<std::string> steps;
void record(const char *step)
{
    steps.push_back(step);
}

using Steps = std::vector<std::string>;

// Drives the per-frame step with a chosen display and match state and
// records the operations each frame runs, in their order.
class FrameStep : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // As at start-up: the match steps a built physics world.
        saved_history = get_num_history();
        set_num_history(512);
        init_world();
        worldstate_t *w = get_worldstate();
        gamestate_t *gs = get_gamestate();
        saved_ws = *w;
        saved_gs = *gs;
        w->ghost_mode = 0;
        // Paused, the match step keeps the match frame that a case sets.
        w->game_paused = 1;
        w->match_frame = 1;
        gs->game_type = 0;
        game_display = 0;
        player_cache_state = 0;
        camera_cache_mode = 0;
        replaycache = options[OPT_REPLAYCACHE].value;
        lifecycle_trace = record;
    }
    void TearDown() override
    {
        lifecycle_trace = nullptr;
        *get_worldstate() = saved_ws;
        *get_gamestate() = saved_gs;
        game_display = 0;
        player_cache_state = 0;
        camera_cache_mode = 0;
        options[OPT_REPLAYCACHE].value = replaycache;
        destroy_ode_world();
        set_num_history(saved_history);
    }
    Steps frame()
    {
        steps.clear();
        simLoop(0);
        return steps;
    }
    static bool has(const Steps &s, const char *step)
    {
        return std::find(s.begin(), s.end(), step) != s.end();
    }
    // Steps until the frame that polls the online services (a multiple of 5).
    Steps to_poll_frame()
    {
        for (int i = 0; i < 5; i++) {
            Steps s = frame();
            if (has(s, "matchmake_poll"))
                return s;
        }
        ADD_FAILURE() << "no frame polled the online services";
        return {};
    }

    worldstate_t saved_ws;
    gamestate_t saved_gs;
    int replaycache;
    int saved_history;
};

TEST_F(FrameStep, RunsItsOperationsInOrder)
{
    Steps first = to_poll_frame();
    bool first_odd = has(first, "downloader_async_callback");
    Steps poll_even = {"matchmake_poll",      "purchase_update", "lua_network_update",
                       "dsLoadAsyncGraphics", "check_unfreeze",  "check_freeze",
                       "pre_draw_callback",   "step_game",       "draw_all",
                       "fade_out_limb_damage"};
    Steps callbacks = {"downloader_async_callback", "downloader_complete_callback_async",
                       "filebrowser_async_callback"};
    Steps plain = {"dsLoadAsyncGraphics", "check_unfreeze", "check_freeze",
                   "pre_draw_callback",   "step_game",      "draw_all",
                   "fade_out_limb_damage"};
    Steps want_first = poll_even;
    if (first_odd)
        want_first.insert(want_first.begin() + 3, callbacks.begin(), callbacks.end());
    EXPECT_EQ(first, want_first);

    // The next nine frames: callbacks every second frame, polling again at
    // the fifth, both in the same frame when it is odd.
    for (int k = 1; k < 10; k++) {
        Steps want = plain;
        bool odd = (k % 2 == 1) != first_odd;
        if (odd)
            want.insert(want.begin(), callbacks.begin(), callbacks.end());
        if (k == 5)
            want.insert(want.begin(), poll_even.begin(), poll_even.begin() + 3);
        EXPECT_EQ(frame(), want) << "frame " << k;
    }
}

TEST_F(FrameStep, DisplayWithoutWorldOnlyDraws)
{
    game_display = 2; // the replays window
    for (int i = 0; i < 6; i++) {
        Steps s = frame();
        EXPECT_FALSE(has(s, "check_freeze"));
        EXPECT_FALSE(has(s, "step_game"));
        EXPECT_FALSE(has(s, "pre_draw_callback"));
        EXPECT_TRUE(has(s, "draw_all"));
        EXPECT_TRUE(has(s, "fade_out_limb_damage"));
    }
    game_display = 16; // the main menu keeps the world running
    EXPECT_TRUE(has(frame(), "step_game"));
    // An id outside the table (a script may set any) has no world.
    for (int id : {-1, NUM_DISPLAYS, 1000}) {
        game_display = id;
        EXPECT_FALSE(has(frame(), "step_game")) << id;
    }
}

TEST(DisplayLookup, RefusesIdsOutsideTheTable)
{
    for (int id : {-1, NUM_DISPLAYS, NUM_DISPLAYS + 1, INT_MIN, INT_MAX})
        EXPECT_EQ(display_row(id), nullptr) << id;
    for (int id : {0, 27, NUM_DISPLAYS - 1})
        EXPECT_EQ(display_row(id), &displays[id]) << id;
}

TEST_F(FrameStep, AdvancesExactlyOneOfCacheMatchAndGhost)
{
    struct Case {
        int cache_state;
        int replaycache_option;
        int ghost_mode;
        int ghost_cache;
        const char *want;
    };
    const Case cases[] = {
        {1, 1, 0, 0, "step_game_cache"},
        // The cache in use but the option off: the match steps.
        {1, 0, 0, 0, "step_game"},
        {0, 1, 0, 0, "step_game"},
        {0, 0, 1, 0, "step_game_ghost"},
    };
    const char *advances[] = {"step_game_cache", "step_game", "step_game_ghost",
                              "step_game_ghost_cache"};
    for (const Case &c : cases) {
        player_cache_state = c.cache_state;
        options[OPT_REPLAYCACHE].value = c.replaycache_option;
        get_worldstate()->ghost_mode = c.ghost_mode;
        ghost_cache_state = c.ghost_cache;
        Steps s = frame();
        int n = 0;
        for (const char *a : advances)
            n += (int)std::count(s.begin(), s.end(), a);
        EXPECT_EQ(n, 1) << c.want;
        EXPECT_TRUE(has(s, c.want)) << c.want;
    }
    ghost_cache_state = 0;
}

TEST_F(FrameStep, OnlineReadsTheServerOnlyWhenConnected)
{
    get_gamestate()->game_type = 1;
    Steps s = frame();
    // The connection has not been made: nothing is read or sent.
    EXPECT_FALSE(has(s, "checkNetworkTraffic"));
    EXPECT_FALSE(has(s, "net_send_rtghost"));
    // Fewer queue rows than fighters while online: the turn time-out.
    get_gamestate()->num_bouts = 0;
    get_worldstate()->num_players = 2;
    EXPECT_TRUE(has(frame(), "set_turn_timeout"));
    get_gamestate()->game_type = 0;
    EXPECT_FALSE(has(frame(), "set_turn_timeout"));
}

TEST_F(FrameStep, RecordingCameraStoresEveryTenthFrame)
{
    camera_cache_mode = 2;
    const int frames[][2] = {{0, 1}, {10, 1}, {11, 0}, {25, 0}, {4190, 1}};
    for (const auto &f : frames) {
        get_worldstate()->match_frame = f[0];
        EXPECT_EQ(has(frame(), "save_camera_keyframe"), f[1] == 1) << f[0];
    }
    camera_cache_mode = 0;
    get_worldstate()->match_frame = 10;
    EXPECT_FALSE(has(frame(), "save_camera_keyframe"));
    // Without the world shown no keyframe is stored either.
    camera_cache_mode = 2;
    game_display = 2;
    EXPECT_FALSE(has(frame(), "save_camera_keyframe"));
}

TEST_F(FrameStep, ListCursorScrollsEveryTenthFrameWhileAWindowIsOpen)
{
    KvMenu *saved = menu;
    KvMenu list;
    menu = &list;
    list.count = 5;
    list.selected = 1;
    list.scroll_up = true;

    game_display = 0;
    for (int i = 0; i < 20; i++)
        EXPECT_FALSE(has(frame(), "menu_up"));

    game_display = 16;
    int moved_at = -1;
    for (int i = 0; i < 10; i++)
        if (has(frame(), "menu_up"))
            moved_at = i;
    // One move reaches the first row: the flag is cleared.
    EXPECT_GE(moved_at, 0);
    EXPECT_FALSE(list.scroll_up);
    for (int i = 0; i < 20; i++)
        EXPECT_FALSE(has(frame(), "menu_up"));

    list.selected = 2;
    list.scroll_down = true;
    int moves = 0;
    for (int i = 0; i < 30; i++)
        moves += has(frame(), "menu_down") ? 1 : 0;
    // Rows 2 to 4: the last row clears the flag.
    EXPECT_EQ(moves, 2);
    EXPECT_FALSE(list.scroll_down);
    menu = saved;
}

TEST(FrameDelta, KeptWithinOneTo200Milliseconds)
{
    worldstate_t *w = get_worldstate();
    int now = (int)SDL_GetTicks();
    w->last_tick = now + 1000; // a tick in the future: a negative delta
    update_entropy();
    EXPECT_EQ(w->frame_delta, 200);
    w->last_tick = (int)SDL_GetTicks() - 250;
    update_entropy();
    EXPECT_EQ(w->frame_delta, 200);
    w->last_tick = (int)SDL_GetTicks() - 100;
    update_entropy();
    EXPECT_GE(w->frame_delta, 100);
    EXPECT_LE(w->frame_delta, 150);
    EXPECT_GE(w->last_tick, now);
}

TEST(StepLock, HeldWhileANewGameIsSetUp)
{
    EXPECT_EQ(get_step_lock(), 0);
    lock_step();
    EXPECT_EQ(get_step_lock(), 1);
    unlock_step();
    EXPECT_EQ(get_step_lock(), 0);
}

} // namespace
