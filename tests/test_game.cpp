#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include <sys/stat.h>

#include <SDL.h>
#include <ode/ode.h>

#include "beatdown.h"
#include "camera.h"
#include "camera_keyframe.h"
#include "dirfiles.h"
#include "events.h"
#include "game.h"
#include "ghost.h"
#include "kv_displays_gui.h"
#include "kv_game.h"
#include "kv_game_camera.h"
#include "match_fixture.h"
#include "options.h"
#include "player_cache.h"
#include "replay.h"
#include "rules.h"
#include "sdl.h"
#include "struct.h"
#include "test_util.h"
#include "textinput.h"
#include "trail_emitter.h"
#include "world.h"

namespace
{

const int SAVED_OPTIONS[] = {OPT_REPLAYCACHE, OPT_MOUSEBUTTONS, OPT_BACKGROUNDCLICK,
                             OPT_NEWMENU,     OPT_MENUDEBUG,    OPT_KAVO,
                             OPT_UKE,         OPT_CHATFOCUS,    OPT_SOUNDVOLUME};

// A local game in the built-in world, started as the new-game button does,
// frozen before its first turn, inside a temporary folder.
class Controls : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        for (int id : SAVED_OPTIONS)
            saved_options.push_back(options[id].value);
        saved_history = get_num_history();
        set_num_history(512);
        init_world();
        gamestate.replay_mode = 0;
        gamestate.game_type = 0;
        gamestate.own_player = -1;
        gamestate.num_bouts = 0;
        memset(preset_gamerules, 0, sizeof preset_gamerules);
        cur_mod[0] = 0;
        init_game_rules(0, &cfg_game_rules);
        game_display = 0;
        set_modal(0);
        set_mouse_modal(0);
        SDL_SetModState(KMOD_NONE);
        replay_speed = prev_replay_speed = 1.0;
        camera_mode = 0;
        camera_cache_mode = 0;
        wasd_key = 0;
        disable_camera_input = 0;
        disable_player_pick = -1;
        options[OPT_MOUSEBUTTONS].value = 3;
        options[OPT_BACKGROUNDCLICK].value = 1;
        options[OPT_KAVO].value = options[OPT_UKE].value = 1;
        ws->gameover_timelimit = 4;
        hit_button_newgame();
    }
    void TearDown() override
    {
        restore_figures();
        destroy_ode_world();
        set_num_history(saved_history);
        for (size_t i = 0; i < saved_options.size(); i++)
            options[SAVED_OPTIONS[i]].value = saved_options[i];
        SDL_SetModState(KMOD_NONE);
        gamestate.replay_mode = 0;
        gamestate.game_type = 0;
        gamestate.own_player = -1;
        gamestate.num_bouts = 0;
        game_display = 0;
        set_modal(0);
        set_mouse_modal(0);
        replay_speed = prev_replay_speed = 1.0;
        camera_mode = 0;
        camera_cache_mode = 0;
        wasd_key = 0;
    }

    // A key pressed and released, as the event loop hands them on.
    static void key(int sym, int scancode, int mod = 0)
    {
        client_command(ws, sym, scancode, mod, 1);
        client_command(ws, sym, scancode, mod, 0);
    }
    static player_t *p(int i) { return get_player(i); }
    // Commits turns and runs them as the per-frame step does: n turns, or
    // until the match is over.
    static void play_turns(int n)
    {
        for (int turn = 0; turn < n && !ws->game_over; turn++) {
            key(SDLK_SPACE, SDL_SCANCODE_SPACE);
            for (int f = 0; f < 30 && ws->turn_frame != 0; f++) {
                check_unfreeze();
                if (ws->ghost_mode == 0)
                    step_game(0);
            }
        }
    }

    // ---- Picking scenes: the figures' shapes are replaced by test shapes
    // on one line, the pick ray running along it from y = 10 towards -y;
    // the shapes not placed stay far away from it.

    // Joint shapes are spheres inside transforms, as the figures have them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    dGeomID joint_shape(double y)
    {
        dGeomID t = dCreateGeomTransform(nullptr);
        dGeomTransformSetCleanup(t, 1);
        dGeomTransformSetGeom(t, dCreateSphere(nullptr, 0.1));
        dGeomSetPosition(t, 0, y - 0.1, 5);
        test_geoms.push_back(t);
        return t;
    }
