#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include "beatdown.h"
#include "environment.h"
#include "ghost.h"
#include "history.h"
#include "kv_game.h"
#include "match_fixture.h"
#include "rules.h"
#include "struct.h"
#include "world.h"

namespace
{

// A local two-player match of the built-in world, waiting for its first
// turn.
class History : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        saved_history = get_num_history();
        set_num_history(600);
        gamestate.replay_mode = 0;
        gamestate.replay_version = 13;
        gamestate.game_type = 0;
        init_world();
        start_match();
    }
    void TearDown() override
    {
        destroy_ode_world();
        set_num_history(saved_history);
        ws->num_players = 2;
        gamestate.replay_mode = 0;
        memset(&history_save, 0, sizeof history_save);
    }

    void start_match() { kvtest::start_default_game(2); }

    // Commits the turn and runs it until the world freezes again; returns
    // the physics frames it ran.
    static int run_turn(int frames)
    {
        hit_button_step(frames);
        int ran = 0;
        for (int guard = 0; guard < 10000; guard++) {
            check_unfreeze();
            check_freeze();
            if (ws->ghost_mode != 0)
                break;
            step_game(0);
            ran++;
        }
        return ran;
    }

    int saved_history = 0;
};

TEST_F(History, NothingChangedRecordsNothingUnlessForced)
{
    history_event rec;
    memset(&rec, 0, sizeof rec);
    rec.change_count[0] = 7;
    rec.event_mask[1] = HISTORY_EMOTE;
    rec.env_stored = 1;
    EXPECT_EQ(save_history_event(0, &rec), 0);
    EXPECT_EQ(rec.change_count[0], 0);
    EXPECT_EQ(rec.event_mask[1], HISTORY_QUAT | HISTORY_LINVEL | HISTORY_ANGVEL | HISTORY_POS);
    EXPECT_EQ(rec.env_stored, 0);

    ws->match_frame = 42;
    get_player(1)->injury = 12.5f;
    get_player(0)->score = 3.0f;
    EXPECT_GE(save_history_event(1, &rec), 1);
    for (int p = 0; p < 2; p++)
        EXPECT_GE(rec.change_count[p], 1);
    EXPECT_EQ(rec.frame, 42);
    EXPECT_EQ(rec.injury[1], 12.5f);
    EXPECT_EQ(rec.score[0], 3.0f);
    const dReal *head = dBodyGetPosition(get_player(1)->body_ids[0]);
    for (int k = 0; k < 3; k++)
        EXPECT_EQ(rec.body_pos[1][0][k], head[k]);

    // A match frame without changes leaves the history as it is.
    ws->match_frame = 0;
    run_turn(5);
    EXPECT_EQ(ws->history_frames, 0);
}

TEST_F(History, AJointStateIsRecordedInTheFirstFrameOfTheTurnBeforeItIsApplied)
{
    const std::vector<double> before = kvtest::body_state();
    ASSERT_EQ(set_mussle_state(0, 4, JOINT_STATE_FORWARD), 0);
    set_grip(1, BODY_L_HAND, GRIP_GRIP);
    EXPECT_EQ(run_turn(10), 10);
    ASSERT_EQ(ws->history_frames, 1);

    const history_event *r = get_history(0);
    EXPECT_EQ(r->frame, 0);
    EXPECT_EQ(r->joint_state[0][4], JOINT_STATE_FORWARD);
    EXPECT_EQ(r->change_count[0], 1);
    EXPECT_EQ(r->grip_left[1], GRIP_GRIP);
    EXPECT_EQ(r->grip_right[1], 0);
    EXPECT_EQ(r->change_count[1], 1);
    // The bodies as they stood before the frame's physics step.
    EXPECT_EQ(r->body_pos[0][3][2], before[3 * 13 + 2]);
    // Applied afterwards: the motor runs and nothing is pending.
    EXPECT_EQ(get_motor_state(0, 4), JOINT_STATE_FORWARD);
    EXPECT_EQ(get_player(0)->joint_states[4], 0);

    // The next turn's change lands at the turn's first frame.
    set_mussle_state(1, 7, JOINT_STATE_HOLD);
    run_turn(10);
    ASSERT_EQ(ws->history_frames, 2);
    EXPECT_EQ(get_history(1)->frame, 10);
    EXPECT_EQ(get_history(1)->joint_state[1][7], JOINT_STATE_HOLD);
    EXPECT_EQ(get_history(1)->change_count[0], 0);
}

