/*
 * Checks how contact forces and joint loads turn into points, blood, broken joints and a match
 * result. The first fixture plays no turns: its tests write damage records, scores, joint loads or
 * trigger fields by hand, call one step such as handle_damages, break_joints or check_winner, and
 * read back the player and world state. The second fixture starts local games with new_game and
 * plays turns from opener lines, so the same rules are reached through the per-frame step. Both
 * work on shared globals such as ws and gamestate, which is why set-up and tear-down reset them
 * and the case tables heal the fighters or restart the match for each row.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "beatdown.h"
#include "blood.h"
#include "collide.h"
#include "damage.h"
#include "figure.h"
#include "ghost.h"
#include "kv_game.h"
#include "match_fixture.h"
#include "options.h"
#include "rules.h"
#include "struct.h"
#include "test_util.h"
#include "world.h"

namespace
{

// The built-in world, rules at their defaults, a running offline match.
class DamageTest : public ::testing::Test
{
  protected:
    // Old settings are saved before they are overwritten, and the player count and rules are in
    // place before init_world. start_match comes last because healing works on the figures of the
    // built world.
    void SetUp() override
    {
        saved_history = get_num_history();
        saved_blood = options[OPT_BLOOD].value;
        options[OPT_BLOOD].value = 1;
        set_num_history(8);
        gamestate.replay_version = 13;
        gamestate.game_type = 0;
        gamestate.selected_player = 0;
        memset(&game_rules, 0, sizeof(game_rules));
        init_game_rules(0, &game_rules);
        ws->num_players = 2;
        init_world();
        start_match();
    }
    // Other tests in the same program see these globals, so the player count goes back to 2 after
    // a test that rebuilt for four, and online results, triggers and waiting damage records are
    // cleared.
    void TearDown() override
    {
        destroy_ode_world();
        set_num_history(saved_history);
        options[OPT_BLOOD].value = saved_blood;
        ws->num_players = 2;
        ws->num_teams = 0;
        ws->game_over = 0;
        ws->match_frame = 0;
        gamestate.game_type = 0;
        memset(&net_gameinfo, 0, sizeof(net_gameinfo));
        clear_trigger_actions();
        num_damages = 0;
    }

    // Rebuilds the world for n fighters.
    void rebuild(int n)
    {
        // The order matters: the old world goes while num_players still has the count it was built
        // for, and the new count is set before load_world. Bodies, geoms and joints fetched before
        // this call are stale afterwards.
        destroy_ode_world();
        ws->num_players = n;
        load_world(&default_world);
        start_match();
    }

    // Puts the match back to frame 0 with healed fighters but leaves game_rules alone, so rules
    // changed by a test stay in force across calls. It also sets num_teams to 0, so teams have to
    // be assigned after it.
    void start_match()
    {
        ws->game_over = 0;
        ws->ghost_mode = 0;
        ws->game_paused = 0;
        ws->match_frame = 0;
        // A value other than 0, so that a test can see check_winner reset it to 0 when the match
        // ends and leave it alone when it goes on.
        ws->turn_frame = 5;
        ws->num_teams = 0;
        clear_trigger_actions();
        heal_players();
        wipe_blood();
        num_damages = 0;
        // -1 marks a slot as neither winner nor loser. Slots beyond the current player count are
        // cleared too.
        for (int i = 0; i < MAX_FIGHTERS; i++)
            ws->winners[i] = ws->losers[i] = -1;
    }

    static player_t *P(int i) { return get_player(i); }

    int saved_history = 0;
    int saved_blood = 0;
};

// The two contact points differ only in x. With dojosize 100 the first lies inside the dojo and
// the second outside.
const double INSIDE[3] = {1, -0.1, 0};
const double OUTSIDE[3] = {3, -0.1, 0};

// ---- Points

TEST_F(DamageTest, HitsScoreByThePointRules)
{
    // Without a point threshold the damage is force times the part's multiplier, 250 x 100 =
    // 25000. With one, the force is first divided by it and rounded down: 250 / 100 gives 2, times
    // 20 is 40. The shade uses the quotient before rounding, capped at 1, so 60 / 100 shades by
    // 0.6 though it scores 0. Indexes from 21 on are joints, so 21 is joint 0.
    struct {
        int pointthreshold;
        float force, impact;
        int index;
        float damage, shade;
    } cases[] = {
        {0, 250, 10, 0, 25000, 1},                          // head, multiplier 100
        {100, 250, 10, 6, 40, 1},                           // floor(2.5) x 20
        {100, 60, 10, 6, 0, 0.6f},                          // below the threshold: shaded only
        {100, 800, 10, 0, 800, 1},                          // floor(8) x 100
        {0, 0.5f, 10, 6, 0, 0},                             // too weak to count
        {0, 250, 0.5f, 6, 0, 0},   {0, 10, 10, 21, 400, 1}, // neck joint, multiplier 40
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.index);
        // Injury, score and shade add up or linger between hits, so they are cleared to let each
        // row check exact values.
        heal_players();
        game_rules.pointthreshold = c.pointthreshold;
        float d = damage_limb(0, 1, c.index, false, INSIDE, c.force, c.impact);
        EXPECT_FLOAT_EQ(d, c.damage);
        EXPECT_FLOAT_EQ(P(0)->injury, c.damage);
        EXPECT_FLOAT_EQ(P(1)->score, c.damage);
        EXPECT_FLOAT_EQ(P(0)->limb_hit[c.index], c.shade);
        EXPECT_FLOAT_EQ(P(0)->limb_fade[c.index], c.shade);
    }
}

TEST_F(DamageTest, WhoLosesPointsAndWhenNobodyScores)
{
    // The first argument is the fighter who is hit, the second the one who hits. If both are the
    // same, or the second is -1 for nobody, the 10 x 20 = 200 points are taken from the fighter
    // who is hit.
    damage_limb(0, 0, 6, false, INSIDE, 10, 10);
    EXPECT_FLOAT_EQ(P(0)->injury, 200);
    EXPECT_FLOAT_EQ(P(0)->score, -200) << "hurting oneself costs points";
    damage_limb(1, -1, 6, false, INSIDE, 10, 10);
    EXPECT_FLOAT_EQ(P(1)->score, -200);
    // With no fighter on the receiving side there is nothing to charge, and the call returns 0.
    EXPECT_EQ(damage_limb(-1, 0, 6, false, INSIDE, 10, 10), 0);

    heal_players();
    ws->game_over = 1;
    EXPECT_EQ(damage_limb(0, 1, 0, false, INSIDE, 10, 10), 0);
    EXPECT_EQ(P(0)->limb_hit[0], 1) << "still highlighted";
    EXPECT_EQ(P(0)->head_impact, 10) << "head hits still sound";
    ws->game_over = 0;

    heal_players();
    // Online, hits before firstturnthreshold shade the limb but score nothing. Frame 10 is below
    // 20; frame 20 itself already scores.
    gamestate.game_type = 1;
    game_rules.firstturnthreshold = 20;
    ws->match_frame = 10;
    EXPECT_EQ(damage_limb(0, 1, 6, false, INSIDE, 10, 10), 0);
    EXPECT_EQ(P(0)->limb_hit[6], 1);
    ws->match_frame = 20;
    EXPECT_FLOAT_EQ(damage_limb(0, 1, 6, false, INSIDE, 10, 10), 200);
}

TEST_F(DamageTest, DamageRecordsBecomePointsAndBlood)
{
    // The record is filled in as a contact between two fighters. Each side is charged by its own
    // part, 100 x 100 = 10000 for the head and 100 x 20 = 2000 for the biceps, and that amount
    // becomes the other side's score.
    damage_t *d = &damages[0];
    memset(d, 0, sizeof(*d));
    d->feedback.f1[0] = 10; // force 100
    d->player[0] = 0;
    d->player[1] = 1;
    d->damage_index[0] = 0; // head, 100
    d->damage_index[1] = 6; // biceps, 20
    d->impact = 10;
    // Gives the blood an upward direction. At force 100 the quotient 100 / 1000 equals the cap of
    // 0.1, so the expected speed is 0.1.
    d->cross[2] = 1;
    d->pos[2] = 1;
    num_damages = 1;
    handle_damages(0);
    // handle_damages empties the list, so a test that reuses a record has to set num_damages again
    // before the next call.
    EXPECT_EQ(num_damages, 0);
    EXPECT_FLOAT_EQ(P(0)->injury, 10000);
    EXPECT_FLOAT_EQ(P(1)->injury, 2000);
    EXPECT_FLOAT_EQ(P(0)->score, 2000);
    EXPECT_FLOAT_EQ(P(1)->score, 10000);
    // The side that took more bleeds, in its own colour.
    EXPECT_EQ(blood_index, 1);
    EXPECT_EQ(get_blood(0)->owner, 0);
    EXPECT_EQ(get_blood(0)->index, 0);
    const dReal *v = dBodyGetLinearVel(get_blood(0)->body);
    EXPECT_DOUBLE_EQ(v[2], 0.1) << "the cross product scaled by min(force / 1000, 0.1)";
}

TEST_F(DamageTest, ThirdAndFourthFightersBleedTheirOwnBlood)
{
    rebuild(4);
    damage_t *d = &damages[0];
    memset(d, 0, sizeof(*d));
    // Mirrors the record of the test above: the head is now on the second side, so the blood must
    // come from player[1], fighter 3, and not from a fixed side or a fixed pair of fighters.
    d->feedback.f1[0] = 10;
    d->player[0] = 2;
    d->player[1] = 3;
    d->damage_index[0] = 6;
    d->damage_index[1] = 0;
    d->impact = 10;
    num_damages = 1;
    handle_damages(0);
    ASSERT_EQ(blood_index, 1);
    EXPECT_EQ(get_blood(0)->owner, 3);
    EXPECT_EQ(get_blood(0)->index, 0);
}

TEST_F(DamageTest, GroundAndObjectsHitWithTheirFactor)
{
    damage_t *d = &damages[0];
    memset(d, 0, sizeof(*d));
    d->feedback.f1[0] = 10;
    // Player -1 means that this side is no fighter. The other side's 100 x 20 is multiplied by
    // extra, 2, which makes 4000, and is taken from the fighter's own score.
    d->player[0] = -1;
    d->player[1] = 0;
    d->damage_index[0] = -1;
    d->damage_index[1] = 6;
    d->impact = 10;
    d->kind = ENT_ENVOBJ;
    d->extra = 2;
    num_damages = 1;
    handle_damages(0);
    EXPECT_FLOAT_EQ(P(0)->injury, 4000);
    EXPECT_FLOAT_EQ(P(0)->score, -4000);
    EXPECT_EQ(blood_index, 1) << "an object hit bleeds";

    wipe_blood();
    // The record is used again with only the kind and factor changed, so the missing blood comes
    // from the contact with the ground.
    d->kind = ENT_GROUND;
    d->extra = 1;
    num_damages = 1;
    handle_damages(0);
    EXPECT_EQ(blood_index, 0) << "a ground touch does not bleed";
}

// ---- Ground disqualification

TEST_F(DamageTest, GroundTouchesAreTimed)
{
    game_rules.flags = RULE_FLAG_DQ;
    game_rules.dqtimeout = 50;
    player_t *p = P(0);
    // With a timeout of 50, frame 10 starts the timer and frame 30 makes the touch 20 frames long.
    // Frame 100 comes 70 frames after the last touch, more than the timeout, so the timer starts
    // afresh instead of disqualifying.
    const int frames[] = {10, 30, 100};
    const int first[] = {10, 10, 100};
    const int duration[] = {0, 20, 0};
    for (int i = 0; i < 3; i++) {
        ws->match_frame = frames[i];
        damage_limb(0, -1, 3, true, INSIDE, 0, 0);
        EXPECT_EQ(p->dq_first_frame, first[i]);
        EXPECT_EQ(p->dq_ground_frames, duration[i]);
        EXPECT_EQ(p->dq_last_frame, frames[i]);
        EXPECT_EQ(p->dq, 0);
    }
    // 50 frames after the new start at 100 the timeout is reached. The gap since the last touch is
    // exactly 50 as well, which does not restart the timer.
    ws->match_frame = 150;
    damage_limb(0, -1, 3, true, INSIDE, 0, 0);
    EXPECT_EQ(p->dq, 1);
    // The disqualification itself costs 3000 points, clears the timer and stores the contact point
    // in the fighter's slot of impact_point.
    EXPECT_EQ(p->injury, 3000);
    EXPECT_EQ(p->score, -3000);
    EXPECT_EQ(p->dq_first_frame, 0);
    EXPECT_EQ(p->dq_ground_frames, 0);
    EXPECT_EQ(ws->impact_point[0][0], INSIDE[0]);
}

TEST_F(DamageTest, HandsAndFeetMayTouchInsideTheDojo)
{
    game_rules.flags = RULE_FLAG_DQ;
    game_rules.dqtimeout = 50;
    game_rules.dojosize = 100;
    ws->match_frame = 10;
    // The hand starts no timer inside the dojo. The same part outside starts it at the current
    // frame, but does not disqualify yet.
    damage_limb(0, -1, BODY_R_HAND, true, INSIDE, 0, 0);
    EXPECT_EQ(P(0)->dq_first_frame, 0);
    damage_limb(0, -1, BODY_R_HAND, true, OUTSIDE, 0, 0);
    EXPECT_EQ(P(0)->dq_first_frame, 10);
    EXPECT_EQ(P(0)->dq, 0);

    // A part its definition exempts, or any part with disqualification off.
    kv_world.body_tables[1][3].flag = 0x20;
    damage_limb(1, -1, 3, true, INSIDE, 0, 0);
    EXPECT_EQ(P(1)->dq_first_frame, 0);
    game_rules.flags = 0;
    damage_limb(1, -1, 4, true, INSIDE, 0, 0);
    EXPECT_EQ(P(1)->dq_first_frame, 0);

    // Leaving the dojo disqualifies at once with dqflag 1, offline only.
    game_rules.dqflag = 1;
    gamestate.game_type = 1;
    damage_limb(1, -1, 19, true, OUTSIDE, 0, 0);
    EXPECT_EQ(P(1)->dq, 0);
    gamestate.game_type = 0;
    damage_limb(1, -1, 19, true, OUTSIDE, 0, 0);
    EXPECT_EQ(P(1)->dq, 1);
}

// ---- Breaking joints

TEST_F(DamageTest, BreakForcesFollowTheJointAndItsMarks)
{
    player_t *p = P(0);
    // The neck and joint 1 have fixed forces here. The elbow's grows with its angle from 220 at
    // the low stop to 420 at the high one: at 1.0 it is 220 + 200 x 0.95 / 2.25, about 304.4. An
    // angle of 3.0 lies past the stop of 2.3 and is held at 420.
    EXPECT_DOUBLE_EQ(get_break_force(0, 0, 0), 100);
    EXPECT_DOUBLE_EQ(get_break_force(0, 1, 0), 220);
    // Elbow: stops 0.05 .. 2.3.
    EXPECT_NEAR(get_break_force(0, 6, 1.0), 220 + 200 * (1.0 - 0.05) / (2.3 - 0.05), 1e-5);
    EXPECT_NEAR(get_break_force(0, 6, 3.0), 420, 1e-9);
    // Joint marks follow the 21 body parts in limb_hit. A full mark cuts the force to a quarter,
    // 220 to 55.
    p->limb_hit[21 + 1] = 1;
    EXPECT_DOUBLE_EQ(get_break_force(0, 1, 0), 55);
    p->limb_hit[21 + 18] = 1;
    EXPECT_DOUBLE_EQ(get_break_force(0, 18, 0), 350) << "ankles ignore their marks";

    // Thresholds are percentages of the force, so 50 halves the neck's 100. A joint's own
    // dm_threshold replaces the rule instead of adding to it: 200 gives 200, and 0 gives the plain
    // 100 rather than falling back to 50.
    game_rules.dismemberthreshold = 50;
    EXPECT_DOUBLE_EQ(get_break_force(0, 0, 0), 50);
    kv_world.joint_tables[0][0].dm_threshold = 200;
    EXPECT_DOUBLE_EQ(get_break_force(0, 0, 0), 200);
    kv_world.joint_tables[0][0].dm_threshold = 0;
    EXPECT_DOUBLE_EQ(get_break_force(0, 0, 0), 100) << "0 and 100 leave the force alone";

    // The fracture threshold is a percentage too, and 0 again leaves the force unscaled.
    game_rules.fracturethreshold = 0;
    EXPECT_DOUBLE_EQ(get_fract_force(0, 0, 0), 100);
    game_rules.fracturethreshold = 30;
    EXPECT_DOUBLE_EQ(get_fract_force(0, 0, 0), 30);
}

TEST_F(DamageTest, LoadsBreakJointsByTheRules)
{
    // The neck breaks at 100, which a load of 11 across the axis passes and one of 9 does not. A
    // fracturethreshold of 50 lowers the fracture force to 50, which 8 passes while staying below
    // dismemberment. When both are passed, dismemberment wins if its rule is on; otherwise the
    // joint only fractures. A load along the hinge axis does not count, however large.
    struct Case {
        const char *what;
        int flags, fracturethreshold;
        double load_x, load_y; // neck: its hinge axis is x
        int status;
    } cases[] = {
        {"across the axis, over the force", RULE_FLAG_DISMEMBER, 0, 0, 11, 1},
        {"along the axis inside the stops", RULE_FLAG_DISMEMBER, 0, 50, 0, 0},
        {"under the force", RULE_FLAG_DISMEMBER, 0, 0, 9, 0},
        {"between fracture and dismemberment", RULE_FLAG_DISMEMBER | RULE_FLAG_FRACTURE, 50, 0, 8,
         2},
        {"over both", RULE_FLAG_DISMEMBER | RULE_FLAG_FRACTURE, 50, 0, 11, 1},
        {"fracture rule only", RULE_FLAG_FRACTURE, 50, 0, 11, 2},
        {"no break rules", 0, 50, 0, 11, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Attaches the neck again and clears its status and the crush count, so a break in one row
        // cannot show up in the next.
        heal_players();
        game_rules.flags = c.flags;
        game_rules.fracturethreshold = c.fracturethreshold;
        player_t *p = P(0);
        // Writes the load where ODE stores a joint's force after a step, so the exact value is
        // known and no simulation is needed.
        p->feedback[0].f1[0] = c.load_x;
        p->feedback[0].f1[1] = c.load_y;
        break_joints(0);
        EXPECT_EQ(p->joint_info[0].status, c.status);
        EXPECT_EQ(p->crush_count, c.status ? 1 : 0);
        // A load on the neck must not break another joint.
        for (int j = 1; j < NUM_JOINTS; j++)
            EXPECT_EQ(p->joint_info[j].status, 0) << j;
    }
}

TEST_F(DamageTest, DismemberingTearsTheJointOff)
{
    player_t *p = P(0);
    dJointID h = p->hinges[0];
    dVector3 anchor;
    // Read before the break: afterwards the hinge has no bodies and can no longer give its anchor.
    dJointGetHingeAnchor(h, anchor);
    p->joint_info[0].hit = 1;
    game_rules.flags = 0; // a pending request needs no rule
    break_joints(0);
    EXPECT_EQ(p->joint_info[0].status, 1);
    EXPECT_EQ(p->joint_info[0].status_kind, 1);
    EXPECT_EQ(p->joint_info[0].hit, 0);
    EXPECT_EQ(p->joint_info[0].bleed_time, 30);
    EXPECT_EQ(dJointGetBody(h, 0), nullptr);
    EXPECT_EQ(dJointGetBody(h, 1), nullptr);
    EXPECT_EQ(p->crush_sound, 66);
    // Nobody else caused the break, so the 15000 points are taken from the fighter's own score.
    EXPECT_FLOAT_EQ(p->injury, 15000);
    EXPECT_FLOAT_EQ(p->score, -15000);
    // The joint and both parts it connected change to the collision bits of torn-off parts.
    for (dGeomID g : {p->body_geoms[0], p->body_geoms[1], p->joint_geoms[0]})
        EXPECT_EQ(dGeomGetCollideBits(g), (unsigned long)categories_bits[CAT_ROW_DISMEMBERED]);
    for (int j = 0; j < NUM_JOINTS; j++)
        EXPECT_EQ(dJointGetHingeParam(p->hinges[j], dParamFMax), 0) << "the figure goes limp";
    ASSERT_EQ(blood_index, 1);
    const dReal *bp = dBodyGetPosition(get_blood(0)->body);
    EXPECT_DOUBLE_EQ(bp[2], anchor[2]);
    // Blood from a joint is numbered like the limb marks: 21 + joint 0.
    EXPECT_EQ(get_blood(0)->index, 21);

    crush_joint(0, 5, 1);
    EXPECT_EQ(p->crush_sound, 22);
}

TEST_F(DamageTest, FracturingWidensTheStops)
{
    player_t *p = P(1);
    p->joint_states[0] = 0;
    // The last argument is the kind of break: 1 tears the joint off, 2 fractures it.
    crush_joint(1, 0, 2);
    dJointID h = p->hinges[0];
    EXPECT_EQ(p->joint_info[0].status, 2);
    EXPECT_NE(dJointGetBody(h, 0), nullptr) << "a fractured joint stays attached";
    // The ranges are stored with the high stop first, so index 1 is the low stop.
    EXPECT_FLOAT_EQ(dJointGetHingeParam(h, dParamLoStop), joints[0].fract_range[1]);
    EXPECT_FLOAT_EQ(dJointGetHingeParam(h, dParamHiStop), joints[0].fract_range[0]);
    EXPECT_EQ(dJointGetHingeParam(h, dParamFMax), 0);
    EXPECT_EQ(p->crush_sound, 57);
    EXPECT_FLOAT_EQ(p->injury, 15000);

    // Another kind only marks the joint.
    crush_joint(1, 3, 5);
    // The kind is stored as the status and counted, but costs no points and leaves the hinge
    // attached: the injury stays at the 15000 of the first break.
    EXPECT_EQ(p->joint_info[3].status, 5);
    EXPECT_EQ(p->crush_count, 2);
    EXPECT_FLOAT_EQ(p->injury, 15000);
    EXPECT_NE(dJointGetBody(p->hinges[3], 0), nullptr);

    // A fracture of a joint that was not fractured yet relaxes it.
    p->joint_info[4].status = 0;
    fracture_joint(1, 4);
    EXPECT_EQ(p->joint_states[4], JOINT_STATE_RELAX);
    // A negative player or joint must be ignored. There is nothing to compare; the calls only have
    // to return.
    fracture_joint(-1, 4);
    fracture_joint(1, -1);
}

TEST_F(DamageTest, AHardPullTearsTheHeadOff)
{
    game_rules.flags = RULE_FLAG_DISMEMBER;
    player_t *p = P(0);
    // Takes the path of a real match: the force pulls on the head, the world step turns it into
    // joint feedback, and break_joints reads that. Without the step in between there would be no
    // load to read.
    dBodyAddForce(p->body_ids[0], 0, 5000, 0);
    dWorldStep(get_world(), 0.006);
    break_joints(0);
    EXPECT_EQ(p->joint_info[0].status, 1);

    // A light pull leaves the other figure whole.
    player_t *q = P(1);
    // ODE clears applied forces after each step, so the first figure's pull does not act again
    // here.
    dBodyAddForce(q->body_ids[0], 0, 1, 0);
    dWorldStep(get_world(), 0.006);
    break_joints(1);
    for (int j = 0; j < NUM_JOINTS; j++)
        EXPECT_EQ(q->joint_info[j].status, 0) << j;
}

TEST_F(DamageTest, HealingRestoresTheFigure)
{
    player_t *p = P(0);
    // Damages the figure in each way that healing has to undo: a torn joint, a fractured one, a
    // grip, a lock and the counters.
    crush_joint(0, 0, 1);
    crush_joint(0, 6, 2);
    p->grips[3] = 1;
    p->locks[BODY_R_HAND] = dJointCreateBall(get_world(), 0);
    p->realtime_mussle_frame = 7;
    p->crush_sounded = 2;
    heal_players();
    EXPECT_EQ(p->joint_info[0].status, 0);
    EXPECT_EQ(p->joint_info[6].status, 0);
    // The torn hinge must be attached again to the two bodies its definition names, in the same
    // order.
    EXPECT_EQ(dJointGetBody(p->hinges[0], 0), p->body_ids[joints[0].body1]);
    EXPECT_EQ(dJointGetBody(p->hinges[0], 1), p->body_ids[joints[0].body2]);
    EXPECT_FLOAT_EQ(dJointGetHingeParam(p->hinges[6], dParamLoStop), joints[6].range[1]);
    // The head and the neck also carry the ground bit while body 1 does not, so healing has to
    // restore the bits part by part.
    EXPECT_EQ(dGeomGetCollideBits(p->body_geoms[0]), p->collide_bits | CAT_GROUND);
    EXPECT_EQ(dGeomGetCollideBits(p->body_geoms[1]), p->collide_bits);
    EXPECT_EQ(dGeomGetCollideBits(p->joint_geoms[0]), p->collide_bits | CAT_GROUND);
    EXPECT_EQ(p->injury, 0);
    EXPECT_EQ(p->crush_count, 0);
    EXPECT_EQ(p->crush_sounded, 0);
    EXPECT_EQ(p->grips[3], 0);
    EXPECT_EQ(p->locks[BODY_R_HAND], nullptr);
    EXPECT_EQ(p->realtime_mussle_frame, -1);
}

TEST_F(DamageTest, LocksAndDisabling)
{
    player_t *p = P(0);
    for (int b : {0, 11, 19, 20})
        p->locks[b] = dJointCreateBall(get_world(), 0);
    // Kept to show that slot 20 still holds the very same joint after the other locks are removed.
    dJointID last = p->locks[20];
    remove_player_locks(0);
    EXPECT_EQ(p->locks[0], nullptr);
    EXPECT_EQ(p->locks[11], nullptr);
    EXPECT_EQ(p->locks[19], nullptr);
    EXPECT_EQ(p->locks[20], last) << "slot 20 is not a grip slot";

    disable_player(1);
    EXPECT_EQ(P(1)->disabled, 1);
    // The flag alone would not stop the simulation, so the ODE bodies and geoms must be switched
    // off as well. Part 5 and joint 5 stand for the rest.
    EXPECT_FALSE(dBodyIsEnabled(P(1)->body_ids[5]));
    EXPECT_FALSE(dGeomIsEnabled(P(1)->joint_geoms[5]));

    set_replay_version(11);
    EXPECT_EQ(gamestate.replay_version, 11);
}

// ---- Winner

struct WinnerCase {
    const char *what;
    int players;
    float scores[4];
    int drawwinner;
    int end_type;
    // Not a ranking: slot i holds i if fighter i won and -1 otherwise, so {-1, 1} means that
    // fighter 1 won. The losers work the same way.
    int winners[4]; // entries of the world state
    int losers[4];
};

TEST_F(DamageTest, MatchEndDecidesByPoints)
{
    // Scores lose their fraction before they are compared: 10.7 and 10.2 are both 10 and draw,
    // while 11.2 beats 10.7. On a tie drawwinner names the winner counted from 1, so 2 means
    // fighter 1, and no loser is entered. With three or more fighters only a winner is entered as
    // well. Scores of 1e30 do not fit an int, and a plain cast of them would be undefined, yet
    // they must still compare correctly.
    const WinnerCase cases[] = {
        {"truncated scores equal", 2, {10.7f, 10.2f}, 0, END_DRAW, {-1, -1}, {-1, -1}},
        {"player 1 higher", 2, {10.7f, 11.2f}, 0, END_WIN, {-1, 1}, {0, -1}},
        {"player 0 higher", 2, {30, 11.2f}, 0, END_WIN, {0, -1}, {-1, 1}},
        {"equal, drawwinner 2", 2, {5, 5}, 2, END_WIN, {-1, 1}, {-1, -1}},
        {"equal, drawwinner 1", 2, {5, 5}, 1, END_WIN, {0, -1}, {-1, -1}},
        {"three, two on top", 3, {50, 50, 20}, 0, END_DRAW, {-1, -1, -1}, {-1, -1, -1}},
        {"three, one on top", 3, {50, 40, 20}, 0, END_WIN, {0, -1, -1}, {-1, -1, -1}},
        {"four, top truncated equal",
         4,
         {20, 60.5f, 60.2f, 1},
         0,
         END_DRAW,
         {-1, -1, -1, -1},
         {-1, -1, -1, -1}},
        {"four, last on top", 4, {1, 2, 3, 9}, 0, END_WIN, {-1, -1, -1, 3}, {-1, -1, -1, -1}},
        // Scores from a peer's FRAME lines can pass the int range.
        {"past the int range", 2, {1e30f, -1e30f}, 0, END_WIN, {0, -1}, {-1, 1}},
        {"three, one past the range on top",
         3,
         {1e30f, 40, -1e30f},
         0,
         END_WIN,
         {0, -1, -1},
         {-1, -1, -1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The figures are rebuilt only when the count changes, but the match restarts for every
        // row because game_over stays set from the last one.
        if (ws->num_players != c.players)
            rebuild(c.players);
        start_match();
        game_rules.drawwinner = c.drawwinner;
        for (int i = 0; i < c.players; i++)
            P(i)->score = c.scores[i];
        // Checks both sides of the limit: one frame early nothing is decided and turn_frame keeps
        // its 5, and at matchframes the match ends.
        ws->match_frame = game_rules.matchframes - 1;
        EXPECT_EQ(check_winner(), 0);
        EXPECT_EQ(ws->turn_frame, 5);
        ws->match_frame = game_rules.matchframes;
        EXPECT_EQ(check_winner(), 1);
        EXPECT_EQ(ws->game_over, 1);
        EXPECT_EQ(ws->turn_frame, 0);
        EXPECT_EQ(ws->end_type, c.end_type);
        EXPECT_EQ(ws->end_frame, ws->match_frame);
        for (int i = 0; i < c.players; i++) {
            EXPECT_EQ(ws->winners[i], c.winners[i]) << i;
            EXPECT_EQ(ws->losers[i], c.losers[i]) << i;
        }
    }
}

TEST_F(DamageTest, WinPointEndsTheMatchAtOnce)
{
    game_rules.winpoint = 100;
    P(0)->score = 101;
    P(1)->score = 101;
    P(1)->injury = 150;
    EXPECT_EQ(check_winner(), 1);
    EXPECT_EQ(ws->end_type, END_DRAW) << "both over the win point is a draw";

    start_match();
    // No score is set here. An injury of 150 above the win point of 100 is enough to make the
    // opponent the winner. The frame counter is at 0, so the time limit plays no part.
    P(1)->injury = 150;
    EXPECT_EQ(check_winner(), 1);
    EXPECT_EQ(ws->end_type, END_WIN);
    EXPECT_EQ(ws->winners[0], 0);
    EXPECT_EQ(ws->losers[1], 1);

    start_match();
    P(0)->injury = 150;
    EXPECT_EQ(check_winner(), 1);
    EXPECT_EQ(ws->winners[1], 1);
    EXPECT_EQ(ws->losers[0], 0);
}

TEST_F(DamageTest, DisqualifiedFightersLose)
{
    game_rules.flags = RULE_FLAG_DQ;
    // Selects the fighter who is about to lose, to show that the end of the match clears the
    // selection.
    gamestate.selected_player = 1;
    P(1)->dq = 1;
    // The contact point and the motor force are set so that their effects can be seen: the point
    // must be copied to the ground impact, and the force must drop to 0 as the loser goes limp.
    ws->impact_point[1][0] = 4;
    dJointSetHingeParam(P(1)->hinges[3], dParamFMax, 5);
    EXPECT_EQ(check_winner(), 1);
    EXPECT_EQ(ws->end_type, END_DQ);
    EXPECT_EQ(ws->winners[0], 0);
    EXPECT_EQ(ws->losers[1], 1);
    EXPECT_EQ(gamestate.selected_player, -1);
    EXPECT_EQ(get_ground_impact(1)->pos[0], 4);
    EXPECT_EQ(dJointGetHingeParam(P(1)->hinges[3], dParamFMax), 0);

    start_match();
    // If both are disqualified, both are entered as losers with no winner, and the end type stays
    // END_DQ instead of becoming a draw.
    P(0)->dq = 1;
    P(1)->dq = 1;
    EXPECT_EQ(check_winner(), 1);
    EXPECT_EQ(ws->end_type, END_DQ);
    EXPECT_EQ(ws->winners[0], -1);
    EXPECT_EQ(ws->winners[1], -1);
    EXPECT_EQ(ws->losers[0], 0);
    EXPECT_EQ(ws->losers[1], 1);

    // Without the rule (and no dojo) a dq mark decides nothing.
    start_match();
    game_rules.flags = 0;
    game_rules.dojosize = 0;
    P(1)->dq = 1;
    EXPECT_EQ(check_winner(), 0);
}

TEST_F(DamageTest, ADisqualifiedTeamMateTakesTheTeamOut)
{
    rebuild(4);
    game_rules.flags = RULE_FLAG_DQ;
    // Has to follow rebuild(), whose start_match sets num_teams back to 0.
    ws->num_teams = 2;
    const int teams[4] = {0, 1, 0, 1};
    for (int i = 0; i < 4; i++)
        P(i)->team = teams[i];
    EXPECT_EQ(check_winner(), 0);
    P(0)->dq = 1;
    EXPECT_EQ(check_winner(), 1);
    EXPECT_EQ(ws->end_type, END_DQ);
    // The team mate, who touched nothing, gets the mark 3, which tells him apart from the fighter
    // marked 1. Fighters 0 and 2 lose together and 1 and 3 win.
    EXPECT_EQ(P(2)->dq, 3);
    const int winners[4] = {-1, 1, -1, 3};
    const int losers[4] = {0, -1, 2, -1};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(ws->winners[i], winners[i]) << i;
        EXPECT_EQ(ws->losers[i], losers[i]) << i;
    }
}

TEST_F(DamageTest, TriggerActionsDecide)
{
    // Action 1 lets fighter 0 win, 2 lets fighter 1 win and 3 is a draw. An action such as 7
    // leaves the match running.
    struct {
        int action;
        int over, end_type, winner, loser;
    } cases[] = {
        {1, 1, END_TRIGGER, 0, 1},
        {2, 1, END_TRIGGER, 1, 0},
        {3, 1, END_DRAW, -1, -1},
        {7, 0, 0, -1, -1},
    };
    for (const auto &c : cases) {
        start_match();
        // Set after start_match, which clears pending trigger actions.
        trigger_action = c.action;
        EXPECT_EQ(check_winner(), c.over) << c.action;
        EXPECT_EQ(ws->game_over, c.over);
        if (!c.over)
            continue;
        EXPECT_EQ(ws->end_type, c.end_type);
        if (c.winner >= 0) {
            EXPECT_EQ(ws->winners[c.winner], c.winner);
            EXPECT_EQ(ws->losers[c.loser], c.loser);
        }
    }
}

TEST_F(DamageTest, TriggersFireWhenTheirMasksMeet)
{
    // References into the live tables, so the changes below take effect at once. Each side's id is
    // in the other's mask: 1 in the arm's mask of 1, and 2 in the hand's mask of 2.
    trigger_t &hand = kv_world.body_tables[0][BODY_R_HAND].trigger;
    trigger_t &arm = kv_world.body_tables[1][6].trigger;
    hand.trig_id = 1;
    hand.trig_mask = 2;
    hand.trig_action = 1;
    hand.trig_score = 5;
    hand.trig_score_once = 1;
    hand.trig_color_set = 1;
    arm.trig_id = 2;
    arm.trig_mask = 1;
    // Fetches the entities from the geoms' user data, which ties each one to its fighter and part.
    ent *e1 = (ent *)dGeomGetData(P(0)->body_geoms[BODY_R_HAND]);
    ent *e2 = (ent *)dGeomGetData(P(1)->body_geoms[6]);

    check_mod_trigger(e1, e2);
    EXPECT_EQ(trigger_action, 1);
    // The trigger's points are charged as injury to the fighter who owns the hand.
    EXPECT_EQ(P(0)->injury, 5);
    EXPECT_EQ(hand.color_active, 1);
    EXPECT_EQ(hand.sound_played, 1);
    check_mod_trigger(e1, e2);
    EXPECT_EQ(P(0)->injury, 5) << "once-only points";

    clear_trigger_actions();
    // The arm's mask of 4 no longer holds the hand's id of 1. The hand's mask still matches, which
    // shows that one direction is not enough.
    arm.trig_mask = 4;
    check_mod_trigger(e1, e2);
    EXPECT_EQ(trigger_action, 0);
}

TEST_F(DamageTest, TheServerDecidesOnline)
{
    gamestate.game_type = 1;
    game_rules.flags = RULE_FLAG_DQ;
    ws->match_frame = 200;
    net_gameinfo.lost_value[1] = 1;
    // The loss applies once the local match reaches the frame given by the server. It marks the
    // fighter and stores the contact point, but does not end the match.
    net_gameinfo.lost_frame[1] = 200;
    net_gameinfo.lost_pos[1][0] = 2.5f;
    EXPECT_EQ(check_net_winner(), 0);
    EXPECT_EQ(P(1)->dq, 1);
    EXPECT_EQ(ws->losers[1], 1);
    EXPECT_EQ(ws->impact_point[1][0], 2.5);

    net_gameinfo.game_over = 1;
    // The result is for frame 201 while the match stands at 200, so the first call must hold it
    // back and the second, one frame later, applies it.
    net_gameinfo.game_over_frame = 201;
    EXPECT_EQ(check_net_winner(), 0);
    ws->match_frame = 201;
    const int w[4] = {0, -1, -1, -1};
    const int l[4] = {1, -1, -1, -1};
    memcpy(net_gameinfo.winners, w, sizeof(w));
    memcpy(net_gameinfo.losers, l, sizeof(l));
    net_gameinfo.result_type = END_DQ;
    net_gameinfo.final_value = 2;
    // At the end the server's points replace the local ones for both score and injury.
    net_gameinfo.score[0] = 77;
    net_gameinfo.injury[1] = 88;
    EXPECT_EQ(check_net_winner(), 1);
    EXPECT_EQ(ws->game_over, 1);
    EXPECT_EQ(ws->end_type, END_DQ);
    EXPECT_EQ(ws->net_end_type, 2);
    EXPECT_EQ(ws->winners[0], 0);
    EXPECT_EQ(ws->losers[1], 1);
    EXPECT_EQ(P(0)->score, 77);
    EXPECT_EQ(P(1)->injury, 88);
}

} // namespace

namespace
{

// Whole turns of a local match from a new game: the fighters stand one
// unit apart, facing each other.
class Match : public ::testing::Test
{
  protected:
    // Resets the globals that would change how a match runs, then prepares a private set of rules.
    // Tests edit those rules before start(), which passes them to new_game.
    void SetUp() override
    {
        saved_history = get_num_history();
        set_num_history(512);
        init_world();
        gamestate.replay_mode = 0;
        gamestate.replay_version = 13;
        gamestate.game_type = 0;
        gamestate.own_player = -1;
        gamestate.freeze_state = 0;
        kvtest::fresh_local_rules(&rules);
        rules.numplayers = 2;
        selected_ghost_mode = 1;
    }
    void TearDown() override
    {
        // The world goes first, then the settings and global arrays that a played match would
        // leave behind for other tests.
        destroy_ode_world();
        set_num_history(saved_history);
        ws->num_players = 2;
        ws->num_teams = 0;
        memset(preset_gamerules, 0, sizeof preset_gamerules);
        memset(ground_impacts, 0, sizeof ground_impacts);
    }
    // Overwrites rules.numplayers on every call, so a test has to pass its player count here
    // rather than set it in the rules.
    void start(int players = 2)
    {
        rules.numplayers = players;
        new_game(0, 0, &rules, 0);
    }
    // Commits a turn with player 0's opener line and runs it through the
    // per-frame step until the next freeze or the end of the match.
    static void turn(const char *opener)
    {
        // Only fighter 0 receives the line. With a null opener the turn runs without new moves for
        // him.
        if (opener)
            mussle_run_opener(0, opener);
        kvtest::run_turn();
    }
    static void turns(const char *opener, int n)
    {
        // Ends early once the match is over, so n is an upper limit and not the exact number of
        // turns played.
        for (int i = 0; i < n && !ws->game_over; i++)
            turn(opener);
    }
    static int count_status(int player, int status)
    {
        int n = 0;
        for (int j = 0; j < NUM_JOINTS; j++)
            n += get_player(player)->joint_info[j].status == status;
        return n;
    }

    // Has to be declared before cd, whose initialiser uses its path. Members are built in this
    // order and destroyed in reverse, so the directory object outlives cd.
    kvtest::TempDir tmp;
    kvtest::ChangeDir cd{tmp.path()};
    game_rules_t rules;
    int saved_history = 0;
};

// Both pecs swing the arms forward into the other fighter.
const char *PUNCH = "hhhhbhhbhhhhhhhhhhhh";
// Every joint contracts: the fighter folds and falls.
const char *FOLD = "ffffffffffffffffffff";

TEST_F(Match, APunchScores)
{
    start();
    turns(PUNCH, 2);
    // The exact points depend on the simulation, so only the sign is checked here, and below that
    // the injury of one fighter matches the score of the other.
    EXPECT_GT(get_player(0)->score, 0);
    EXPECT_FLOAT_EQ(get_player(1)->injury, get_player(0)->score)
        << "the hands that hit count nothing for the one who hits";
    EXPECT_EQ(get_player(0)->injury, 0);
}

TEST_F(Match, DamageRuleTwoScoresNoHits)
{
    // These are the same two turns that score in the test above, so the zero points come from the
    // damage rule.
    rules.damage = 2;
    start();
    turns(PUNCH, 2);
    EXPECT_EQ(get_player(0)->score, 0);
    EXPECT_EQ(get_player(1)->injury, 0);
}

TEST_F(Match, HardHitsBreakJointsByTheThresholds)
{
    // The same three turns of punches run against different thresholds, so only the rules decide.
    // At 100 percent nothing tears off and at 5 something does; a fracture threshold of 50 holds
    // and one of 5 does not.
    struct {
        int flags, dismember, fracture;
        bool dismembered, fractured;
    } cases[] = {
        {RULE_FLAG_DISMEMBER, 100, 0, false, false},
        {RULE_FLAG_DISMEMBER, 5, 0, true, false},
        {RULE_FLAG_FRACTURE, 100, 5, false, true},
        {RULE_FLAG_FRACTURE, 100, 50, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.flags << " " << c.dismember << " " << c.fracture);
        rules.flags = c.flags;
        rules.dismemberthreshold = c.dismember;
        rules.fracturethreshold = c.fracture;
        start();
        turns(PUNCH, 3);
        // Counts both figures, since the joints of the one who hits may break too.
        int dm = count_status(0, 1) + count_status(1, 1);
        int fr = count_status(0, 2) + count_status(1, 2);
        EXPECT_EQ(dm > 0, c.dismembered);
        EXPECT_EQ(fr > 0, c.fractured);
        // Each broken joint must be counted once, whichever figure it belongs to.
        EXPECT_EQ(get_player(0)->crush_count + get_player(1)->crush_count, dm + fr);
    }
}

TEST_F(Match, FallingOverDisqualifies)
{
    rules.flags = RULE_FLAG_DQ;
    start();
    // Forty turns are only the upper limit; the loop stops as soon as the fall ends the match.
    turns(PUNCH, 40);
    ASSERT_EQ(ws->game_over, 1) << "the punched fighter falls";
    EXPECT_EQ(ws->end_type, END_DQ);
    EXPECT_EQ(get_player(1)->dq, 1);
    EXPECT_EQ(ws->winners[0], 0);
    EXPECT_EQ(ws->losers[1], 1);
    // The ground impact must carry the frame in which the match ended.
    EXPECT_EQ(get_ground_impact(1)->frame, ws->end_frame);

    // The same fall without the rule goes on.
    rules.flags = 0;
    start();
    turns(PUNCH, 20);
    EXPECT_EQ(ws->game_over, 0);
}

TEST_F(Match, StandingOutsideTheDojoDisqualifiesAtOnce)
{
    // A square dojo one unit wide: both fighters' feet stand outside.
    rules.flags = 0;
    rules.dojosize = 100;
    rules.dqflag = 1;
    start();
    turn(nullptr);
    ASSERT_EQ(ws->game_over, 1);
    // The end has to come in the first frames, not after a touch timeout or at the end of the
    // turn. As both stand outside, both lose and nobody wins.
    EXPECT_LE(ws->end_frame, 2);
    EXPECT_EQ(ws->end_type, END_DQ);
    EXPECT_EQ(ws->winners[0], -1);
    EXPECT_EQ(ws->winners[1], -1);

    // Twice as wide they stand inside.
    rules.dojosize = 200;
    start();
    turns(nullptr, 3);
    EXPECT_EQ(ws->game_over, 0);
}

TEST_F(Match, AFallenTeamMateTakesTheTeamOut)
{
    rules.flags = RULE_FLAG_DQ;
    rules.teams = 2;
    const int teams[4] = {0, 1, 0, 1};
    memcpy(rules.team, teams, sizeof teams);
    start(4);
    ASSERT_EQ(ws->num_teams, 2);
    // Only fighter 0 gets the folding line, so he alone causes the loss that takes out fighter 2
    // as well.
    turns(FOLD, 30);
    ASSERT_EQ(ws->game_over, 1);
    EXPECT_EQ(ws->end_type, END_DQ);
    EXPECT_EQ(get_player(0)->dq, 1);
    EXPECT_EQ(get_player(2)->dq, 3);
    const int winners[4] = {-1, 1, -1, 3};
    const int losers[4] = {0, -1, 2, -1};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(ws->winners[i], winners[i]) << i;
        EXPECT_EQ(ws->losers[i], losers[i]) << i;
    }
}

TEST_F(Match, TheMatchFramesRunOut)
{
    // Punching puts fighter 0 ahead on points. Without moves the scores are equal, which is a draw
    // unless drawwinner names a winner: 2 means fighter 1.
    struct {
        const char *opener;
        int drawwinner;
        int end_type, winner0, winner1;
    } cases[] = {
        {PUNCH, 0, END_WIN, 0, -1},
        {nullptr, 0, END_DRAW, -1, -1},
        {nullptr, 2, END_WIN, -1, 1},
    };
    for (const auto &c : cases) {
        rules.matchframes = 30;
        rules.drawwinner = c.drawwinner;
        start();
        turns(c.opener, 10);
        ASSERT_EQ(ws->game_over, 1);
        // The match must stop at exactly 30 frames, wherever that falls within a turn.
        EXPECT_EQ(ws->end_frame, 30);
        EXPECT_EQ(ws->end_type, c.end_type);
        EXPECT_EQ(ws->winners[0], c.winner0);
        EXPECT_EQ(ws->winners[1], c.winner1);
    }
}

TEST_F(Match, GripsHoldUntilPulledTooHard)
{
    // A tearthreshold of 0 sets no limit, 50 withstands this pull and 1 gives way. In the last row
    // 1 holds as well, because with grabmode 0 the grip is a hinge that the pull does not tear.
    struct {
        int grabmode, tear;
        bool holds;
    } cases[] = {{1, 0, true}, {1, 50, true}, {1, 1, false}, {0, 1, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.grabmode << " " << c.tear);
        rules.grabmode = c.grabmode;
        rules.tearthreshold = c.tear;
        start();
        // The line has one letter for each of the 20 joints, then one sign for each hand.
        turn("hhhhbhhbhhhhhhhhhhhh++"); // both hands grip
        turn(PUNCH);
        turns("hhhhfhhfhhhhhhhhhhhh", 2); // and pull back
        player_t *p = get_player(0);
        for (int hand : {BODY_R_HAND, BODY_L_HAND}) {
            // The grips array keeps the left hand in slot 2 and the right hand in slot 3, while
            // locks is indexed by the body part.
            int applied = p->grips[hand == BODY_L_HAND ? 2 : 3];
            if (c.holds) {
                // Stops the test if there is no lock, because its type is read just below.
                ASSERT_NE(p->locks[hand], nullptr) << hand;
                EXPECT_EQ(p->lock_partner[hand], -1);
                EXPECT_EQ(dJointGetType(p->locks[hand]),
                          c.grabmode == 1 ? dJointTypeBall : dJointTypeHinge);
                EXPECT_EQ(applied, GRIP_GRIP);
            } else {
                EXPECT_EQ(p->locks[hand], nullptr) << hand;
                // A torn grip must also fall back to release, not merely lose its lock joint.
                EXPECT_EQ(applied, GRIP_RELEASE);
            }
        }
    }
}

} // namespace