#pragma GCC diagnostic pop
    dGeomID body_shape(double y)
    {
        dGeomID g = dCreateBox(nullptr, 0.2, 0.2, 0.2);
        dGeomSetPosition(g, 0, y - 0.1, 5);
        test_geoms.push_back(g);
        return g;
    }
    static const int FAR = 1000;
    void clear_figures()
    {
        if (saved_geoms.empty()) {
            for (int i = 0; i < 2; i++) {
                for (int j = 0; j < NUM_JOINTS; j++)
                    saved_geoms.push_back(p(i)->joint_geoms[j]);
                for (int b = 0; b < NUM_BODIES; b++)
                    saved_geoms.push_back(p(i)->body_geoms[b]);
            }
        }
        for (int i = 0; i < 2; i++) {
            for (dGeomID &g : p(i)->joint_geoms)
                g = joint_shape(-FAR);
            for (dGeomID &g : p(i)->body_geoms)
                g = body_shape(-FAR);
        }
    }
    void restore_figures()
    {
        if (saved_geoms.empty())
            return;
        size_t k = 0;
        for (int i = 0; i < 2; i++) {
            for (int j = 0; j < NUM_JOINTS; j++)
                p(i)->joint_geoms[j] = saved_geoms[k++];
            for (int b = 0; b < NUM_BODIES; b++)
                p(i)->body_geoms[b] = saved_geoms[k++];
        }
        saved_geoms.clear();
        for (dGeomID g : test_geoms)
            dGeomDestroy(g);
        test_geoms.clear();
    }
    // A joint sphere of radius 0.1 or a body part's cube of side 0.2 whose
    // near side is at y.
    void joint_at(int player, int joint, double y)
    {
        p(player)->joint_geoms[joint] = joint_shape(y);
    }
    void body_at(int player, int body, double y)
    {
        p(player)->body_geoms[body] = body_shape(y);
    }
    static void pick_line(int button, int shift = 0)
    {
        double from[3] = {0, 10, 5}, to[3] = {0, -10, 5};
        mouse_pick(shift, button, from, to, 100, 200);
    }
    // Hovers, then presses the left button at the same place.
    static void click_line(int shift = 0)
    {
        pick_line(0);
        pick_line(1, shift);
    }
    static void select(int player, int joint = -1, int body = -1)
    {
        gamestate.selected_player = player;
        gamestate.selected_joint = joint;
        gamestate.selected_body = body;
    }

    kvtest::TempDir tmp;
    kvtest::ChangeDir cd{tmp.path()};
    std::vector<int> saved_options;
    std::vector<dGeomID> saved_geoms, test_geoms;
    int saved_history = 0;
};

// ---- Replay speed keys

double speed_after(int scancode, int mod, double from)
{
    replay_speed = from;
    client_command(ws, 0, scancode, mod, 0);
    return replay_speed;
}

TEST_F(Controls, CommaAndPeriodStepTheSpeedWithUnevenLimits)
{
    options[OPT_REPLAYCACHE].value = 1;
    ws->game_paused = 0;
    struct Case {
        double from;
        bool up;
        double to;
    };
    const Case cases[] = {
        {0.1, false, 0.09},   {0.1, true, 0.2},        {0.95, true, 1.05},
        {0.99, true, 1.99},   {0.004, false, -0.01},   {0.005, false, -0.005},
        {-0.004, true, 0.01}, {0.0, true, 0.01},       {0.01, false, 0.0},
        {-0.1, true, -0.09},  {-0.099, false, -0.199}, {-0.99, false, -1.99},
        {-1.5, true, -0.5},   {1.0, false, 0.9},       {1.5, false, 0.5},
        {-0.5, true, -0.4},
    };
    for (const Case &c : cases) {
        int scancode = c.up ? SDL_SCANCODE_PERIOD : SDL_SCANCODE_COMMA;
        EXPECT_NEAR(speed_after(scancode, 0, c.from), c.to, 1e-9)
            << (c.up ? "up" : "down") << " from " << c.from;
    }
    // With Ctrl and Alt the keys set the speed outright; with Shift held
    // (the live state) a release changes nothing.
    EXPECT_EQ(speed_after(SDL_SCANCODE_COMMA, KMOD_LCTRL, 0.3), -1.0);
    EXPECT_EQ(speed_after(SDL_SCANCODE_PERIOD, KMOD_RCTRL, 0.3), 1.0);
    EXPECT_EQ(speed_after(SDL_SCANCODE_PERIOD, KMOD_LALT, 0.3), 0.0);
    EXPECT_EQ(speed_after(SDL_SCANCODE_COMMA, KMOD_LSHIFT, 0.3), 0.3);

    // Without the replay cache only the Ctrl and Alt forms act.
    options[OPT_REPLAYCACHE].value = 0;
    EXPECT_EQ(speed_after(SDL_SCANCODE_PERIOD, 0, 0.3), 0.3);
    EXPECT_EQ(speed_after(SDL_SCANCODE_PERIOD, KMOD_LCTRL, 0.3), 1.0);
}

TEST_F(Controls, WhilePausedTheSpeedKeysSetTheSpeedToResumeWith)
{
    options[OPT_REPLAYCACHE].value = 1;
    ws->game_paused = 1;
    prev_replay_speed = 0.5;
    EXPECT_EQ(speed_after(SDL_SCANCODE_PERIOD, KMOD_LCTRL, 0.0), 0.0);
    EXPECT_EQ(prev_replay_speed, 1.0);
    speed_after(SDL_SCANCODE_COMMA, 0, 0.0);
    EXPECT_NEAR(prev_replay_speed, 0.9, 1e-9);
    EXPECT_EQ(replay_speed, 0.0);
}