TEST_F(History, AnEmoteIsCarriedByExactlyOneRecord)
{
    set_emote(1, "well played, this text is longer than thirty-one", 5);
    EXPECT_EQ(get_player(1)->emote_active, 1);
    EXPECT_EQ(get_player(1)->emote_duration, 5000);
    run_turn(10);
    ASSERT_EQ(ws->history_frames, 1);
    const history_event *r = get_history(0);
    EXPECT_TRUE(r->event_mask[1] & HISTORY_EMOTE);
    EXPECT_STREQ(r->emote_text[1], "well played, this text is longe");
    EXPECT_FALSE(r->event_mask[0] & HISTORY_EMOTE);
    EXPECT_EQ(get_player(1)->emote_active, 0);

    // Played back, the record shows the emote again for five seconds.
    memset(get_player(1)->emote, 0, sizeof get_player(1)->emote);
    gamestate.frame_tick = 1000;
    ws->match_frame = 0;
    ASSERT_EQ(load_event_full_by_index(0, 0), 0);
    EXPECT_STREQ(get_player(1)->emote, "well played, this text is longe");
    EXPECT_EQ(get_player(1)->emote_end, 6000);
}

TEST_F(History, BreakMarksSetTheirOwnBits)
{
    struct Case {
        int kind;
        int bit;
    } cases[] = {{1, HISTORY_CRUSH}, {2, HISTORY_FRACT}};
    for (const Case &c : cases) {
        history_event rec;
        memset(&rec, 0, sizeof rec);
        get_player(0)->joint_info[9].status_kind = c.kind;
        EXPECT_EQ(save_history_event(0, &rec), 1);
        EXPECT_EQ(rec.joint_break[0][9], c.kind);
        EXPECT_EQ(rec.event_mask[0] & (HISTORY_CRUSH | HISTORY_FRACT), c.bit);
        EXPECT_EQ(get_player(0)->joint_info[9].status_kind, 0);
    }
}

// A world with n movable boxes, box k at x = k + 1 (with a static box in
// front that is never recorded).
static void load_world_with_boxes(int n)
{
    destroy_ode_world();
    world_t w = default_world;
    envObj_data_t *fixed = &w.env_objects[0];
    fixed->defined = 1;
    fixed->flag = ENV_FLAG_STATIC;
    fixed->sides[0] = fixed->sides[1] = fixed->sides[2] = 0.5;
    fixed->mass = 1;
    for (int k = 0; k < n; k++) {
        envObj_data_t *box = &w.env_objects[k + 3];
        box->defined = 1;
        box->shape = SHAPE_BOX;
        box->pos[0] = k + 1;
        box->pos[2] = 5;
        box->sides[0] = box->sides[1] = box->sides[2] = 0.2;
        box->mass = 1;
    }
    load_world(&w);
    reset_environment();
}

