// The graphics reload inside the running program, on a copy of the
// resources folder: each step asks for a change during one drawn frame, as
// the settings and the fullscreen key do, and the next frame looks at the
// window the reload at the end of that frame left.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "custom_params.h"
#include "kv_displays_gui.h"
#include "options.h"
#include "platform.h"
#include "program_run.h"
#include "sdl.h"
#include "struct.h"

namespace
{

struct Seen {
    Uint32 window_id = 0;
    int w = 0, h = 0;
    int width_option = 0, height_option = 0;
    int full_screen = 0;
    bool fullscreen_flag = false;
    int old_w = 0, old_h = 0;
    int shaders = 0;
};

Seen look()
{
    Seen s;
    s.window_id = SDL_GetWindowID(gameWindow);
    SDL_GetWindowSize(gameWindow, &s.w, &s.h);
    s.width_option = options[OPT_WIDTH].value;
    s.height_option = options[OPT_HEIGHT].value;
    s.full_screen = full_screen;
    s.fullscreen_flag = (SDL_GetWindowFlags(gameWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    s.old_w = old_width;
    s.old_h = old_height;
    s.shaders = options[OPT_SHADERS].value;
    return s;
}

// A change that needs the renderer started again.
void force_full_restart()
{
    options[OPT_SOFTSHADOW].value ^= 1;
}

void request(int w, int h)
{
    dsResolutionDeferred(w, h);
}

struct Step {
    const char *name;
    std::function<void()> ask;
};

// Started with -width 640 -height 400 and the options' defaults.
const std::vector<Step> steps = {
    {"start", [] {}},
    // The first reload after start-up with nothing but the size changed.
    {"size in place", [] { request(800, 500); }},
    {"size with a full restart",
     [] {
         force_full_restart();
         request(720, 450);
     }},
    {"fullscreen on in place",
     [] {
         options[OPT_FULLSCREEN].value = 1;
         request(options[OPT_WIDTH].value, options[OPT_HEIGHT].value);
     }},
    {"fullscreen off in place",
     [] {
         options[OPT_FULLSCREEN].value = 0;
         request(options[OPT_WIDTH].value, options[OPT_HEIGHT].value);
     }},
    {"fullscreen on with a full restart",
     [] {
         options[OPT_FULLSCREEN].value = 1;
         force_full_restart();
         request(options[OPT_WIDTH].value, options[OPT_HEIGHT].value);
     }},
    {"fullscreen off with a full restart",
     [] {
         options[OPT_FULLSCREEN].value = 0;
         force_full_restart();
         request(options[OPT_WIDTH].value, options[OPT_HEIGHT].value);
     }},
    // No settings file opens and the window is wider than the display.
    {"first-run size",
     [] {
         for (const char *name : {"custom.cfg", "default.cfg"})
             remove(name);
         remove((platform_savegames_folder() + "/custom.cfg").c_str());
         options[OPT_WIDTH].value = 100000;
         options[OPT_SHADERS].value = 1;
         first_run_window_size();
     }},
};

std::vector<Seen> seen;
int frames_drawn = 0;

void observe(const char *step)
{
    if (std::string(step) != "fade_out_limb_damage")
        return;
    // A few frames to settle first; then one step per frame.
    int k = frames_drawn++ - 2;
    if (k < 0)
        return;
    if (k > 0)
        seen.push_back(look());
    if (k < (int)steps.size())
        steps[k].ask();
    else
        dsQuit();
}

TEST(GraphicsReload, AppliesTheRequestedSizeInPlaceAndOnAFullRestart)
{
    kvtest::ProgramRun program;
    ASSERT_NO_FATAL_FAILURE(program.run(observe, 100, 90000));

    ASSERT_EQ(seen.size(), steps.size()) << "the frame loop stopped early";
    auto at = [](const char *name) {
        for (size_t i = 0; i < steps.size(); i++)
            if (std::string(steps[i].name) == name)
                return seen[i];
        ADD_FAILURE() << name;
        return Seen();
    };
    const Seen start = at("start");
    EXPECT_EQ(start.w, 640);
    EXPECT_EQ(start.h, 400);

    // In place: the same window, at the size asked for.
    Seen s = at("size in place");
    EXPECT_EQ(s.window_id, start.window_id) << "the first reload restarted the graphics";
    EXPECT_EQ(s.w, 800);
    EXPECT_EQ(s.h, 500);
    EXPECT_EQ(s.width_option, 800);
    EXPECT_EQ(s.height_option, 500);

    // A full restart: a new window, at the size asked for.
    Seen r = at("size with a full restart");
    EXPECT_NE(r.window_id, s.window_id);
    EXPECT_EQ(r.w, 720);
    EXPECT_EQ(r.h, 450);
    EXPECT_EQ(r.width_option, 720);

    // Fullscreen on and off keep the windowed size to come back to.
    Seen on = at("fullscreen on in place");
    EXPECT_EQ(on.window_id, r.window_id);
    EXPECT_EQ(on.full_screen, 1);
    EXPECT_TRUE(on.fullscreen_flag);
    EXPECT_EQ(on.old_w, 720);
    EXPECT_EQ(on.old_h, 450);
    Seen off = at("fullscreen off in place");
    EXPECT_EQ(off.window_id, r.window_id);
    EXPECT_EQ(off.full_screen, 0);
    EXPECT_FALSE(off.fullscreen_flag);
    EXPECT_EQ(off.w, 720);
    EXPECT_EQ(off.h, 450);

    Seen on2 = at("fullscreen on with a full restart");
    EXPECT_NE(on2.window_id, off.window_id);
    EXPECT_EQ(on2.full_screen, 1);
    EXPECT_TRUE(on2.fullscreen_flag);
    EXPECT_EQ(on2.old_w, 720);
    EXPECT_EQ(on2.old_h, 450);
    Seen off2 = at("fullscreen off with a full restart");
    EXPECT_NE(off2.window_id, on2.window_id);
    EXPECT_EQ(off2.full_screen, 0);
    EXPECT_FALSE(off2.fullscreen_flag);
    EXPECT_EQ(off2.w, 720);
    EXPECT_EQ(off2.h, 450);

    // The first-run rule: 960 x 540 without shaders.
    Seen first = at("first-run size");
    EXPECT_EQ(first.w, 960);
    EXPECT_EQ(first.h, 540);
    EXPECT_EQ(first.width_option, 960);
    EXPECT_EQ(first.shaders, 0);
}

// Player 0's items across a full graphics restart, which builds the GUI
// again with the flame and hair editors in it.
custom_t items_before, items_after;
int item_frames = 0;

void observe_items(const char *step)
{
    if (std::string(step) != "fade_out_limb_damage")
        return;
    switch (item_frames++) {
    case 3:
        // Both editors shown once, as a player shaping the items would.
        open_display(31);
        break;
    case 4:
        open_display(31);
        open_display(32);
        break;
    case 5:
        open_display(32);
        items_before = get_player(0)->custom;
        force_full_restart();
        request(options[OPT_WIDTH].value, options[OPT_HEIGHT].value);
        break;
    case 8:
        items_after = get_player(0)->custom;
        dsQuit();
        break;
    default:
        break;
    }
}

TEST(GraphicsReload, KeepsPlayerZerosFlameAndHair)
{
    kvtest::ProgramRun program;
    ASSERT_NO_FATAL_FAILURE(program.run(observe_items, 100, 90000));
    ASSERT_GE(item_frames, 9) << "the frame loop stopped early";
    // The shipped figure wears a flame and hair: the check has something
    // to lose.
    ASSERT_NE(items_before.flame_items[0].raw[20], 0);
    ASSERT_EQ(items_before.hair_slots[0].enabled, 1);
    for (int k = 0; k < 5; k++)
        for (int i = 0; i < FLAME_PARAMS; i++) {
            EXPECT_EQ(items_after.flame_items[k].raw[i], items_before.flame_items[k].raw[i])
                << "flame " << k << " " << flames[i].name;
            EXPECT_EQ(items_after.flame_items[k].value[i], items_before.flame_items[k].value[i])
                << "flame " << k << " " << flames[i].name;
        }
    for (int k = 0; k < 16; k++) {
        for (int i = 0; i < HAIR_SETTINGS; i++)
            EXPECT_EQ(items_after.hair_slots[k].raw[i], items_before.hair_slots[k].raw[i])
                << "hair " << k << " " << hair_settings[i].name;
        EXPECT_EQ(
            memcmp(&items_after.hair_slots[k], &items_before.hair_slots[k], sizeof(custom_hair_t)),
            0)
            << "hair " << k << " derived values";
    }
}

} // namespace