TEST_F(Controls, ShiftPeriodHeldRaisesTheSpeedOnEveryRepeat)
{
    options[OPT_REPLAYCACHE].value = 1;
    SDL_SetModState(KMOD_LSHIFT);
    replay_speed = 0.5;
    for (int i = 0; i < 50; i++)
        client_command(ws, SDLK_PERIOD, SDL_SCANCODE_PERIOD, KMOD_LSHIFT, 1);
    EXPECT_NEAR(replay_speed, 1.0, 1e-6);
    client_command(ws, SDLK_PERIOD, SDL_SCANCODE_PERIOD, KMOD_LSHIFT, 1);
    EXPECT_NEAR(replay_speed, 2.0, 1e-6);
    client_command(ws, SDLK_COMMA, SDL_SCANCODE_COMMA, KMOD_LSHIFT, 1);
    EXPECT_NEAR(replay_speed, 1.0, 1e-6);
    replay_speed = 1.0;
    client_command(ws, SDLK_COMMA, SDL_SCANCODE_COMMA, KMOD_LSHIFT, 1);
    EXPECT_NEAR(replay_speed, 0.99, 1e-6);
    // Without the replay cache the held keys leave the speed alone.
    options[OPT_REPLAYCACHE].value = 0;
    client_command(ws, SDLK_COMMA, SDL_SCANCODE_COMMA, KMOD_LSHIFT, 1);
    EXPECT_NEAR(replay_speed, 0.99, 1e-6);
}

// ---- Joint keys and game buttons

TEST_F(Controls, JointKeysChangeTheSelectedJointAndGrips)
{
    ASSERT_EQ(gamestate.selected_player, 0);
    ASSERT_FALSE(game_is_on());
    gamestate.selected_joint = 5;
    key(SDLK_z, SDL_SCANCODE_Z);
    EXPECT_EQ(p(0)->joint_states[5], JOINT_STATE_FORWARD);
    key(SDLK_z, SDL_SCANCODE_Z);
    EXPECT_EQ(p(0)->joint_states[5], JOINT_STATE_BACK);
    key(SDLK_x, SDL_SCANCODE_X);
    EXPECT_EQ(p(0)->joint_states[5], JOINT_STATE_HOLD);
    key(SDLK_x, SDL_SCANCODE_X);
    EXPECT_EQ(p(0)->joint_states[5], JOINT_STATE_RELAX);

    key(SDLK_c, SDL_SCANCODE_C);
    for (int j = 0; j < NUM_JOINTS; j++)
        EXPECT_EQ(p(0)->joint_states[j], JOINT_STATE_HOLD) << j;

    // Ctrl+Z puts back the states of the last committed turn (all relaxed
    // before the first).
    key(SDLK_z, SDL_SCANCODE_Z, KMOD_LCTRL);
    for (int j = 0; j < NUM_JOINTS; j++)
        EXPECT_NE(p(0)->joint_states[j], JOINT_STATE_HOLD) << j;

    gamestate.selected_joint = 11; // left wrist: the left hand
    key(SDLK_l, SDL_SCANCODE_L);
    EXPECT_EQ(p(0)->grips[0], GRIP_GRIP);
    key(SDLK_v, SDL_SCANCODE_V);
    EXPECT_EQ(p(0)->grips[0], GRIP_RELEASE);
    EXPECT_EQ(p(0)->grips[1], GRIP_RELEASE);
    // The keys follow the physical key, whatever the layout makes of it.
    gamestate.selected_joint = 7;
    key('w', SDL_SCANCODE_Z);
    EXPECT_EQ(p(0)->joint_states[7], JOINT_STATE_FORWARD);
}

TEST_F(Controls, JointKeysDoNothingInAReplayNorForAnotherPlayerOnline)
{
    gamestate.selected_joint = 5;
    gamestate.replay_mode = 1;
    key(SDLK_z, SDL_SCANCODE_Z);
    EXPECT_EQ(p(0)->joint_states[5], JOINT_STATE_NONE);
    gamestate.replay_mode = 0;

    gamestate.game_type = 1;
    gamestate.num_bouts = 2;
    gamestate.own_player = 1;
    key(SDLK_z, SDL_SCANCODE_Z);
    EXPECT_EQ(p(0)->joint_states[5], JOINT_STATE_NONE);
    gamestate.own_player = 0;
    p(0)->ready = 1;
    key(SDLK_z, SDL_SCANCODE_Z);
    EXPECT_EQ(p(0)->joint_states[5], JOINT_STATE_NONE);
    p(0)->ready = 0;
    key(SDLK_z, SDL_SCANCODE_Z);
    EXPECT_EQ(p(0)->joint_states[5], JOINT_STATE_FORWARD);
}

TEST_F(Controls, SpaceCommitsTheTurnAndShiftSpaceStepsOneFrame)
{
    gamestate.selected_joint = 1;
    key(SDLK_z, SDL_SCANCODE_Z);
    key(SDLK_SPACE, SDL_SCANCODE_SPACE);
    // The turn runs: no ghost, the world unpaused, the turn's frames (10)
    // ahead; while it runs Space does nothing offline.
    EXPECT_TRUE(game_is_on());
    EXPECT_EQ(ws->turn_frame, 11);
    key(SDLK_SPACE, SDL_SCANCODE_SPACE);
    EXPECT_EQ(ws->turn_frame, 11);
    // Joint keys wait for the next frozen phase.
    key(SDLK_z, SDL_SCANCODE_Z);
    EXPECT_EQ(get_motor_state(0, 1), JOINT_STATE_FORWARD);

    ws->turn_frame = 0;
    remove_ghost();
    ASSERT_FALSE(game_is_on());
    key(SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_LSHIFT);
    EXPECT_EQ(ws->turn_frame, 2);

    // A two-finger tap: a release of Space without key code or modifiers.
    ws->turn_frame = 0;
    remove_ghost();
    client_command(ws, 0, SDL_SCANCODE_SPACE, 0, 0);
    EXPECT_EQ(ws->turn_frame, 11);
}