TEST_F(History, OnlyTheFirstSixteenMovingObjectsAreRecorded)
{
    load_world_with_boxes(17);
    history_event rec;
    memset(&rec, 0, sizeof rec);
    EXPECT_GE(save_history_event(1, &rec), 1);
    EXPECT_EQ(rec.env_stored, 1);
    for (int k = 0; k < HISTORY_ENV_OBJECTS; k++)
        EXPECT_EQ(rec.env_pos[k][0], k + 1) << k;

    // Applied back: the sixteenth object moves, the seventeenth stays.
    rec.frame = 3;
    rec.env_pos[15][2] = 9.0;
    rec.env_linvel[15][0] = 2.0;
    memcpy(get_history(0), &rec, sizeof rec);
    ASSERT_EQ(load_event_full_by_index(3, 0), 0);
    EXPECT_EQ(dBodyGetPosition(envObj[15 + 3]->body)[2], 9.0);
    EXPECT_EQ(dBodyGetLinearVel(envObj[15 + 3]->body)[0], 2.0);
    EXPECT_EQ(dBodyGetPosition(envObj[16 + 3]->body)[0], 17.0);

    // A world without moving objects records no environment at all.
    load_world_with_boxes(0);
    memset(&rec, 0, sizeof rec);
    save_history_event(1, &rec);
    EXPECT_EQ(rec.env_stored, 0);
}

TEST_F(History, ARecordAppliesOnlyToItsFrame)
{
    history_event *r = get_history(0);
    memset(r, 0, sizeof *r);
    r->frame = 5;
    r->grip_left[0] = 2;
    r->joint_state[1][3] = 4;
    r->event_mask[1] = HISTORY_POS | HISTORY_LINVEL;
    for (int b = 0; b < NUM_BODIES; b++) {
        r->body_pos[1][b][2] = 10 + b;
        r->body_linvel[1][b][0] = -1;
    }
    const std::vector<double> before = kvtest::body_state();
    EXPECT_EQ(load_event_full_by_index(4, 0), 1);
    EXPECT_EQ(kvtest::body_state(), before);
    EXPECT_EQ(get_player(0)->grips[0], 0);

    EXPECT_EQ(load_event_full_by_index(5, 0), 0);
    EXPECT_EQ(get_player(0)->grips[0], 2);
    EXPECT_EQ(get_player(1)->joint_states[3], 4);
    EXPECT_EQ(dBodyGetPosition(get_player(1)->body_ids[20])[2], 30.0);
    EXPECT_EQ(dBodyGetLinearVel(get_player(1)->body_ids[20])[0], -1.0);
    // Orientations were not in the record: player 0 kept its bodies.
    EXPECT_EQ(dBodyGetPosition(get_player(0)->body_ids[0])[2], before[2]);

    // The plain loader moves the replay index on only when it applied.
    ws->replay_index = 0;
    load_event_full(6, false);
    EXPECT_EQ(ws->replay_index, 0);
    load_event_full(5, false);
    EXPECT_EQ(ws->replay_index, 1);
}

TEST_F(History, AZeroOrientationFromAFileIsNotApplied)
{
    history_event *r = get_history(0);
    memset(r, 0, sizeof *r);
    r->event_mask[0] = HISTORY_QUAT;
    const dReal *q = dBodyGetQuaternion(get_player(0)->body_ids[0]);
    const double w0 = q[0];
    EXPECT_EQ(load_event_full_by_index(0, 0), 0);
    EXPECT_EQ(dBodyGetQuaternion(get_player(0)->body_ids[0])[0], w0);
}

TEST_F(History, ABrokenJointIsNotBrokenAgain)
{
    history_event *r = get_history(0);
    memset(r, 0, sizeof *r);
    r->joint_break[0][4] = 2;
    r->joint_break[0][5] = 1;
    player_t *p = get_player(0);
    p->joint_info[4].status = 1;
    const int crushes = p->crush_count;
    ASSERT_EQ(load_event_full_by_index(0, 0), 0);
    EXPECT_EQ(p->joint_info[4].status, 1);
    EXPECT_EQ(p->joint_info[5].status, 1);
    EXPECT_EQ(p->crush_count, crushes + 1);
    // The same record once more breaks nothing.
    ASSERT_EQ(load_event_full_by_index(0, 0), 0);
    EXPECT_EQ(p->crush_count, crushes + 1);
}

