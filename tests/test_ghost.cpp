/*
 * Exercises the ghost preview of a two-player match: starting, toggling and restarting it, its
 * speed and length, the cache of simulated frames, and the text line that carries a player's
 * pending moves to another client. The fixture starts a fresh match for each test, and the tests
 * read the results from shared globals such as ws, gamestate and ghost_cache_state. Rows 0 and 1
 * of the player table are the real fighters, and rows 2 and 3 are their ghosts. A test picks a
 * ghost type, calls ghost_frame once per displayed frame, then compares position, cache state and
 * body coordinates.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "beatdown.h"
#include "ghost.h"
#include "kv_game.h"
#include "match_fixture.h"
#include "player_cache.h"
#include "rules.h"
#include "struct.h"
#include "world.h"

namespace
{

// A local two-player match of the built-in world in its frozen phase, no
// ghost shown yet, player 0 selected.
class Ghost : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Read before the next line overwrites it, so that TearDown can put the old history size
        // back.
        saved_history = get_num_history();
        set_num_history(600);
        gamestate.replay_mode = 0;
        gamestate.replay_version = 13;
        gamestate.game_type = 0;
        init_world();
        kvtest::start_default_game(2);
        remove_ghost();
        // Taken after the match has started, so TearDown restores the rules as they stood then,
        // whatever custom ghost values a test writes.
        saved_cfg = cfg_game_rules;
        for (int p = 0; p < 2; p++)
            get_player(p)->realtime_mussle_frame = -1;
        gamestate.selected_player = 0;
        ws->ghost_type = 0;
        // Ghost type 2 takes its length from this field, so it needs a known value.
        ws->first_turn_frames = 10;
    }
    void TearDown() override
    {
        // These globals outlive the fixture object; a dirty flag or changed ghost mode left here
        // would reach the next test.
        destroy_ode_world();
        set_num_history(saved_history);
        cfg_game_rules = saved_cfg;
        ws->num_players = 2;
        ws->rt_ghost_dirty = 0;
        selected_ghost_mode = 1;
    }

    // One displayed frame of the shown ghost, as the per-frame step runs it.
    static void ghost_frame()
    {
        // While the cache is not valid, each displayed frame runs the physics and there is nothing
        // to replay.
        if (ghost_cache_state == 0) {
            step_game_ghost();
            return;
        }
        // The position may be fractional, so it is rounded up to the simulated frame the display
        // needs next. At position 1.0 with step 0.5 that is frame 2; if only frame 1 is cached,
        // the cache is marked invalid and the physics runs. At or past the ghost's length nothing
        // more is simulated and the cache step handles the end.
        int next = (int)ceilf(ws->ghost_position + ws->ghost_step);
        if (next > get_last_ghost_cache_frame() && next < ws->ghost_length) {
            ghost_cache_state = 0;
            step_game_ghost();
            return;
        }
        step_game_ghost_cache();
        // The cache step can itself clear the state when it restarts the preview, and the same
        // displayed frame must then simulate the first new frame.
        if (ghost_cache_state == 0)
            step_game_ghost();
    }

    // Copies x, y and z of each body into one flat list, so index 2 is the height of body 0. ODE
    // hands out a pointer to live data, so a snapshot has to be a copy to be compared after later
    // steps.
    static std::vector<double> positions(int row)
    {
        std::vector<double> out;
        for (int b = 0; b < NUM_BODIES; b++) {
            const dReal *v = dBodyGetPosition(get_player(row)->body_ids[b]);
            out.insert(out.end(), v, v + 3);
        }
        return out;
    }

    // A custom ghost of the given speed (percent) and length.
    static void custom_ghost(int speed, int length)
    {
        // The rules must be in place before the type is chosen, because speed and length are taken
        // over at that moment. Type 1 does not toggle, so this also starts afresh when a ghost is
        // already shown.
        cfg_game_rules.ghostcustom = 1;
        cfg_game_rules.ghostspeed = speed;
        cfg_game_rules.ghostlength = length;
        set_ghost_type(1);
    }

    int saved_history = 0;
    game_rules_t saved_cfg;
};

TEST_F(Ghost, TheDefaultTypeTogglesAndAnotherTypeRestarts)
{
    set_ghost_type(0);
    EXPECT_EQ(ws->ghost_mode, 1);
    // Showing the ghost clears the pause, and removing it sets the pause to 1 again, as the end of
    // this test checks.
    EXPECT_EQ(ws->game_paused, 0);
    EXPECT_EQ(ws->ghost_length, 100);
    EXPECT_EQ(ws->ghost_step, 1.0f);
    // Only the selected player's ghost row runs.
    EXPECT_EQ(get_player(0)->disabled, 1);
    EXPECT_EQ(get_player(1)->disabled, 1);
    EXPECT_EQ(get_player(2)->disabled, 0);
    EXPECT_EQ(get_player(3)->disabled, 1);
    EXPECT_EQ(positions(2), positions(0));

    for (int i = 0; i < 5; i++)
        ghost_frame();
    EXPECT_EQ(ws->ghost_position, 5.0f);

    set_ghost_type(1);
    EXPECT_EQ(ws->ghost_mode, 1);
    EXPECT_EQ(ws->ghost_type, 1);
    EXPECT_EQ(ws->ghost_position, 0.0f);
    EXPECT_EQ(ws->ghost_length, 400);
    EXPECT_EQ(positions(2), positions(0));

    // "long" has no toggle flag: choosing it again restarts it.
    set_ghost_type(1);
    EXPECT_EQ(ws->ghost_mode, 1);

    // Coming from type 1 this switches type and keeps the ghost on; only the second choice of type
    // 0 turns it off.
    set_ghost_type(0);
    EXPECT_EQ(ws->ghost_mode, 1);
    set_ghost_type(0);
    EXPECT_EQ(ws->ghost_mode, 0);
    EXPECT_EQ(ws->game_paused, 1);
    EXPECT_EQ(get_player(0)->disabled, 0);
    EXPECT_EQ(get_player(2)->disabled, 1);
}

TEST_F(Ghost, TypesAreRefusedWhileTheMatchRunsOrIsOver)
{
    // In turn: match running, match over, replay being shown. Each row breaks just one of the
    // conditions for a ghost.
    struct Case {
        int paused, over, replay_mode;
    } cases[] = {{0, 0, 0}, {1, 1, 0}, {1, 0, 1}};
    for (const Case &c : cases) {
        ws->game_paused = c.paused;
        ws->game_over = c.over;
        gamestate.replay_mode = c.replay_mode;
        // A marker value: finding 5 afterwards shows that the refused call left the type alone.
        ws->ghost_type = 5;
        set_ghost_type(1);
        EXPECT_EQ(ws->ghost_mode, 0);
        EXPECT_EQ(ws->ghost_type, 5);
    }
    ws->game_over = 0;
    gamestate.replay_mode = 0;
    ws->game_paused = 1;
    // One past the last valid index, with all other conditions met, so only the range check can
    // refuse it.
    set_ghost_type(NUM_GHOST_TYPES);
    EXPECT_EQ(ws->ghost_mode, 0);
}

TEST_F(Ghost, CustomRulesSetSpeedAndLengthExceptForTheTurnFrameType)
{
    cfg_game_rules.ghostcustom = 1;
    cfg_game_rules.ghostspeed = 50;
    cfg_game_rules.ghostlength = 77;
    ws->first_turn_frames = 33;
    for (int type = 0; type < NUM_GHOST_TYPES; type++) {
        // Starting from no ghost keeps the toggle of an already shown type out of the result.
        remove_ghost();
        set_ghost_type(type);
        // Speed is a percentage, so 50 becomes a step of 0.5 frames per displayed frame. It
        // applies to type 2 as well, which keeps only its own length.
        EXPECT_EQ(ws->ghost_step, 0.5f) << ghosts[type].name;
        EXPECT_EQ(ws->ghost_length, type == 2 ? 33 : 77) << ghosts[type].name;
        EXPECT_EQ(ws->ghost_flags, ghosts[type].flags);
    }
    // Without custom rules each type brings its own.
    cfg_game_rules.ghostcustom = 0;
    const float speeds[NUM_GHOST_TYPES] = {1, 1, 0.5f, 1, 1, 0.5f};
    // The 33 for type 2 is first_turn_frames as set above; the other lengths belong to the types.
    const int lengths[NUM_GHOST_TYPES] = {100, 400, 33, 100, 100, 100};
    for (int type = 0; type < NUM_GHOST_TYPES; type++) {
        remove_ghost();
        set_ghost_type(type);
        EXPECT_EQ(ws->ghost_step, speeds[type]);
        EXPECT_EQ(ws->ghost_length, lengths[type]);
    }
}

TEST_F(Ghost, HalfSpeedSimulatesEverySecondFrame)
{
    custom_ghost(50, 100);
    std::vector<int> simulated, valid;
    for (int i = 0; i < 6; i++) {
        ghost_frame();
        simulated.push_back(get_last_ghost_cache_frame());
        valid.push_back(ghost_cache_state);
    }
    // The first call simulates frame 1 and shows position 0.5. The second needs ceil(1.0) = 1,
    // which is cached; the third needs ceil(1.5) = 2 and simulates again.
    EXPECT_EQ(simulated, (std::vector<int>{1, 1, 2, 2, 3, 3}));
    // Valid whenever the simulation is a frame ahead of the display.
    EXPECT_EQ(valid, (std::vector<int>{1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(ws->ghost_position, 3.0f);
}

TEST_F(Ghost, FullSpeedIsValidOnlyWhenThePreviewIsComplete)
{
    custom_ghost(100, 5);
    const std::vector<double> real = positions(0);
    std::vector<int> simulated, valid;
    for (int i = 0; i < 5; i++) {
        ghost_frame();
        simulated.push_back(get_last_ghost_cache_frame());
        valid.push_back(ghost_cache_state);
    }
    // The last cached frame is 4, one less than the length of 5. The fifth call reaches the end,
    // adds no frame and marks the cache valid.
    EXPECT_EQ(simulated, (std::vector<int>{1, 2, 3, 4, 4}));
    EXPECT_EQ(valid, (std::vector<int>{0, 0, 0, 0, 1}));
    // The ghost fell while the real figure stood still.
    EXPECT_EQ(positions(0), real);
    EXPECT_LT(positions(2)[2], real[2]);
    // The preview must not advance the clock of the real match.
    EXPECT_EQ(ws->match_frame, 0);

    // The finished preview rests at its end and costs no physics.
    const std::vector<double> ghost = positions(2);
    for (int i = 0; i < 3; i++)
        ghost_frame();
    // At position 5 the next frame would be 6, beyond the length, so ghost_frame stays on the
    // cache path.
    EXPECT_EQ(ghost_cache_state, 1);
    EXPECT_EQ(ws->ghost_position, 5.0f);
    EXPECT_EQ(positions(2), ghost);
}

TEST_F(Ghost, ALiveLineRestartsThePreviewOnce)
{
    custom_ghost(100, 5);
    for (int i = 0; i < 5; i++)
        ghost_frame();
    ASSERT_EQ(ghost_cache_state, 1);
    enable_realtime_ghost();
    EXPECT_EQ(ws->rt_ghost_dirty, 1);
    // From the cache, at its end: restarted and simulated again in the
    // same displayed frame.
    ghost_frame();
    EXPECT_EQ(ws->rt_ghost_dirty, 0);
    EXPECT_EQ(ws->ghost_mode, 1);
    // Position 1 rather than 0 shows that the restart and the first simulated frame shared one
    // call.
    EXPECT_EQ(ws->ghost_position, 1.0f);
    EXPECT_EQ(get_last_ghost_cache_frame(), 1);
    for (int i = 0; i < 4; i++)
        ghost_frame();
    EXPECT_EQ(ghost_cache_state, 1);

    // A line that arrives while the preview is still simulated restarts
    // it from its first frame when it reaches the end.
    set_ghost_type(1);
    for (int i = 0; i < 2; i++)
        ghost_frame();
    enable_realtime_ghost();
    for (int i = 0; i < 3; i++)
        ghost_frame();
    EXPECT_EQ(ws->rt_ghost_dirty, 0);
    // Here the restart happens on the fifth call, on the simulating path, so the ghost is back at
    // its start and its first frame is still to be run.
    EXPECT_EQ(ws->ghost_position, 0.0f);
    EXPECT_EQ(ghost_cache_state, 0);
    EXPECT_EQ(positions(2), positions(0));
}

TEST_F(Ghost, TheGhostTakesThePendingStatesAndGrips)
{
    set_mussle_state(0, 4, JOINT_STATE_FORWARD);
    set_grip(0, BODY_R_HAND, GRIP_GRIP);
    set_ghost_type(0);
    EXPECT_EQ(get_player(2)->joint_states[4], JOINT_STATE_FORWARD);
    // Grip index 0 is the left hand and 1 the right.
    EXPECT_EQ(get_player(2)->grips[1], GRIP_GRIP);
    ghost_frame();
    // Applied to the ghost's motor; the player's pending state waits.
    EXPECT_NE(dJointGetHingeParam(get_player(2)->hinges[4], dParamVel), 0.0);
    EXPECT_EQ(get_player(0)->joint_states[4], JOINT_STATE_FORWARD);
    EXPECT_EQ(dJointGetHingeParam(get_player(0)->hinges[4], dParamVel), 0.0);
}

TEST_F(Ghost, BothPlayersAndTheButtons)
{
    ghost_both_player();
    EXPECT_EQ(ws->ghost_mode, 2);
    EXPECT_EQ(get_player(2)->disabled, 0);
    EXPECT_EQ(get_player(3)->disabled, 0);
    EXPECT_EQ(positions(3), positions(1));

    // B toggles all-players off and on again; the ghost button shows one.
    ghost_toggle();
    EXPECT_EQ(ws->ghost_mode, 0);
    // In the steps checked here selected_ghost_mode follows ghost_mode, including 0 when the ghost
    // is turned off.
    EXPECT_EQ(selected_ghost_mode, 0);
    ghost_toggle();
    EXPECT_EQ(ws->ghost_mode, 2);
    EXPECT_EQ(selected_ghost_mode, 2);
    // From the two-player ghost the button first narrows to one player; it takes a second press to
    // turn the ghost off.
    hit_button_ghost();
    EXPECT_EQ(ws->ghost_mode, 1);
    EXPECT_EQ(selected_ghost_mode, 1);
    hit_button_ghost();
    EXPECT_EQ(ws->ghost_mode, 0);
    EXPECT_EQ(selected_ghost_mode, 0);
    // With no one selected the button selects player 0.
    gamestate.selected_player = -1;
    hit_button_ghost();
    EXPECT_EQ(gamestate.selected_player, 0);
    EXPECT_EQ(ws->ghost_mode, 1);

    // B while the match runs does nothing.
    remove_ghost();
    ws->game_paused = 0;
    ghost_toggle();
    EXPECT_EQ(ws->ghost_mode, 0);
    // Nothing after the match is over.
    ws->game_paused = 1;
    ws->game_over = 1;
    hit_button_ghost();
    EXPECT_EQ(ws->ghost_mode, 0);
    // TearDown does not reset this flag, so the test clears it itself.
    ws->game_over = 0;
}

TEST_F(Ghost, AServerPauseOutlastsTheGhost)
{
    ws->game_paused = 2;
    ghost_player(0);
    EXPECT_EQ(ws->ghost_mode, 1);
    // A pause value of 2 survives both showing and removing the ghost, unlike the value 1, which
    // showing clears.
    EXPECT_EQ(ws->game_paused, 2);
    remove_ghost();
    EXPECT_EQ(ws->game_paused, 2);
}

TEST_F(Ghost, NoGhostWithoutAWorldOrForAnUnknownPlayer)
{
    EXPECT_EQ(ghost_player(2), 1);
    EXPECT_EQ(ghost_player(-2), 1);
    EXPECT_EQ(ws->ghost_mode, 0);
    // Player -1 is accepted and turns ghost mode on, yet the first ghost row stays disabled.
    // Player 2 is refused because the fighters are only 0 and 1.
    EXPECT_EQ(ghost_player(-1), 0);
    EXPECT_EQ(ws->ghost_mode, 1);
    EXPECT_EQ(get_player(2)->disabled, 1);
    destroy_ode_world();
    ws->ghost_mode = 0;
    EXPECT_EQ(ghost_player(0), 1);
    EXPECT_EQ(ws->ghost_mode, 0);
    // Gives TearDown a world to destroy again.
    init_world();
}

TEST_F(Ghost, TheLiveGhostLine)
{
    set_mussle_state(0, 3, JOINT_STATE_FORWARD);
    set_motor_state(0, 5, JOINT_STATE_BACK);
    set_motor_state(0, 6, JOINT_STATE_HOLD);
    set_grip(0, BODY_L_HAND, GRIP_GRIP);
    ws->match_frame = 57;
    char line[256];
    ghost_to_buf(0, line);
    // After the slot come 20 joint states, the left and right grips, and the match frame. Joints
    // 3, 5 and 6 hold the forward, back and hold values set above; the rest are relaxed, written
    // as 4.
    EXPECT_STREQ(line, "RTGHOST 0;4 4 4 1 4 2 3 4 4 4 4 4 4 4 4 4 4 4 4 4 1 0 57\n");
    // A small buffer is cut, never overrun.
    char small[16];
    memset(small, 'x', sizeof small);
    ghost_to_buf(0, small, 12);
    // The size of 12 includes the terminator, leaving 11 characters, and the byte after it must
    // stay untouched.
    EXPECT_STREQ(small, "RTGHOST 0;4");
    EXPECT_EQ(small[12], 'x');
}

TEST_F(Ghost, ReadingTheLiveGhostLine)
{
    buf_to_ghost(1, "1 2 3 4 1 2 3 4 1 2 3 4 1 2 3 4 1 2 3 4 1 0 57\n");
    const int want[20] = {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4};
    player_t *p = get_player(1);
    for (int j = 0; j < 20; j++)
        EXPECT_EQ(p->realtime_states[j], want[j]) << j;
    EXPECT_EQ(p->realtime_grips[0], 1);
    // A grip written as 0 on the line is stored as 2, so a missing grip also reads back as 2.
    EXPECT_EQ(p->realtime_grips[1], 2);
    EXPECT_EQ(p->realtime_mussle_frame, 57);

    // Missing fields count as 0, extra ones are ignored.
    buf_to_ghost(1, "3 3");
    EXPECT_EQ(p->realtime_states[1], 3);
    EXPECT_EQ(p->realtime_states[2], 0);
    EXPECT_EQ(p->realtime_grips[0], 2);
    EXPECT_EQ(p->realtime_grips[1], 2);
    EXPECT_EQ(p->realtime_mussle_frame, 0);
    buf_to_ghost(1, "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 9 99 98");
    EXPECT_EQ(p->realtime_mussle_frame, 9);

    // A line written by one client reads back the same on another.
    set_mussle_state(0, 7, JOINT_STATE_HOLD);
    set_grip(0, BODY_R_HAND, GRIP_GRIP);
    ws->match_frame = 12;
    char line[256];
    ghost_to_buf(0, line);
    // The reader expects only the fields after the semicolon; the slot is passed separately, so
    // player 0's line can be loaded into slot 1.
    buf_to_ghost(1, strchr(line, ';') + 1);
    EXPECT_EQ(p->realtime_states[7], JOINT_STATE_HOLD);
    EXPECT_EQ(p->realtime_states[8], JOINT_STATE_RELAX);
    EXPECT_EQ(p->realtime_grips[0], 2);
    EXPECT_EQ(p->realtime_grips[1], 1);
    EXPECT_EQ(p->realtime_mussle_frame, 12);

    // Slots beyond the fighters' are refused.
    buf_to_ghost(7, "1 1 1");
    buf_to_ghost(-1, "1 1 1");
}

TEST_F(Ghost, NoLiveLineOffline)
{
    ws->rtghost_tick = 5;
    ws->rtghost_force = 0;
    gamestate.frame_tick = 10000;
    net_send_rtghost(true);
    // The tick is far behind frame_tick, so an unchanged value shows the call stopped before
    // recording a send.
    EXPECT_EQ(ws->rtghost_tick, 5);
    EXPECT_EQ(ws->rtghost_force, 0);
}

} // namespace