TEST_F(Controls, PauseTogglesAndAStepAdvancesOneFrameStayingFrozen)
{
    // Frozen without a preview: p lets the world run freely, p again
    // freezes it (and shows the preview again).
    remove_ghost();
    ASSERT_FALSE(game_is_on());
    key(SDLK_p, SDL_SCANCODE_P);
    EXPECT_TRUE(game_is_on());
    key(SDLK_p, SDL_SCANCODE_P);
    EXPECT_FALSE(game_is_on());

    int frame = ws->match_frame;
    hit_button_pause(1);
    EXPECT_EQ(ws->match_frame, frame + 1);
    EXPECT_FALSE(game_is_on());

    // Pausing ends a shown ghost preview and clears the turn's session.
    p(0)->joint_changes = 3;
    ghost_player(0);
    ASSERT_EQ(ws->ghost_mode, 1);
    hit_button_pause(0);
    EXPECT_EQ(ws->ghost_mode, 0);
    EXPECT_EQ(p(0)->joint_changes, 0);

    // Online, outside a replay, the server decides.
    gamestate.game_type = 1;
    int paused = ws->game_paused;
    key(SDLK_p, SDL_SCANCODE_P);
    EXPECT_EQ(ws->game_paused, paused);
}

TEST_F(Controls, CtrlNStartsANewGame)
{
    key(SDLK_SPACE, SDL_SCANCODE_SPACE);
    for (int i = 0; i < 5; i++)
        step_game(0);
    ASSERT_GT(ws->match_frame, 0);
    gamestate.game_type = 1; // left over from a dropped connection
    replay_speed = 0.0;
    key(SDLK_n, SDL_SCANCODE_N, KMOD_LCTRL);
    EXPECT_EQ(gamestate.game_type, 0);
    EXPECT_EQ(ws->match_frame, 0);
    EXPECT_EQ(ws->turn_frame, 0);
    EXPECT_FALSE(game_is_on());
    EXPECT_EQ(gamestate.selected_player, 0);
    EXPECT_EQ(replay_speed, 1.0);
    EXPECT_EQ(prev_replay_speed, 1.0);
    // The configured rules, the opponent holding every joint.
    EXPECT_EQ(ws->num_players, 2);
    for (int j = 0; j < NUM_JOINTS; j++)
        EXPECT_EQ(p(1)->joint_states[j], JOINT_STATE_HOLD) << j;
    // Plain n is no command.
    int frame = ws->match_frame;
    key(SDLK_n, SDL_SCANCODE_N);
    EXPECT_EQ(ws->match_frame, frame);
}

TEST_F(Controls, SpaceTwiceAtTheEndOfAnOfflineMatch)
{
    game_rules.matchframes = 30;
    play_turns(200);
    ASSERT_TRUE(ws->game_over);
    ASSERT_EQ(ws->gameover_timelimit, 4);

    // The first press replays the match, a second within 3 seconds does
    // nothing, a later one starts a new game.
    gamestate.frame_tick = 5000;
    set_button_replay_timeout(0);
    key(SDLK_SPACE, SDL_SCANCODE_SPACE);
    EXPECT_EQ(gamestate.replay_mode, 1);
    EXPECT_EQ(ws->match_frame, 0);
    EXPECT_EQ(get_button_replay_timeout(), 8000);
    for (int f = 0; f < 5; f++)
        step_game(0);
    gamestate.frame_tick = 7000;
    key(SDLK_SPACE, SDL_SCANCODE_SPACE);
    EXPECT_EQ(gamestate.replay_mode, 1);
    EXPECT_EQ(ws->match_frame, 5);
    gamestate.frame_tick = 8001;
    key(SDLK_SPACE, SDL_SCANCODE_SPACE);
    EXPECT_EQ(gamestate.replay_mode, 0);
    EXPECT_EQ(ws->match_frame, 0);
    EXPECT_EQ(ws->game_over, 0);
}

TEST_F(Controls, SpaceDoesNothingAtTheEndWhenTheScriptsTurnedItsEffectsOff)
{
    ws->game_over = 1;
    ws->gameover_timelimit = -1;
    set_button_replay_timeout(0);
    key(SDLK_SPACE, SDL_SCANCODE_SPACE);
    EXPECT_EQ(get_button_replay_timeout(), 0);
    EXPECT_EQ(gamestate.replay_mode, 0);
    ws->gameover_timelimit = 4;
}

TEST_F(Controls, RRewindsTheMatchIntoItsReplay)
{
    play_turns(3);
    ASSERT_GT(ws->match_frame, 20);
    key(SDLK_r, SDL_SCANCODE_R);
    EXPECT_EQ(ws->match_frame, 0);
    EXPECT_EQ(gamestate.replay_mode, 1);
    // Not online: there the server keeps the match.
    gamestate.replay_mode = 0;
    gamestate.game_type = 1;
    step_game(0);
    int frame = ws->match_frame;
    key(SDLK_r, SDL_SCANCODE_R);
    EXPECT_EQ(ws->match_frame, frame);
}