TEST_F(History, CacheApplicationBreaksIntactJointsOnce)
{
    history_event *r = get_history(0);
    memset(r, 0, sizeof *r);
    r->frame = 0;
    r->joint_break[0][4] = 1; // dismembered
    r->joint_break[0][6] = 2; // fractured
    r->joint_break[0][8] = 1; // already fractured: stays so
    r->grip_right[0] = 1;
    r->joint_state[0][2] = 3;
    r->event_mask[0] = HISTORY_POS;
    player_t *p = get_player(0);
    p->joint_info[8].status = 2;
    const dReal *head = dBodyGetPosition(p->body_ids[0]);
    const double z = head[2];
    ws->replay_index = 0;
    load_event_player_cache(0);
    EXPECT_EQ(p->joint_info[4].status, 1);
    EXPECT_EQ(p->joint_info[4].status_kind, 1);
    EXPECT_EQ(p->joint_info[4].bleed_time, 30.0f);
    EXPECT_EQ(dGeomGetCollideBits(p->joint_geoms[4]), categories_bits[CAT_ROW_DISMEMBERED]);
    EXPECT_EQ(dJointGetBody(p->hinges[4], 0), nullptr);
    EXPECT_EQ(p->joint_info[6].status, 2);
    EXPECT_EQ(p->joint_info[8].status, 2);
    EXPECT_EQ(p->joint_info[8].bleed_time, 0.0f);
    EXPECT_EQ(p->grips[1], 1);
    EXPECT_EQ(p->joint_states[2], 3);
    // No body state from the record: the cache has the poses.
    EXPECT_EQ(dBodyGetPosition(p->body_ids[0])[2], z);
    // A record of another frame changes nothing.
    p->grips[1] = 0;
    load_event_player_cache(1);
    EXPECT_EQ(p->grips[1], 0);
}

TEST_F(History, SecureLoadComparesRecordedPositionsWithTheGhost)
{
    history_event *r = get_history(0);
    memset(r, 0, sizeof *r);
    r->frame = 0;
    r->joint_state[0][1] = 2;
    // Body 0 at the origin: a player without recorded positions.
    EXPECT_EQ(load_event_full_secure_by_index(0, 0), 0);
    EXPECT_EQ(get_player(0)->joint_states[1], 2);
    EXPECT_EQ(ws->ghost_mode, 0);

    // No record for this frame: the ghost position moves on.
    ws->ghost_position = 0;
    EXPECT_EQ(load_event_full_secure_by_index(1, 0), 1);
    EXPECT_EQ(ws->ghost_position, 1.0f);

    // Positions far from where the figures are: a discrepancy.
    ws->ghost_position = 0;
    r->event_mask[1] = HISTORY_POS;
    for (int b = 0; b < NUM_BODIES; b++)
        r->body_pos[1][b][0] = 1000.0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(load_event_full_secure_by_index(0, 0), 2);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "Failed to securely load replay - physics discrepancy on frame 0\n"),
              std::string::npos);
    EXPECT_NE(dBodyGetPosition(get_player(1)->body_ids[0])[0], 1000.0);

    // The figures where the record has them: the record applies.
    ws->ghost_position = 0;
    ASSERT_GE(save_history_event(1, r), 1);
    r->frame = 0;
    r->body_linvel[0][5][2] = 0.75;
    EXPECT_EQ(load_event_full_secure_by_index(0, 0), 0);
    EXPECT_EQ(dBodyGetLinearVel(get_player(0)->body_ids[5])[2], 0.75);
}

TEST_F(History, RewindGameRestoresOnlyTheSavedTurnStart)
{
    ws->match_frame = 30;
    ASSERT_GE(save_history_event(1, &history_save), 1);
    history_save.joint_state[0][5] = 1;
    const std::vector<double> at30 = kvtest::body_state();
    run_turn(10);
    const std::vector<double> at40 = kvtest::body_state();
    ASSERT_NE(at30, at40);

    rewind_game(35);
    EXPECT_EQ(ws->match_frame, 35);
    EXPECT_EQ(ws->replay_index, 35);
    EXPECT_EQ(kvtest::body_state(), at40);
    EXPECT_EQ(get_player(0)->joint_states[5], 0);

    rewind_game(30);
    EXPECT_EQ(ws->match_frame, 30);
    EXPECT_EQ(ws->replay_index, 30);
    EXPECT_EQ(kvtest::body_state(), at30);
    EXPECT_EQ(get_player(0)->joint_states[5], 1);
}

