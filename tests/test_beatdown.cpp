/*
 * Plays local two-fighter matches in the built-in physics world and checks joint motors, grips,
 * ghost rows, player commands, per-frame physics and the freeze and turn cycle. A request first
 * waits in a fighter's pending values; the next running frame moves it to the hinge motor or the
 * applied grip, so the tests look at both places. The world, rules and match state are globals,
 * which the fixture resets around each test. Tests of turn length or grab mode edit the rules
 * before start(), since that is when a new game takes them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <ode/ode.h>

#include "beatdown.h"
#include "blood.h"
#include "figure.h"
#include "game.h"
#include "ghost.h"
#include "kv_game.h"
#include "kv_network.h"
#include "match_fixture.h"
#include "opener.h"
#include "rules.h"
#include "struct.h"
#include "test_util.h"
#include "world.h"

namespace
{

// A local match in the built-in world, frozen before its first turn, run
// inside a temporary folder (the end of a match writes below it).
class Turn : public ::testing::Test
{
  protected:
    // Builds the world but starts no match, so a test can still change the rules. The history
    // length is set before init_world(), and the globals an earlier test may have left, such as
    // the last committed joint states, are cleared.
    void SetUp() override
    {
        saved_history = get_num_history();
        set_num_history(512);
        init_world();
        gamestate.replay_mode = 0;
        gamestate.replay_version = 13;
        gamestate.game_type = 0;
        gamestate.own_player = -1;
        gamestate.num_bouts = 0;
        gamestate.freeze_state = 0;
        memset(prev_motor_param, 0, sizeof prev_motor_param);
        kvtest::fresh_local_rules(&rules);
        rules.numplayers = 2;
        selected_ghost_mode = 1;
    }
    // Mirrors SetUp: the world goes first, while the history length it was built with is still
    // set. The rest returns the shared globals to neutral values, so that neither an online game
    // type nor a ground impact reaches the next test.
    void TearDown() override
    {
        destroy_ode_world();
        set_num_history(saved_history);
        ws->num_players = 2;
        gamestate.game_type = 0;
        gamestate.own_player = -1;
        gamestate.num_bouts = 0;
        memset(preset_gamerules, 0, sizeof preset_gamerules);
        memset(ground_impacts, 0, sizeof ground_impacts);
    }
    // Takes the fixture's rules as they stand now. Once the match exists the tests edit game_rules
    // instead, because later changes to the fixture's own copy reach no match until the next call.
    void start() { new_game(0, 0, &rules, 0); }
    // The match running with the ghost off, as during a turn.
    static void running()
    {
        remove_ghost();
        ws->game_paused = 0;
    }
    static dJointID hinge(int player, int joint) { return get_player(player)->hinges[joint]; }
    static double vel(int player, int joint)
    {
        return dJointGetHingeParam(hinge(player, joint), dParamVel);
    }
    static double fmax(int player, int joint)
    {
        return dJointGetHingeParam(hinge(player, joint), dParamFMax);
    }
    // hand is a body index: 11 for the right hand, 12 for the left. The caller's vector is filled
    // and handed back so that a side can be indexed in the same expression; each call overwrites
    // the previous sizes.
    static dVector3 &hand_box(int player, int hand, dVector3 &out)
    {
        dGeomBoxGetLengths(get_player(player)->body_geoms[hand], out);
        return out;
    }

    // Order matters here: cd's initializer calls tmp.path(), so tmp has to be built first.
    // Destruction runs in reverse, which ends the folder change while the temporary folder object
    // still exists.
    kvtest::TempDir tmp;
    kvtest::ChangeDir cd{tmp.path()};
    game_rules_t rules;
    int saved_history = 0;
};

// ---- Joint states

TEST_F(Turn, JointStatesDriveTheHingeMotorByTheJointDefinition)
{
    start();
    // States 1 and 2 drive at minus and plus the joint's velocity with its full strength as force
    // limit; 3 brakes at velocity 0 with a third of the strength; 4 has no force at all. For
    // strength 4 and velocity 20 that is -20/4, 20/4, 0/1.333 and 0/0. The thirds are divided as
    // floats and then widened, because the comparison is exact.
    struct Case {
        int joint, state;
        double vel, fmax;
    };
    // Neck: strength 1, velocity 50; r_shoulder: strength 4, velocity 20.
    const Case cases[] = {
        {0, 1, -50, 1}, {0, 2, 50, 1}, {0, 3, 0, (double)(1.0f / 3.0f)}, {0, 4, 0, 0},
        {5, 1, -20, 4}, {5, 2, 20, 4}, {5, 3, 0, (double)(4.0f / 3.0f)}, {5, 4, 0, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(set_motor_state(1, c.joint, c.state), 0);
        EXPECT_EQ(vel(1, c.joint), c.vel) << c.joint << " state " << c.state;
        EXPECT_EQ(fmax(1, c.joint), c.fmax) << c.joint << " state " << c.state;
        // 0 means no request is waiting. A pending request would be reported in place of the
        // motor's state, so it is cleared to make get_motor_state() work from the hinge.
        get_player(1)->joint_states[c.joint] = 0;
        EXPECT_EQ(get_motor_state(1, c.joint), c.state);
    }
    // Relax gives the joint sphere its defined radius back.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    dGeomID sphere = dGeomTransformGetGeom(get_player(1)->joint_geoms[0]);
#pragma GCC diagnostic pop
    dGeomSphereSetRadius(sphere, 0.5);
    set_motor_state(1, 0, 4);
    EXPECT_EQ(dGeomSphereGetRadius(sphere), (double)0.11f);
}

TEST_F(Turn, MotorStateRefusesRowsAndJointsOutOfRange)
{
    start();
    set_motor_state(0, 3, 1);
    // Rows 0..3 are built (two fighters, two ghosts).
    EXPECT_EQ(set_motor_state(get_num_built_players(), 0, 1), 1);
    EXPECT_EQ(set_motor_state(-1, 0, 1), 1);
    EXPECT_EQ(set_motor_state(0, 20, 1), 1);
    EXPECT_EQ(set_motor_state(0, -1, 1), 1);
    EXPECT_EQ(set_motor_state(3, 0, 2), 0); // a ghost row is a built row
    // An unknown state is not refused like a bad index: the call returns 0 and leaves the motor at
    // the -5 that state 1 gave it at the top of the test.
    EXPECT_EQ(set_motor_state(0, 3, 7), 0);
    EXPECT_EQ(vel(0, 3), -5); // unchanged by the unknown state
}

TEST_F(Turn, HoldWithoutStrengthReadsAsRelax)
{
    start();
    // With strength 0, a hold has velocity 0 and force 0, exactly like relax, so the motor alone
    // cannot tell them apart and 4 is reported. default_joints is shared by the whole program, so
    // the value is put back; EXPECT lets the test run on to that line.
    float saved = default_joints[2].strength;
    default_joints[2].strength = 0;
    set_motor_state(0, 2, 3);
    EXPECT_EQ(get_motor_state(0, 2), 4);
    default_joints[2].strength = saved;
}

TEST_F(Turn, RequestsWaitAsPendingChanges)
{
    start();
    player_t *p = get_player(0);
    gamestate.frame_tick = 1234;
    EXPECT_EQ(set_mussle_state(0, 4, 1), 0);
    EXPECT_EQ(p->joint_state_time[4], 1234);
    EXPECT_EQ(get_motor_state(0, 4), 1);
    EXPECT_EQ(vel(0, 4), 0); // the motor waits for the next frame
    gamestate.frame_tick = 2000;
    // Asking again for the state already requested returns 1 and keeps the first request's time,
    // 1234 and not 2000, yet joint_changes still counts it and reaches 2. Refusals return -1.
    EXPECT_EQ(set_mussle_state(0, 4, 1), 1);
    EXPECT_EQ(p->joint_state_time[4], 1234);
    EXPECT_EQ(p->joint_changes, 2);

    EXPECT_EQ(set_mussle_state(-1, 4, 1), -1);
    EXPECT_EQ(set_mussle_state(2, 4, 1), -1); // index equal to the number of players
    EXPECT_EQ(set_mussle_state(0, -1, 1), -1);
    EXPECT_EQ(set_mussle_state(0, 20, 1), -1);
    p->joint_info[7].status = 2;
    EXPECT_EQ(set_mussle_state(0, 7, 1), -1);
    p->joint_info[8].status = 1; // dismembered joints still take requests
    EXPECT_EQ(set_mussle_state(0, 8, 1), 0);

    // The bulk request follows the same gate as the single one: joint 7 with status 2 keeps 0,
    // while joint 4 has its earlier request of 1 replaced by 3.
    set_all_mussle_state(0, 3);
    EXPECT_EQ(p->joint_states[7], 0);
    EXPECT_EQ(p->joint_states[0], 3);
    EXPECT_EQ(p->joint_states[4], 3);
}

TEST_F(Turn, NextFrameAppliesPendingStatesAndGrips)
{
    start();
    running();
    player_t *p = get_player(0);
    set_mussle_state(0, 0, 2);
    set_mussle_state(0, 6, 1);
    // grips has four slots: 0 and 1 hold the pending requests of the left and right hand, 2 and 3
    // what is applied. 1 means grip and 2 release. Body 11 is the right hand, so this request goes
    // to slot 1 and moves to slot 3 with the next frame.
    set_grip(0, 11, 1); // right hand
    dVector3 box;
    EXPECT_EQ(hand_box(0, 11, box)[0], (double)0.3f); // resized at once
    step_game(0);
    EXPECT_EQ(p->joint_states[0], 0);
    EXPECT_EQ(p->joint_states[6], 0);
    EXPECT_EQ(vel(0, 0), 50);
    EXPECT_EQ(vel(0, 6), -40);
    EXPECT_EQ(p->grips[1], 0);
    EXPECT_EQ(p->grips[3], 1);
    EXPECT_TRUE(get_right_hand_grip(0));
    EXPECT_FALSE(get_left_hand_grip(0));

    // Releasing destroys the hand's grip joint.
    p->locks[11] = dJointCreateBall(get_world(), 0);
    // The grip joint is made by hand, so that the release can be tested without first bringing the
    // hand into contact with the other fighter.
    dJointAttach(p->locks[11], p->body_ids[11], get_player(1)->body_ids[0]);
    set_grip(0, 11, 2);
    step_game(0);
    EXPECT_EQ(p->locks[11], nullptr);
    EXPECT_EQ(p->grips[3], 2);
    EXPECT_EQ(hand_box(0, 11, box)[0], (double)0.22f);
}

TEST_F(Turn, DisabledFigureKeepsItsPendingValues)
{
    start();
    player_t *p = get_player(1);
    set_mussle_state(1, 3, 2);
    set_grip(1, 12, 1);
    p->disabled = 1;
    // Called directly, so no physics frame runs. The disabled fighter's requests must survive:
    // joint 3 still waits with 2, and the left hand's request stays in slot 0 without reaching the
    // applied slot 2.
    handle_player_events();
    EXPECT_EQ(p->joint_states[3], 2);
    EXPECT_EQ(p->grips[0], 1);
    EXPECT_EQ(p->grips[2], 0);
}

TEST_F(Turn, GripTogglesOnlyWhileTheMatchIsNotRunning)
{
    start(); // frozen before the first turn
    toggle_grip(0, 12);
    EXPECT_EQ(get_player(0)->grips[0], 1);
    toggle_grip(0, 12);
    EXPECT_EQ(get_player(0)->grips[0], 2);
    toggle_grip(0, 5); // not a hand
    running();
    EXPECT_TRUE(game_is_on());
    toggle_grip(0, 12);
    EXPECT_EQ(get_player(0)->grips[0], 2);

    // The applied grip sizes the hand when nothing is pending.
    get_player(0)->grips[0] = 0;
    get_player(0)->grips[2] = 1;
    refresh_grips();
    dVector3 box;
    EXPECT_EQ(hand_box(0, 12, box)[1], (double)0.1f);
}

TEST_F(Turn, JointToBodyTableAndBodySelection)
{
    // Body 1 belongs to no joint here. From joint 1 on the body is the joint number plus one,
    // except that 16 and 17 cross over: joint 16 gives body 18 and joint 17 gives body 17.
    const int expected[20] = {0,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                              11, 12, 13, 14, 15, 16, 18, 17, 19, 20};
    for (int j = 0; j < 20; j++)
        EXPECT_EQ(get_body_from_joint(j), expected[j]);
    EXPECT_EQ(get_body_from_joint(20), -1);
    EXPECT_EQ(get_body_from_joint(-1), -1);
    start();
    EXPECT_EQ(select_body(1, 20), 0);
    EXPECT_EQ(get_player(1)->chosen_body, 20);
    EXPECT_EQ(get_player(1)->chosen_body2, 20);
    // Row 2 is a built ghost row but still refused, since only players of the match can be
    // selected. Bodies run from 0 to 20, so 21 is the first one out of range.
    EXPECT_EQ(select_body(2, 0), 1);
    EXPECT_EQ(select_body(0, 21), 1);
}

// ---- Ghost copies

TEST_F(Turn, PlayerCopyTakesBodiesStatesAndRealtimeEdits)
{
    start();
    player_t *from = get_player(0);
    // A fighter's ghost sits two rows further on: row 2 mirrors player 0 and row 3 mirrors player
    // 1.
    player_t *ghost = get_player(2);
    dBodySetLinearVel(from->body_ids[4], 1, 2, 3);
    dBodySetPosition(from->body_ids[4], 4, 5, 6);
    // Joint 9 gets an applied motor state and joint 1 only a pending request, because the copy
    // must carry both: the first shows up in the ghost's hinge, the second in its joint_states.
    set_motor_state(0, 9, 2);
    set_mussle_state(0, 1, 3);
    from->grips[3] = 1; // right hand holds
    from->joint_info[5].status = 1;
    dJointAttach(from->hinges[5], 0, 0);

    ws->match_frame = 7;
    from->realtime_mussle_frame = 6; // stale: the own states count
    player_cpy(0, 2);
    EXPECT_EQ(dBodyGetLinearVel(ghost->body_ids[4])[1], 2);
    EXPECT_EQ(dBodyGetPosition(ghost->body_ids[4])[2], 6);
    EXPECT_EQ(dJointGetHingeParam(ghost->hinges[9], dParamVel), 40);
    EXPECT_EQ(ghost->joint_states[1], 3);
    EXPECT_EQ(ghost->grips[3], 1);
    // The source has no pending request for the right hand, so the applied grip also fills the
    // ghost's pending slot.
    EXPECT_EQ(ghost->grips[1], 1);
    dVector3 box;
    EXPECT_EQ(hand_box(2, 11, box)[0], (double)0.3f);
    // The dismembered joint comes loose in the copy too.
    EXPECT_EQ(ghost->joint_info[5].status, 1);
    EXPECT_EQ(dJointGetBody(ghost->hinges[5], 0), nullptr);
    EXPECT_EQ(dGeomGetCollideBits(ghost->joint_geoms[5]), categories_bits[CAT_ROW_DISMEMBERED]);

    // A remote player's live edits of this frame replace its own.
    for (int j = 0; j < 20; j++)
        from->realtime_states[j] = 4;
    from->realtime_grips[0] = 1;
    from->realtime_grips[1] = 2;
    // Live edits count only when their frame equals match_frame. With 6 against 7 the copy above
    // used the fighter's own values; now that both are 7, every joint state and both pending grips
    // come from the realtime arrays.
    from->realtime_mussle_frame = 7;
    EXPECT_TRUE(player_has_realtime_ghost(0));
    player_cpy(0, 2);
    EXPECT_EQ(ghost->joint_states[1], 4);
    EXPECT_EQ(ghost->grips[0], 1);
    EXPECT_EQ(ghost->grips[1], 2);
}

TEST_F(Turn, GripJointIsCopiedBetweenTheGhostBodies)
{
    rules.grabmode = 1; // ball grips
    start();
    player_t *p = get_player(0);
    p->locks[12] = dJointCreateBall(get_world(), 0);
    dJointAttach(p->locks[12], p->body_ids[12], get_player(1)->body_ids[3]);
    // Has to follow the attach: ODE stores a ball anchor relative to the attached bodies. Reading
    // it back converts it again, hence the small tolerance on the copy's anchor below.
    dJointSetBallAnchor(p->locks[12], 1.5, 0.5, 2.0);
    p->lock_partner[12] = -1;
    player_lock_cpy(0, 2);
    dJointID copy = get_player(2)->locks[12];
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(dJointGetBody(copy, 0), get_player(2)->body_ids[12]);
    // Both ends move to ghost rows: a grip of player 0 on player 1's body 3 becomes one of row 2
    // on row 3's body 3, so the preview never pulls on the real fighters.
    EXPECT_EQ(dJointGetBody(copy, 1), get_player(3)->body_ids[3]);
    dVector3 a;
    dJointGetBallAnchor(copy, a);
    EXPECT_NEAR(a[0], 1.5, 1e-9);
    EXPECT_EQ(get_player(2)->lock_partner[12], -1);
    EXPECT_EQ(get_player(2)->locks[11], nullptr);
}

// ---- Player commands

class Commands : public Turn
{
  protected:
    // The match is started but still frozen, which is when commands are accepted. Exactly one
    // selection is made, joint 6 of player 0; the body is -1 so that it cannot decide a grip
    // command.
    void SetUp() override
    {
        Turn::SetUp();
        start();
        gamestate.selected_player = 0;
        gamestate.selected_joint = 6;
        gamestate.selected_body = -1;
    }
    static int pending(int joint) { return get_player(0)->joint_states[joint]; }
};

TEST_F(Commands, CyclesFollowTheCurrentState)
{
    struct Case {
        void (*command)();
        int current, expected;
    };
    // Previous and next step through 1 to 4 and wrap, so 1 goes back to 4 and 4 on to 1. The force
    // toggle turns 1 into 2 and 3 into 1; the hold toggle turns 3 into 4 and 2 into 3.
    const Case cases[] = {
        {mussle_set_prev, 4, 3},       {mussle_set_prev, 1, 4},    {mussle_set_prev, 3, 2},
        {mussle_set_next, 4, 1},       {mussle_set_next, 2, 3},    {mussle_toggle_force, 1, 2},
        {mussle_toggle_force, 3, 1},   {mussle_toggle_hold, 3, 4}, {mussle_toggle_hold, 2, 3},
        {mussle_set_force_back, 1, 2},
    };
    for (const Case &c : cases) {
        // Clears the request left by the row before, which could otherwise be taken for the
        // current state instead of the motor state set next.
        get_player(0)->joint_states[6] = 0;
        set_motor_state(0, 6, c.current);
        c.command();
        EXPECT_EQ(pending(6), c.expected) << "from " << c.current;
    }
}

TEST_F(Commands, GateRefusesBrokenJointsRunningMatchesAndNoSelection)
{
    get_player(0)->joint_info[6].status = 1;
    mussle_set_force_forward();
    EXPECT_EQ(pending(6), 0);
    mussle_toggle_hold_all(); // ignores the joint status
    EXPECT_EQ(pending(6), 3);

    get_player(0)->joint_info[6].status = 0;
    running();
    mussle_set_force_forward();
    EXPECT_EQ(pending(6), 3);
    // Ends the running phase again, so that the refusals from here on come from the missing joint
    // and the ghost row alone. A force forward that got through would show as 1.
    ws->ghost_mode = 1;
    gamestate.selected_joint = -1;
    mussle_set_force_forward();
    EXPECT_EQ(pending(6), 3);
    gamestate.selected_joint = 6;
    gamestate.selected_player = 2; // a ghost row is no player of the match
    get_player(2)->joint_states[6] = 0; // the shown ghost copied player 0's
    mussle_set_force_forward();
    EXPECT_EQ(get_player(2)->joint_states[6], 0);
}

TEST_F(Commands, HoldAllRelaxesWhenAnyJointHolds)
{
    mussle_toggle_hold_all(); // all relaxed: hold everything
    for (int j = 0; j < 20; j++)
        EXPECT_EQ(pending(j), 3);
    for (int j = 0; j < 20; j++)
        get_player(0)->joint_states[j] = 0;
    set_motor_state(0, 13, 3);
    mussle_toggle_hold_all();
    for (int j = 0; j < 20; j++)
        EXPECT_EQ(pending(j), 4);
}

TEST_F(Commands, UndoRequestsTheStatesOfTheLastCommit)
{
    // Gives the joints the states 1, 2, 3, 4 in turn: joint 0 gets 1 and joint 3 gets 4. Joint 2
    // would get 3, but its status keeps the request out.
    for (int j = 0; j < 20; j++)
        prev_motor_param[0][j] = j % 4 + 1;
    get_player(0)->joint_info[2].status = 2;
    mussle_undo();
    EXPECT_EQ(pending(0), 1);
    EXPECT_EQ(pending(3), 4);
    EXPECT_EQ(pending(2), 0); // fractured
}

TEST_F(Commands, GripTogglesByHandAndState)
{
    player_t *p = get_player(0);
    // Joint and body numbers differ for the hands: joint 11 leads to body 12, the left hand in
    // slot 0, while body 11 is the right hand in slot 1. With nothing pending there, the applied
    // grip in slot 3 decides, and the toggle asks for release.
    gamestate.selected_joint = 11; // left wrist: the left hand
    EXPECT_EQ(mussle_toggle_grip(), 1);
    EXPECT_EQ(p->grips[0], 1);
    EXPECT_EQ(mussle_toggle_grip(), 1);
    EXPECT_EQ(p->grips[0], 2);
    gamestate.selected_joint = -1;
    gamestate.selected_body = 11; // the right hand
    p->grips[3] = 1;
    EXPECT_EQ(mussle_toggle_grip(), 1);
    EXPECT_EQ(p->grips[1], 2);
    gamestate.selected_body = 5;
    EXPECT_EQ(mussle_toggle_grip(), 0);

    // Both hands: release when either is about to grip.
    p->grips[0] = 1;
    p->grips[1] = 0;
    mussle_toggle_grips();
    EXPECT_EQ(p->grips[0], 2);
    EXPECT_EQ(p->grips[1], 2);
    mussle_toggle_grips();
    EXPECT_EQ(p->grips[0], 1);
    EXPECT_EQ(p->grips[1], 1);

    game_rules.flags |= RULE_FLAG_NOGRIP;
    mussle_toggle_grips();
    EXPECT_EQ(p->grips[0], 1);
    gamestate.selected_body = 12;
    EXPECT_EQ(mussle_toggle_grip(), 0);
}

TEST_F(Commands, OpenerLineSetsJointsAndHands)
{
    player_t *p = get_player(0);
    get_player(0)->joint_info[1].status = 2;
    // Twenty joint letters, then the left and the right hand. f, b, h and r stand for states 1 to
    // 4, any other letter makes no request, + grips and - releases. Joint 1 would get 2 from its b
    // but stays 0 because of its status.
    mussle_run_opener(0, "fbhrxfbhrxfbhrxfbhrx+-");
    const int expected[20] = {1, 0, 3, 4, 0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0};
    for (int j = 0; j < 20; j++)
        EXPECT_EQ(pending(j), expected[j]) << j;
    EXPECT_EQ(p->grips[0], 1);
    EXPECT_EQ(p->grips[1], 2);

    mussle_run_opener(0, "h"); // short: the rest is none of the letters
    EXPECT_EQ(pending(0), 3);
    // Joint 2 keeps the 3 of the line before, since a short line changes no joint past its end;
    // the hands, by contrast, go back to no request.
    EXPECT_EQ(pending(2), 3);
    EXPECT_EQ(p->grips[0], 0);
    EXPECT_EQ(p->grips[1], 0);

    game_rules.flags |= RULE_FLAG_NOGRIP;
    mussle_run_opener(0, "rrrrrrrrrrrrrrrrrrrr++");
    EXPECT_EQ(p->grips[0], 0);
}

// ---- Physics step

TEST_F(Turn, DampingGoesToThePartNumberedByTheRow)
{
    start();
    running();
    // Everything is brought to rest first, so the exact sums checked below can come only from the
    // one part set in motion.
    for (int row = 0; row < 2; row++) {
        for (int b = 0; b < 21; b++) {
            dBodyID body = get_player(row)->body_ids[b];
            dBodySetLinearVel(body, 0, 0, 0);
            dBodySetAngularVel(body, 0, 0, 0);
            dBodySetForce(body, 0, 0, 0);
            dBodySetTorque(body, 0, 0, 0);
        }
    }
    player_t *p = get_player(1);
    dBodySetLinearVel(p->body_ids[5], 1, -2, 300); // z above 100 counts as 10
    dBodySetAngularVel(p->body_ids[5], 2, 0, -3);
    world_damping();
    dMass m;
    dBodyGetMass(p->body_ids[1], &m);
    const dReal *f = dBodyGetForce(p->body_ids[1]);
    // Drag grows linearly with speed and with the cube of spin: 2 gives 8 and -3 gives -27. Both
    // are put on part 1 because the fighter is in row 1, and the moving part 5 itself receives
    // nothing.
    EXPECT_EQ(f[0], -0.001 * m.mass * 1);
    EXPECT_EQ(f[1], -0.001 * m.mass * -2);
    EXPECT_EQ(f[2], -0.001 * m.mass * 10);
    const dReal *t = dBodyGetTorque(p->body_ids[1]);
    EXPECT_EQ(t[0], -0.00001 * m.mass * 8);
    EXPECT_EQ(t[2], -0.00001 * m.mass * -27);
    EXPECT_EQ(dBodyGetForce(p->body_ids[5])[0], 0);

    // A spin beyond 150 is clamped instead and its torque dropped.
    dBodySetTorque(p->body_ids[7], 1, 1, 1);
    dBodySetAngularVel(p->body_ids[7], 200, -300, 5);
    world_damping();
    const dReal *w = dBodyGetAngularVel(p->body_ids[7]);
    EXPECT_EQ(w[0], 150);
    EXPECT_EQ(w[1], -150);
    EXPECT_EQ(w[2], 5);
    EXPECT_EQ(dBodyGetTorque(p->body_ids[7])[0], 0);
}

TEST_F(Turn, ThrustIsSetOnFramesItsIntervalDivides)
{
    start();
    running();
    body_t saved = default_bodies[3];
    default_bodies[3].thrust_frames = 5;
    default_bodies[3].thrust[0] = 1;
    default_bodies[3].thrust[1] = 2;
    default_bodies[3].thrust[2] = 3;
    dBodyID b = get_player(1)->body_ids[3];
    dBodySetForce(b, 0, 0, 0);
    // With an interval of 5, frame 11 is skipped and frame 10 gets the thrust; frame 0 counts as
    // divisible too, which the ghost check below uses.
    set_frame_thrust(11);
    EXPECT_EQ(dBodyGetForce(b)[1], 0);
    set_frame_thrust(10);
    EXPECT_EQ(dBodyGetForce(b)[1], 2);
    // With the ghost shown the ghost row gets it.
    ws->ghost_mode = 1;
    dBodySetForce(b, 0, 0, 0);
    set_frame_thrust(0);
    EXPECT_EQ(dBodyGetForce(b)[2], 0);
    EXPECT_EQ(dBodyGetForce(get_player(3)->body_ids[3])[2], 3);
    default_bodies[3] = saved;
}

TEST_F(Turn, RecordsKeepTheHighestAndFastestPart)
{
    start();
    memset(&ruler, 0, sizeof ruler);
    memset(&speedrec, 0, sizeof speedrec);
    for (int row = 0; row < 2; row++) {
        for (int b = 0; b < 21; b++) {
            dBodySetPosition(get_player(row)->body_ids[b], 0, 0, 1);
            dBodySetLinearVel(get_player(row)->body_ids[b], 0, 0, 0);
        }
    }
    dBodySetPosition(get_player(1)->body_ids[7], 0, 0, 5);
    // The speed is the vector's length, sqrt(9 + 16) = 5, the same as the other fighter's 5 along
    // one axis. Row 0 is looked at first and keeps the record.
    dBodySetLinearVel(get_player(0)->body_ids[2], 3, 4, 0);
    dBodySetLinearVel(get_player(1)->body_ids[9], 0, 5, 0); // a tie keeps the first
    save_record(0);
    EXPECT_EQ(ruler.body, 7);
    EXPECT_EQ(ruler.player, 1);
    EXPECT_EQ(ruler.value, 5);
    EXPECT_EQ(speedrec.body, 2);
    EXPECT_EQ(speedrec.player, 0);
    EXPECT_EQ(speedrec.best_value, 5);

    dBodySetPosition(get_player(1)->body_ids[7], 0, 0, 1);
    // The current value follows the bodies down to 1, where all are level and body 0 of the scan
    // wins, while the best value keeps the 5 and its body 7.
    save_record(1);
    EXPECT_EQ(ruler.value, 1);
    EXPECT_EQ(ruler.body, 0);
    EXPECT_EQ(ruler.best_value, 5);
    EXPECT_EQ(ruler.best_body, 7);
}

TEST_F(Turn, PausedOrGhostFramesMoveNothing)
{
    start();
    // Points into the body itself, so head[2] follows every step without being fetched again; z is
    // the copy it is compared with.
    const dReal *head = dBodyGetPosition(get_player(0)->body_ids[0]);
    double z = head[2];
    ws->ghost_mode = 0;
    ws->game_paused = 1;
    step_game(0);
    EXPECT_EQ(ws->match_frame, 0);
    EXPECT_EQ(head[2], z);
    EXPECT_GT(ruler.value, 0); // the records are kept all the same

    ws->ghost_mode = 1;
    ws->game_paused = 0;
    step_game(0);
    EXPECT_EQ(ws->match_frame, 0);
    EXPECT_EQ(head[2], z);

    running();
    step_game(0);
    EXPECT_EQ(ws->match_frame, 1);
    EXPECT_NE(head[2], z);
}

TEST_F(Turn, FirstFrameWritesTheOpeningMove)
{
    start();
    set_mussle_state(1, 0, 1);
    set_mussle_state(1, 19, 3);
    set_grip(1, 12, 1);
    running();
    step_game(0);
    // A joint without a request is written as relaxed, so 18 r stand between the f of joint 0 and
    // the h of joint 19. The left hand comes first and grips; the right makes no grip and becomes
    // a minus.
    EXPECT_EQ(std::string(get_player(1)->openers.text), "f" + std::string(18, 'r') + "h+-");
    char small[5];
    int states[20] = {2, 2, 2, 2, 2};
    // The output is cut to the buffer: five bytes hold four letters and the terminating zero.
    joint_to_input(states, 0, 0, small, sizeof small);
    EXPECT_STREQ(small, "bbbb");
}

TEST_F(Turn, GroundImpactsFade)
{
    rules.dqtimeout = 10;
    start();
    running();
    ws->match_frame = 5;
    ground_impacts[0] = {3, {0, 0, 0}, 0, 50};
    ground_impacts[1] = {3, {0, 0, 0}, 0, 100}; // at rest
    step_game(0);
    EXPECT_EQ(ground_impacts[0].fade, 49);
    EXPECT_EQ(ground_impacts[1].fade, 100);

    // The first step took match_frame from 5 to 6, so this impact and the ground timing belong to
    // the current frame. That starts impact 1 fading from 100 to 99, while impact 0 waits at 49. A
    // fade of 0 goes no lower.
    ground_impacts[1].frame = 6;         // made in this frame
    get_player(0)->dq_ground_frames = 3; // ground timing of this frame
    get_player(0)->dq_last_frame = 6;
    step_game(0);
    EXPECT_EQ(ground_impacts[0].fade, 49);
    EXPECT_EQ(ground_impacts[1].fade, 99);
    ground_impacts[1].fade = 0;
    step_game(0);
    EXPECT_EQ(ground_impacts[1].fade, 0);
}

TEST_F(Turn, FinishedMatchReplaysAHundredFramesAfterItsEnd)
{
    start();
    running();
    ws->game_over = 1;
    ws->match_frame = 40;
    ws->saved_frame = 40;
    // 40 plus a hundred frames is 140, so the replay may begin only on the step after the loop. A
    // replay that came early would set saved_frame to 0, and ASSERT leaves the test then instead
    // of looping on.
    while (ws->match_frame < 140) {
        step_game(0);
        ASSERT_EQ(ws->saved_frame, 40) << ws->match_frame;
    }
    step_game(0);
    // The match is replayed from its start.
    EXPECT_EQ(ws->match_frame, 0);
    EXPECT_EQ(gamestate.replay_mode, 1);
    EXPECT_EQ(ws->saved_frame, 0);
}

// ---- Freeze and turn cycle

TEST_F(Turn, CommittedTurnRunsItsFramesThenFreezes)
{
    parse_turn_frames("10,20", &rules);
    start();
    EXPECT_FALSE(game_is_on());
    // The turn number picks the length and wraps round the list: turn 2 of two entries takes the
    // first one, 10 frames, and the commit moves the counter on to 3.
    ws->match_turn = 2;
    set_mussle_state(0, 6, 1);
    hit_button_step(0);
    EXPECT_EQ(ws->match_turn, 3);
    EXPECT_EQ(prev_motor_param[0][6], 1);
    EXPECT_EQ(prev_motor_param[1][6], 4);
    get_player(0)->joint_changes = 5;

    int frames = 0;
    // Counts how far match_frame really moved, since a displayed frame need not step the match.
    // The limit of 50 ends the loop even if the freeze does not come.
    for (int i = 0; i < 50 && ws->ghost_mode == 0; i++) {
        int before = ws->match_frame;
        kvtest::displayed_frame();
        frames += ws->match_frame - before;
    }
    EXPECT_EQ(frames, 10);
    EXPECT_EQ(ws->match_frame, 10);
    EXPECT_EQ(ws->turn_frame, 0);
    EXPECT_NE(ws->ghost_mode, 0); // the preview of the frozen phase
    EXPECT_EQ(get_player(0)->joint_changes, 0);
    EXPECT_FALSE(game_is_on());

    // Frozen: further displayed frames do not run the match.
    for (int i = 0; i < 5; i++)
        kvtest::displayed_frame();
    EXPECT_EQ(ws->match_frame, 10);
}

TEST_F(Turn, MatchAlternatesFrozenAndRunningPhases)
{
    parse_turn_frames("10,20,5", &rules);
    start();
    const int lengths[] = {10, 20, 5, 10};
    int total = 0;
    for (int turn = 0; turn < 4; turn++) {
        mussle_run_opener(0, turn % 2 ? "ffffffffffffffffffff" : "bbbbbbbbbbbbbbbbbbbb");
        hit_button_step(0);
        for (int i = 0; i < 100 && ws->turn_frame != 0; i++)
            kvtest::displayed_frame();
        total += lengths[turn];
        EXPECT_EQ(ws->match_frame, total) << "turn " << turn;
        EXPECT_EQ(ws->match_turn, turn + 1);
    }
}

TEST_F(Turn, RunFrameWaitsWhileTheServerHoldsThePause)
{
    start();
    ws->game_paused = 2;
    run_frame(7);
    EXPECT_EQ(ws->turn_frame, 0);
    ws->game_paused = 1;
    run_frame(7);
    // The countdown is set one higher than the frames asked for: 7 gives 8. In the same way turn 1
    // of "3,4" picks 4 and get_run_frames() returns 5.
    EXPECT_EQ(ws->turn_frame, 8);
    EXPECT_EQ(ws->game_paused, 0);
    EXPECT_EQ(ws->ghost_mode, 0);

    parse_turn_frames("3,4", &game_rules);
    ws->match_turn = 1;
    EXPECT_EQ(get_run_frames(), 5);
    EXPECT_EQ(ws->match_turn, 2);
}

TEST_F(Turn, OnlineTrialStepLeavesTheTurnCounter)
{
    parse_turn_frames("30,60", &rules);
    rules.stepframes = 5;
    start();
    gamestate.game_type = 1;
    gamestate.own_player = 0;
    gamestate.num_bouts = 2;
    gamestate.freeze_state = 1;
    bouts[0].net_id = 77;
    ws->match_frame = 12;
    ws->freeze_frame = 12;
    ws->match_turn = 1;
    // A trial step takes its length from stepframes, 5 plus 1, and not from the turn list, which
    // would give 61 at turn 1. Neither the turn counter nor turn_sent moves, so the real commit is
    // still open.
    hit_button_step(1);
    EXPECT_EQ(ws->turn_frame, 6);
    EXPECT_EQ(ws->match_turn, 1);
    EXPECT_EQ(get_player(0)->turn_sent, 0);

    // Committing sends the batch line; with no connection that is lost
    // contact, which empties the room's queue.
    ws->ghost_mode = 1;
    ws->game_paused = 1;
    hit_button_step(0);
    EXPECT_EQ(gamestate.freeze_state, 2);
    EXPECT_EQ(get_player(0)->turn_sent, 1);
    EXPECT_EQ(bouts[0].net_id, 0);
    // Refilled as a marker: the commit above emptied it to 0, so a 77 that survives the second
    // press shows that nothing was sent again.
    bouts[0].net_id = 77;
    hit_button_step(0); // sent already: nothing goes out
    EXPECT_EQ(bouts[0].net_id, 77);
}

TEST_F(Turn, ReadyStateOnlyForPlayersOfTheMatch)
{
    start();
    set_player_state(1, 1);
    EXPECT_EQ(get_player(1)->ready, 1);
    set_player_state(2, 1);
    EXPECT_EQ(get_player(2)->ready, 0);
    set_player_state(-1, 1);
    get_player(1)->turn_sent = 1;
    get_player(1)->joint_changes = 3;
    clear_step_session(1);
    EXPECT_EQ(get_player(1)->turn_sent, 0);
    EXPECT_EQ(get_player(1)->joint_changes, 0);
    gamestate.num_bouts = 1;
    EXPECT_FALSE(have_opponent());
    gamestate.num_bouts = 2;
    EXPECT_TRUE(have_opponent());
    gamestate.frame_tick = 500;
    // The timeout is 15000 ticks after the current tick: 500 gives 15500.
    EXPECT_EQ(set_turn_timeout(), 15500);
}

// Every body of both fighters after every frame of three turns.
static std::vector<double> play_three_turns()
{
    std::vector<double> states;
    const char *moves[3][2] = {
        {"ffffffffffffffffffff++", "bbbbbbbbbbbbbbbbbbbb--"},
        {"hhhhhhhhhhffffffffff-+", "ffffffffffhhhhhhhhhh+-"},
        {"bfbfbfbfbfbfbfbfbfbf++", "rrrrrrrrrrbbbbbbbbbb++"},
    };
    for (int turn = 0; turn < 3; turn++) {
        mussle_run_opener(0, moves[turn][0]);
        mussle_run_opener(1, moves[turn][1]);
        hit_button_step(0);
        // check_freeze() is not called here, so the loop ends on turn_frame alone. Each pass
        // appends 13 numbers per body, 3 + 4 + 3 + 3, for 42 bodies: 546 values.
        while (ws->turn_frame != 0) {
            check_unfreeze();
            if (ws->ghost_mode == 0)
                step_game(0);
            for (int row = 0; row < 2; row++) {
                for (int b = 0; b < 21; b++) {
                    dBodyID body = get_player(row)->body_ids[b];
                    const dReal *v[] = {dBodyGetPosition(body), dBodyGetQuaternion(body),
                                        dBodyGetLinearVel(body), dBodyGetAngularVel(body)};
                    for (int k = 0; k < 4; k++)
                        states.insert(states.end(), v[k], v[k] + (k == 1 ? 4 : 3));
                }
            }
        }
    }
    return states;
}

TEST_F(Turn, SameInputsGiveBitIdenticalBodies)
{
    start();
    std::vector<double> first = play_three_turns();
    // The whole world is rebuilt so that nothing of the first run carries over into the second.
    // Equal sizes are asserted before memcmp, which would otherwise read past the shorter vector;
    // comparing bytes also tells apart values that == accepts, such as 0.0 and -0.0.
    destroy_ode_world();
    init_world();
    start();
    std::vector<double> second = play_three_turns();
    ASSERT_EQ(first.size(), second.size());
    ASSERT_GT(first.size(), 0u);
    EXPECT_EQ(memcmp(first.data(), second.data(), first.size() * sizeof(double)), 0);
}

} // namespace