TEST_F(Controls, MovementKeysFollowShiftAndClearOnRelease)
{
    client_command(ws, SDLK_w, SDL_SCANCODE_W, 0, 1);
    client_command(ws, SDLK_LEFT, SDL_SCANCODE_LEFT, 0, 1);
    EXPECT_EQ(wasd_key, 0x1 | 0x4);
    client_command(ws, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, 1);
    EXPECT_EQ(wasd_key, 0x40 | 0x100);
    client_command(ws, SDLK_w, SDL_SCANCODE_W, KMOD_LSHIFT, 0);
    EXPECT_EQ(wasd_key, 0x100);
    client_command(ws, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, 0, 0);
    EXPECT_EQ(wasd_key, 0x4);
    client_command(ws, SDLK_LEFT, SDL_SCANCODE_LEFT, 0, 0);
    EXPECT_EQ(wasd_key, 0);

    // A window that takes the keys, or the scripts' switch, keeps the
    // camera still.
    game_display = 14;
    client_command(ws, SDLK_e, SDL_SCANCODE_E, 0, 1);
    EXPECT_EQ(wasd_key, 0);
    game_display = 0;
    disable_camera_input = 1;
    client_command(ws, SDLK_e, SDL_SCANCODE_E, 0, 1);
    EXPECT_EQ(wasd_key, 0);
    disable_camera_input = 0;
    client_command(ws, SDLK_e, SDL_SCANCODE_E, 0, 1);
    EXPECT_EQ(wasd_key, 0x20);
}

TEST_F(Controls, AWindowOtherThanTheShopTakesTheReleases)
{
    gamestate.selected_joint = 5;
    game_display = 14;
    key(SDLK_z, SDL_SCANCODE_Z);
    EXPECT_EQ(p(0)->joint_states[5], JOINT_STATE_NONE);
    game_display = 10;
    key(SDLK_z, SDL_SCANCODE_Z);
    EXPECT_EQ(p(0)->joint_states[5], JOINT_STATE_FORWARD);
    // A modal display takes every key.
    game_display = 0;
    set_modal(1);
    key(SDLK_z, SDL_SCANCODE_Z);
    EXPECT_EQ(p(0)->joint_states[5], JOINT_STATE_FORWARD);
}

TEST_F(Controls, ReturnEndsAPendingCompositionWithoutSendingTheLine)
{
    game_display = 27;
    texteditevent_update(1, 1, "ni", 2);
    texteditevent_get()->saved_start = 3;
    key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    EXPECT_STREQ(texteditevent_get()->text, "");
    EXPECT_EQ(texteditevent_get()->saved_start, 0);
    // Without a composition Return commits the line and forgets the
    // inserted word.
    texteditevent_get()->inserted = 4;
    key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    EXPECT_EQ(texteditevent_get()->inserted, 0);
}

TEST_F(Controls, EscapeClosesTheChatLineBeforeItOpensTheMenu)
{
    game_display = 27;
    key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(game_display, 0) << "one press only closes the line";
    key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(game_display, 16);
}

TEST_F(Controls, AReleaseOpensNothingWhenItsPressWasInAnotherWindow)
{
    // Return or Escape pressed in a window that the press closed (the
    // replays window plays on Return): the release lands in the match.
    chatkey_enabled = 1;
    for (int sym : {SDLK_RETURN, SDLK_ESCAPE}) {
        game_display = 7;
        client_command(ws, sym, SDL_SCANCODE_RETURN, 0, 1);
        game_display = 0;
        client_command(ws, sym, SDL_SCANCODE_RETURN, 0, 0);
        EXPECT_EQ(game_display, 0) << "key " << sym;
    }
    // Pressed and let go in the match, Return opens the chat line.
    key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    EXPECT_EQ(game_display, 27);
}

TEST_F(Controls, ScriptsSeeTheOlderKeyNumbers)
{
    struct Case {
        int key, number;
    };
    const Case cases[] = {
        {'a', 'a'},
        {SDLK_SPACE, ' '},
        {SDLK_RETURN, 13},
        {SDLK_KP_0, 256},
        {SDLK_KP_1, 257},
        {SDLK_KP_9, 265},
        {SDLK_KP_EQUALS, 272},
        {SDLK_UP, 273},
        {SDLK_LEFT, 276},
        {SDLK_PAGEDOWN, 281},
        {SDLK_F1, 282},
        {SDLK_F15, 296},
        {SDLK_NUMLOCKCLEAR, 300},
        {SDLK_LALT, 308},
        {SDLK_RGUI, 311},
        {SDLK_MODE, 313},
        {SDLK_UNDO, 322},
        {SDLK_F16, SDLK_F16},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sdl_to_lua_key(c.key), c.number) << c.key;
}

TEST_F(Controls, MenuReturnsToThePreviousDisplay)
{
    set_prev_display(10);
    game_display = 16;
    EXPECT_EQ(close_menu(), 0);
    EXPECT_EQ(game_display, 10);
}