TEST_F(History, ARewoundMatchReplaysFromItsHistory)
{
    // Three turns: fighter 0 contracts and extends, fighter 1 holds and
    // grips, then everyone relaxes.
    std::vector<std::vector<double>> played;
    const int turns[3][4] = {{4, 1, 7, 3}, {4, 2, 7, 4}, {14, 1, 15, 1}};
    for (const auto &t : turns) {
        set_mussle_state(0, t[0], t[1]);
        set_mussle_state(1, t[2], t[3]);
        set_grip(1, BODY_R_HAND, GRIP_GRIP);
        hit_button_step(20);
        for (int guard = 0; guard < 100; guard++) {
            check_unfreeze();
            if (ws->ghost_mode != 0)
                break;
            step_game(0);
            played.push_back(kvtest::body_state());
        }
    }
    ASSERT_EQ(played.size(), 60u);
    ASSERT_EQ(ws->history_frames, 3);
    // Some joints end bent: rewinding must not take that as their rest.

    // Played again from the history, as a replay.
    gamestate.replay_mode = 1;
    remove_ghost();
    EXPECT_EQ(rewind_match(0), 0);
    EXPECT_EQ(ws->match_frame, 0);
    EXPECT_EQ(ws->replay_index, 0);
    un_pause_game();
    // Bit for bit: the records hold the exact state of the played match.
    for (size_t f = 0; f < played.size(); f++) {
        step_game(0);
        ASSERT_EQ(kvtest::body_state(), played[f]) << "frame " << f;
    }
    EXPECT_EQ(ws->replay_index, 3);
}

TEST_F(History, ARecordOfTheCurrentStateLeavesTheBodiesAsTheyAre)
{
    set_mussle_state(0, 4, 1);
    set_mussle_state(1, 7, 3);
    run_turn(15);
    const std::vector<double> before = kvtest::body_state();
    ASSERT_EQ(ws->match_frame, 15);
    ASSERT_GE(save_history_event(1, get_history(0)), 1);
    EXPECT_EQ(load_event_full_by_index(15, 0), 0);
    EXPECT_EQ(kvtest::body_state(), before);
}

TEST_F(History, RewindMatchResetsTheMatch)
{
    run_turn(10);
    get_player(0)->emote_active = 1;
    strcpy(get_player(0)->emote, "x");
    ws->game_over = 1;
    ws->winners[1] = 1;
    ws->losers[0] = 0;
    gamestate.freeze_state = 2;
    const dReal *head = dBodyGetPosition(get_player(0)->body_ids[0]);
    const double moved = head[2];

    rewind_match(1);
    EXPECT_EQ(gamestate.freeze_state, 0);
    EXPECT_EQ(ws->match_frame, 0);
    EXPECT_EQ(ws->game_over, 0);
    EXPECT_EQ(ws->winners[1], -1);
    EXPECT_EQ(ws->losers[0], -1);
    EXPECT_EQ(get_player(0)->emote_active, 0);
    EXPECT_EQ(get_player(0)->emote[0], 0);
    // Kept where it was.
    EXPECT_EQ(dBodyGetPosition(get_player(0)->body_ids[0])[2], moved);

    // Without keep_placement the fighters are back at their start places.
    rewind_match(0);
    std::vector<double> rewound = kvtest::body_state();
    start_match();
    EXPECT_EQ(dBodyGetPosition(get_player(0)->body_ids[0])[2], rewound[2]);
}

} // namespace