TEST_F(Controls, TrailLifetimesComeBackOnlyWhenThePreviewSavedThem)
{
    TrailEmitter trails[4] = {{8, 50}, {8, 50}, {8, 50}, {8, 50}};
    for (int i = 0; i < 4; i++) {
        trails[i].lifetime = 50;
        trail_emitters[i] = &trails[i];
    }
    reset_rorazuzu_trail();
    EXPECT_EQ(trails[0].lifetime, 50);
    save_rorazuzu_trail();
    for (TrailEmitter &t : trails)
        t.lifetime = 300;
    reset_rorazuzu_trail();
    for (TrailEmitter &t : trails)
        EXPECT_EQ(t.lifetime, 50);
    for (int i = 0; i < 4; i++)
        trail_emitters[i] = nullptr;
}

// ---- Picking

TEST_F(Controls, AJointHitFirstBeatsACloserChestButNotACloserHand)
{
    clear_figures();
    joint_at(0, 3, 2.0);
    body_at(0, 1, 3.0); // the chest, closer to the eye
    select(0);
    click_line();
    EXPECT_EQ(gamestate.selected_joint, 3);
    EXPECT_EQ(gamestate.selected_body, -1);
    EXPECT_EQ(gamestate.hover_target, 3 + 21);
    EXPECT_EQ(mouse_on_player, 1);
    // The click on the hovered joint is its click action.
    EXPECT_EQ(p(0)->joint_states[3], JOINT_STATE_FORWARD);

    body_at(0, BODY_L_HAND, 4.0);
    select(0);
    click_line();
    EXPECT_EQ(gamestate.selected_joint, -1);
    EXPECT_EQ(gamestate.selected_body, BODY_L_HAND);
    EXPECT_EQ(gamestate.hover_target, BODY_L_HAND);
    EXPECT_EQ(mouse_on_player, 2);
    EXPECT_EQ(p(0)->grips[0], GRIP_GRIP);
}

TEST_F(Controls, WithoutGripsAClickStillHitsAHandButAHoverNever)
{
    game_rules.flags |= RULE_FLAG_NOGRIP;
    clear_figures();
    joint_at(0, 3, 2.0);
    body_at(0, BODY_R_HAND, 4.0);
    select(0);
    pick_line(0);
    EXPECT_EQ(gamestate.selected_joint, 3);
    EXPECT_EQ(gamestate.selected_body, -1);
    // The hand still covers the joint, so the hover names it.
    EXPECT_EQ(gamestate.hover_body, BODY_R_HAND);
    pick_line(1);
    EXPECT_EQ(gamestate.selected_joint, -1);
    EXPECT_EQ(gamestate.selected_body, BODY_R_HAND);
    EXPECT_EQ(p(0)->grips[1], GRIP_NONE);

    // With grips the hover selects the hand.
    game_rules.flags &= ~RULE_FLAG_NOGRIP;
    select(0);
    pick_line(0);
    EXPECT_EQ(gamestate.selected_body, BODY_R_HAND);
    EXPECT_EQ(gamestate.selected_joint, -1);
    EXPECT_EQ(mouse_on_player, 2);
}

TEST_F(Controls, TiesKeepTheLowerJointAndTheLowerPlayer)
{
    clear_figures();
    joint_at(0, 8, 2.0);
    joint_at(0, 3, 2.0);
    joint_at(1, 1, 2.0);
    select(0);
    pick_line(0);
    EXPECT_EQ(gamestate.selected_joint, 3);
    // A click from player 1's side still lands on player 0.
    select(1, 1);
    pick_line(1);
    EXPECT_EQ(gamestate.selected_player, 0);
    EXPECT_EQ(gamestate.selected_joint, 3);
    // A player that may not be clicked is passed over.
    options[OPT_KAVO].value = 0;
    select(0);
    pick_line(1);
    EXPECT_EQ(gamestate.selected_player, 1);
    EXPECT_EQ(gamestate.selected_joint, 1);
}

TEST_F(Controls, AClickOnNothingClearsTheSelectionUnlessBackgroundClicksAreOff)
{
    clear_figures();
    options[OPT_BACKGROUNDCLICK].value = 0;
    select(0, 4);
    pick_line(1);
    EXPECT_EQ(gamestate.selected_player, 0);
    EXPECT_EQ(gamestate.selected_joint, 4);
    options[OPT_BACKGROUNDCLICK].value = 1;
    pick_line(1);
    EXPECT_EQ(gamestate.selected_player, -1);
    EXPECT_EQ(gamestate.selected_joint, -1);
    // Every pick leaves the ray without length for the physics step.
    EXPECT_EQ(dGeomRayGetLength(get_ray()), 0.0);
}

TEST_F(Controls, AClickOnTheOtherFigureSelectsItAndActsAtOnce)
{
    clear_figures();
    joint_at(1, 6, 2.0);
    select(0);
    click_line();
    EXPECT_EQ(gamestate.selected_player, 1);
    EXPECT_EQ(gamestate.selected_joint, 6);
    EXPECT_EQ(p(1)->joint_states[6], JOINT_STATE_FORWARD); // from hold
    EXPECT_EQ(p(1)->chosen_body, 0);
    // The ghost preview follows the new player.
    EXPECT_EQ(ws->ghost_mode, 1);

    // A player the scripts protect is not selected.
    disable_player_pick = 1;
    select(0);
    click_line();
    EXPECT_EQ(gamestate.selected_player, 0);
}

TEST_F(Controls, AClickOnTheOtherFigureDuringATurnLeavesTheTurnRunning)
{
    clear_figures();
    joint_at(1, 6, 2.0);
    key(SDLK_SPACE, SDL_SCANCODE_SPACE);
    ASSERT_TRUE(game_is_on());
    int state = p(1)->joint_states[6];
    select(0);
    click_line();
    EXPECT_EQ(gamestate.selected_player, 1);
    EXPECT_TRUE(game_is_on());
    EXPECT_EQ(ws->ghost_mode, 0);
    EXPECT_EQ(p(1)->joint_states[6], state);
}

TEST_F(Controls, ClickActionFollowsTheMouseButtonsOption)
{
    clear_figures();
    joint_at(0, 2, 2.0);
    struct Case {
        int option, shift, before, after;
    };
    const Case cases[] = {
        {1, 0, JOINT_STATE_RELAX, JOINT_STATE_FORWARD},
        {1, 1, JOINT_STATE_FORWARD, JOINT_STATE_RELAX},
        {1, 1, JOINT_STATE_BACK, JOINT_STATE_FORWARD},
        {2, 0, JOINT_STATE_RELAX, JOINT_STATE_HOLD},
        {2, 0, JOINT_STATE_HOLD, JOINT_STATE_RELAX},
        {3, 0, JOINT_STATE_FORWARD, JOINT_STATE_BACK},
    };
    for (const Case &c : cases) {
        options[OPT_MOUSEBUTTONS].value = c.option;
        p(0)->joint_states[2] = c.before;
        select(0);
        click_line(c.shift);
        EXPECT_EQ(p(0)->joint_states[2], c.after)
            << "option " << c.option << " shift " << c.shift << " from " << c.before;
    }
}

TEST_F(Controls, InAReplayAClickZoomsToTheOtherFigureOnly)
{
    clear_figures();
    joint_at(0, 2, 2.0);
    joint_at(1, 2, 3.0);
    gamestate.replay_mode = 1;
    lookfrom[0] = lookfrom[1] = lookfrom[2] = 50.0f;
    camera_hyp_target = 20.0f;
    select(1);
    pick_line(1);
    EXPECT_EQ(gamestate.selected_player, 1);
    EXPECT_EQ(camera_hyp_target, 20.0f);
    EXPECT_EQ(p(1)->joint_states[2], JOINT_STATE_HOLD);

    p(1)->joint_geoms[2] = joint_shape(-FAR);
    pick_line(1);
    EXPECT_EQ(gamestate.selected_player, 0);
    EXPECT_EQ(camera_hyp_target, 5.0f);
    EXPECT_EQ(p(0)->joint_states[2], JOINT_STATE_NONE);
    lookfrom[0] = lookfrom[1] = lookfrom[2] = 0.0f;
}

TEST_F(Controls, ASpectatorsClickNamesTheFigureWithoutSelectingIt)
{
    clear_figures();
    joint_at(1, 2, 2.0);
    gamestate.game_type = 1;
    gamestate.own_player = -1;
    gamestate.num_bouts = 2;
    gamestate.frame_tick = 1234;
    select(0, 5);
    pick_line(1);
    EXPECT_EQ(gamestate.selected_player, 0);
    EXPECT_EQ(gamestate.selected_joint, 5);
    EXPECT_EQ(p(1)->nametag_tick, 1234);
    EXPECT_EQ(p(1)->nametag_x, 100.0f);
    EXPECT_EQ(p(1)->nametag_y, 200.0f);
    // Without a full room nothing is picked online.
    gamestate.num_bouts = 1;
    p(1)->nametag_tick = 0;
    pick_line(1);
    EXPECT_EQ(p(1)->nametag_tick, 0);
}

TEST_F(Controls, HoverSelectsOnlyJointsOfTheSelectedPlayer)
{
    clear_figures();
    joint_at(1, 4, 2.0);
    select(0, 7);
    pick_line(0);
    EXPECT_EQ(gamestate.selected_joint, -1);
    EXPECT_EQ(gamestate.hover_limb, -1);
    EXPECT_EQ(mouse_on_player, 0);
    select(1);
    pick_line(0);
    EXPECT_EQ(gamestate.selected_joint, 4);
    EXPECT_EQ(gamestate.hover_limb, 4 + 21);
    // Nothing is hovered after the match is over.
    ws->game_over = 1;
    select(1);
    pick_line(0);
    EXPECT_EQ(gamestate.selected_joint, -1);
}

TEST_F(Controls, TheWheelContractsAndExtendsTheSelectedJoint)
{
    gamestate.selected_joint = 9;
    mousewheel(0, 0);
    mousewheel(3, 0);
    EXPECT_EQ(p(0)->joint_states[9], JOINT_STATE_NONE);
    mousewheel(0, 1);
    EXPECT_EQ(p(0)->joint_states[9], JOINT_STATE_FORWARD);
    mousewheel(0, -2);
    EXPECT_EQ(p(0)->joint_states[9], JOINT_STATE_BACK);
    set_mouse_modal(1);
    mousewheel(0, 1);
    EXPECT_EQ(p(0)->joint_states[9], JOINT_STATE_BACK);
}

TEST_F(Controls, APickWaitsForTheGameViewAndTheClassicMenus)
{
    clear_figures();
    joint_at(0, 2, 2.0);
    double from[3] = {0, 10, 5}, to[3] = {0, -10, 5};
    struct Case {
        int display, newmenu;
        bool picks;
    };
    const Case cases[] = {
        {0, 1, true},   {10, 1, true},  {27, 1, true}, {16, 1, true},
        {16, 0, false}, {14, 1, false}, {0, 2, false},
    };
    for (const Case &c : cases) {
        game_display = c.display;
        options[OPT_NEWMENU].value = c.newmenu;
        select(0);
        pick(0, 0, from, to, 0, 0);
        EXPECT_EQ(gamestate.selected_joint, c.picks ? 2 : -1)
            << "display " << c.display << " newmenu " << c.newmenu;
    }
    // The world editor lets the picking through only while it tests.
    game_display = 35;
    options[OPT_NEWMENU].value = 1;
    select(0);
    pick(0, 0, from, to, 0, 0);
    EXPECT_EQ(gamestate.selected_joint, -1);
    // A mouse-modal display holds the mouse.
    game_display = 0;
    set_mouse_modal(1);
    pick(0, 0, from, to, 0, 0);
    EXPECT_EQ(gamestate.selected_joint, -1);
}

TEST_F(Controls, JointChangesNeedAnIntactJointOfAFrozenFighter)
{
    select(0, 5);
    EXPECT_TRUE(players_accept_input(false, false));
    for (int status : {1, 2}) {
        p(0)->joint_info[5].status = status;
        EXPECT_FALSE(players_accept_input(false, false)) << status;
        EXPECT_TRUE(players_accept_input(false, true)) << status;
    }
    p(0)->joint_info[5].status = 0;
    select(0, -1);
    EXPECT_FALSE(players_accept_input(false, false));
    EXPECT_TRUE(players_accept_input(true, false));
    select(2, 5); // a ghost row
    EXPECT_FALSE(players_accept_input(false, false));
    select(0, 5);
    p(0)->dq = 1;
    EXPECT_FALSE(players_accept_input(false, false));
    p(0)->dq = 0;
    ws->game_over = 1;
    EXPECT_FALSE(players_accept_input(false, false));
}

} // namespace

namespace
{

// A short match of the built-in world played to its end and written, then
// shown from the replay cache after the silent pre-simulation.
class EditReplay : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        cd = std::make_unique<kvtest::ChangeDir>(tmp.path());
        mkdir("replay", 0777);
        world.set_sizes(512, 300);
        gamestate.replay_mode = 0;
        gamestate.game_type = 0;
        ws->gameover_timelimit = 4;
        memset(preset_gamerules, 0, sizeof preset_gamerules);
        memset(preset_replay_gamerules, 0, sizeof preset_replay_gamerules);
        world.build();
        replay_speed = prev_replay_speed = 1.0;

        init_game_rules(0, &cfg_game_rules);
        cfg_game_rules.matchframes = 60;
        // As after an earlier match in the built-in world, so that the
        // rules given stand.
        strcpy(cur_mod, "classic");
        hit_button_newgame();
        get_player(0)->joint_states[1] = JOINT_STATE_FORWARD;
        for (int turn = 0; turn < 20 && !ws->game_over; turn++) {
            hit_button_step(0);
            for (int f = 0; f < 30 && ws->turn_frame != 0; f++) {
                check_unfreeze();
                if (ws->ghost_mode == 0)
                    step_game(0);
            }
        }
        ASSERT_TRUE(ws->game_over);
        ASSERT_EQ(save_replay("replay/m.rpl", false), 0);
        ASSERT_TRUE(load_replay_cache("m.rpl", 1, false, false));
        ASSERT_EQ(player_cache_state, 1);
        last = get_last_active_frame();
        ASSERT_GT(last, 100);
    }
    void TearDown() override
    {
        world.tear_down();
        gamestate.replay_mode = 0;
        gamestate.game_type = 0;
        replay_speed = prev_replay_speed = 1.0;
    }
    static void edit_key()
    {
        client_command(ws, SDLK_e, SDL_SCANCODE_E, 0, 1);
        client_command(ws, SDLK_e, SDL_SCANCODE_E, 0, 0);
    }

    kvtest::TempDir tmp;
    std::unique_ptr<kvtest::ChangeDir> cd;
    kvtest::CachedReplayWorld world;
    int last = 0;
};

TEST_F(EditReplay, EditNeedsAHundredFramesOfTheCacheAhead)
{
    ws->match_frame = last - 99;
    edit_key();
    EXPECT_EQ(gamestate.replay_mode, 1);
    EXPECT_EQ(player_cache_state, 1);

    // From here the match is played again up to this frame and continues
    // as a match of its own, frozen, its history cut at the frame.
    int frame = last - 100;
    ws->match_frame = frame;
    replay_speed = 0.0;
    edit_key();
    EXPECT_EQ(gamestate.replay_mode, 0);
    EXPECT_EQ(player_cache_state, 0);
    EXPECT_EQ(gamestate.game_type, 0);
    EXPECT_EQ(ws->match_frame, frame);
    EXPECT_FALSE(game_is_on());
    EXPECT_EQ(ws->saved_frame, 0);
    EXPECT_LE(ws->history_frames, get_replay_index() + 1);
    EXPECT_EQ(replay_speed, 1.0);
    EXPECT_EQ(prev_replay_speed, 1.0);
}

} // namespace
