#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "beatdown.h"
#include "collide.h"
#include "environment.h"
#include "kv_game.h"
#include "match_fixture.h"
#include "rules.h"
#include "struct.h"
#include "world.h"

namespace
{

// The built-in world with two fighters, the rules at their defaults. The
// tests place single parts and hand pairs of geoms to the callback.
class CollideTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        saved_history = get_num_history();
        set_num_history(8);
        gamestate.replay_version = 13;
        gamestate.game_type = 0;
        memset(&game_rules, 0, sizeof(game_rules));
        init_game_rules(0, &game_rules);
        // The world build copies the built-in tables afresh, so the flags
        // a test changes in them do not outlive it.
        init_world();
        ws->ghost_mode = 0;
        ws->game_paused = 0;
        ws->num_teams = 0;
        num_damages = 0;
    }
    void TearDown() override
    {
        destroy_ode_world();
        set_num_history(saved_history);
        ws->num_players = 2;
        num_damages = 0;
    }

    // Flags of the hands in the body table that every player row shares.
    static int *hand_flags() { return &kv_world.body_tables[0][BODY_R_HAND].flag; }

    static dBodyID body(int player, int part) { return get_player(player)->body_ids[part]; }
    static dGeomID geom(int player, int part) { return get_player(player)->body_geoms[part]; }

    static void place(int player, int part, double x, double y, double z)
    {
        dBodySetPosition(body(player, part), x, y, z);
        dBodySetLinearVel(body(player, part), 0, 0, 0);
    }

    // A static (or movable) box in object slot 0, built into the world.
    static GeomObj *add_object(int flag, double x, double y, double z)
    {
        envObj_data_t *d = &kv_world.env_objects[0];
        memset(d, 0, sizeof(*d));
        d->defined = 1;
        d->flag = flag;
        d->shape = SHAPE_BOX;
        d->pos[0] = x;
        d->pos[1] = y;
        d->pos[2] = z;
        d->sides[0] = d->sides[1] = d->sides[2] = 0.5;
        d->mass = 1;
        d->hardness = 2.5;
        create_environment();
        reset_environment();
        return getEnvObj(0);
    }

    static void touch(dGeomID a, dGeomID b) { nearCallback(nullptr, a, b); }

    int saved_history = 0;
};

TEST_F(CollideTest, DojoEdges)
{
    struct {
        int type, size;
        double x, y;
        int outside;
    } cases[] = {
        {0, 100, 1.4, -0.1, 0},  {0, 100, 1.6, -0.1, 1}, {0, 100, 1.0, 0.45, 1},
        {0, 100, 1.0, -0.55, 0}, {1, 100, 1.7, 0.6, 0},  {1, 100, 1.8, 0.6, 1},
        {2, 100, 50, 50, 0},
    };
    for (const auto &c : cases) {
        game_rules.dojotype = c.type;
        game_rules.dojosize = c.size;
        const double pos[3] = {c.x, c.y, 0};
        EXPECT_EQ(point_outside_dojo(pos), c.outside) << c.type << " " << c.x << " " << c.y;
    }
}

TEST_F(CollideTest, DamageRecordsFollowTheRules)
{
    struct Case {
        const char *what;
        int damage, flags, dojosize;
        int player2; // -1: the ground
        int part1;   // player 0's part on the other side or the ground
        double x;    // where the pair touches
        bool recorded;
    } cases[] = {
        {"own hands, damage 0", 0, 0, 0, 0, BODY_R_HAND, 1, false},
        {"own hands, damage 1", 1, 0, 0, 0, BODY_R_HAND, 1, true},
        {"two fighters, damage 0", 0, 0, 0, 1, BODY_R_HAND, 1, true},
        {"two fighters, damage 2", 2, 0, 0, 1, BODY_R_HAND, 1, false},
        {"foot in the dojo, dq on", 0, RULE_FLAG_DQ, 100, -1, 19, 1, false},
        {"foot outside the dojo", 0, RULE_FLAG_DQ, 100, -1, 19, 3, true},
        {"foot, dq off", 0, 0, 0, -1, 19, 1, true},
        {"head in the dojo, dq on", 0, RULE_FLAG_DQ, 100, -1, 0, 1, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        game_rules.damage = c.damage;
        game_rules.flags = c.flags;
        game_rules.dojosize = c.dojosize;
        num_damages = 0;
        dGeomID other;
        if (c.player2 < 0) {
            place(0, c.part1, c.x, -0.1, 0.02);
            other = kvtest::ground_geom();
        } else {
            place(0, c.part1, c.x, 1, 1);
            int part2 = c.player2 == 0 ? BODY_L_HAND : BODY_R_HAND;
            place(c.player2, part2, c.x, 1, 1.1);
            other = geom(c.player2, part2);
        }
        touch(geom(0, c.part1), other);
        EXPECT_EQ(num_damages > 0, c.recorded);
        dJointGroupEmpty(get_contactgroup());
    }
}

TEST_F(CollideTest, RecordHoldsBothSides)
{
    place(0, BODY_R_HAND, 1, 1, 1);
    place(1, 6, 1, 1, 1.1);
    dBodySetLinearVel(body(0, BODY_R_HAND), 10, 0, 0);
    dBodySetLinearVel(body(1, 6), 0, 2, 0);
    touch(geom(0, BODY_R_HAND), geom(1, 6));
    ASSERT_GT(num_damages, 0);
    const damage_t &d = damages[0];
    EXPECT_EQ(d.player[0], 0);
    EXPECT_EQ(d.player[1], 1);
    EXPECT_EQ(d.damage_index[0], BODY_R_HAND);
    EXPECT_EQ(d.damage_index[1], 6);
    EXPECT_EQ(d.cross[2], 20);
    EXPECT_NEAR(d.impact, sqrt(104.0), 1e-12);
    EXPECT_EQ(d.kind, 0);

    // The ground: its kind and damage factor; no velocities to cross.
    num_damages = 0;
    place(0, 19, 1, -0.1, 0.02);
    dBodySetLinearVel(body(0, 19), 0, 0, -3);
    touch(kvtest::ground_geom(), geom(0, 19));
    ASSERT_GT(num_damages, 0);
    EXPECT_EQ(damages[0].player[0], -1);
    EXPECT_EQ(damages[0].damage_index[0], -1);
    EXPECT_EQ(damages[0].player[1], 0);
    EXPECT_EQ(damages[0].kind, ENT_GROUND);
    EXPECT_EQ(damages[0].extra, kv_world.ground_hardness);
    EXPECT_EQ(damages[0].impact, 0);
    EXPECT_GT(get_player(0)->ground_impact, 0);
}

TEST_F(CollideTest, NoRecordsInTheGhostAndAtMostSixteen)
{
    place(0, BODY_R_HAND, 1, 1, 1);
    place(1, BODY_R_HAND, 1, 1, 1.1);
    ws->ghost_mode = 1;
    touch(geom(0, BODY_R_HAND), geom(1, BODY_R_HAND));
    EXPECT_EQ(num_damages, 0);
    ws->ghost_mode = 0;
    for (int i = 0; i < 10; i++)
        touch(geom(0, BODY_R_HAND), geom(1, BODY_R_HAND));
    EXPECT_EQ(num_damages, MAX_DAMAGES);
}

TEST_F(CollideTest, SharpPartsDismemberOnTouch)
{
    game_rules.flags = RULE_FLAG_DISMEMBER;
    hand_flags()[0] = 4; // right hand: sharp
    place(0, BODY_R_HAND, 1, 1, 1);
    place(1, 6, 1, 1, 1.1);
    touch(geom(0, BODY_R_HAND), geom(1, 6));
    EXPECT_EQ(get_player(1)->joint_info[5].hit, 1) << "the joint that moves the biceps";
    EXPECT_EQ(get_player(0)->joint_info[10].hit, 0);

    // Mirrored: the sharp part is on the second side.
    get_player(1)->joint_info[5].hit = 0;
    touch(geom(1, 6), geom(0, BODY_R_HAND));
    EXPECT_EQ(get_player(1)->joint_info[5].hit, 1);

    // A victim marked 2 is protected; without the rule nothing happens.
    get_player(1)->joint_info[5].hit = 0;
    kv_world.body_tables[1][6].flag = 2;
    touch(geom(0, BODY_R_HAND), geom(1, 6));
    EXPECT_EQ(get_player(1)->joint_info[5].hit, 0);
    kv_world.body_tables[1][6].flag = 0;
    game_rules.flags = 0;
    touch(geom(0, BODY_R_HAND), geom(1, 6));
    EXPECT_EQ(get_player(1)->joint_info[5].hit, 0);
}

TEST_F(CollideTest, GrippingHandHoldsAnotherFigure)
{
    player_t *p = get_player(0);
    p->grips[3] = GRIP_GRIP; // right hand
    place(0, BODY_R_HAND, 1, 1, 1);
    place(1, 1, 1, 1, 1.1);
    touch(geom(0, BODY_R_HAND), geom(1, 1));
    ASSERT_NE(p->locks[BODY_R_HAND], nullptr);
    EXPECT_EQ(p->lock_partner[BODY_R_HAND], -1);
    EXPECT_EQ(dJointGetType(p->locks[BODY_R_HAND]), dJointTypeHinge);
    EXPECT_TRUE(dAreConnectedExcluding(body(0, BODY_R_HAND), body(1, 1), dJointTypeContact));
    EXPECT_GT(num_damages, 0) << "a grip on a figure still counts as a hit";
    dVector3 anchor;
    dJointGetHingeAnchor(p->locks[BODY_R_HAND], anchor);
    EXPECT_NEAR(anchor[2], 1.05, 1e-9);

    // Held parts no longer collide.
    int before = num_damages;
    touch(geom(0, BODY_R_HAND), geom(1, 1));
    EXPECT_EQ(num_damages, before);

    // The other hand, not gripping, takes no hold.
    place(0, BODY_L_HAND, 3, 1, 1);
    place(1, 6, 3, 1, 1.1);
    touch(geom(0, BODY_L_HAND), geom(1, 6));
    EXPECT_EQ(p->locks[BODY_L_HAND], nullptr);
}

TEST_F(CollideTest, GripOnAStaticObjectAbsorbsTheContact)
{
    GeomObj *obj = add_object(ENV_FLAG_STATIC, 4, 4, 1);
    ASSERT_NE(obj, nullptr);
    player_t *p = get_player(0);
    p->grips[2] = GRIP_GRIP; // left hand
    place(0, BODY_L_HAND, 4, 4, 1.3);
    touch(geom(0, BODY_L_HAND), obj->geom);
    ASSERT_NE(p->locks[BODY_L_HAND], nullptr);
    EXPECT_EQ(p->lock_partner[BODY_L_HAND], 0);
    EXPECT_EQ(num_damages, 0);
    // Held to the world; the hand and the object it holds do not collide.
    EXPECT_EQ(dJointGetBody(p->locks[BODY_L_HAND], 1), nullptr);
    touch(geom(0, BODY_L_HAND), obj->geom);
    EXPECT_EQ(num_damages, 0);
    EXPECT_EQ(grip_player(0, -1, BODY_L_HAND, 0, dGeomGetPosition(obj->geom)), 1);
    EXPECT_EQ(grip_player(0, 1, BODY_L_HAND, 3, dGeomGetPosition(obj->geom)), 0);
}

TEST_F(CollideTest, ObjectsMarkedSoCannotBeGripped)
{
    GeomObj *obj = add_object(0x10, 4, 4, 1);
    player_t *p = get_player(0);
    p->grips[2] = GRIP_GRIP;
    place(0, BODY_L_HAND, 4, 4, 1.3);
    touch(geom(0, BODY_L_HAND), obj->geom);
    EXPECT_EQ(p->locks[BODY_L_HAND], nullptr);
    EXPECT_GT(num_damages, 0) << "a figure against an object is recorded";
    EXPECT_EQ(damages[0].kind, ENT_ENVOBJ);
    EXPECT_EQ(damages[0].extra, 2.5);
}

TEST_F(CollideTest, HingeGripOnAMovableObjectTurnsWithTheHand)
{
    GeomObj *obj = add_object(0, 4, 4, 1);
    player_t *p = get_player(0);
    p->grips[3] = GRIP_GRIP;
    dMatrix3 R;
    dRFromAxisAndAngle(R, 0, 0, 1, 0.5);
    dBodySetRotation(body(0, BODY_R_HAND), R);
    place(0, BODY_R_HAND, 4, 4, 1.3);
    touch(geom(0, BODY_R_HAND), obj->geom);
    dJointID j = p->locks[BODY_R_HAND];
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(dJointGetBody(j, 1), obj->body);
    dVector3 axis;
    dJointGetHingeAxis(j, axis);
    const dReal *hr = dBodyGetRotation(body(0, BODY_R_HAND));
    for (int k = 0; k < 3; k++)
        EXPECT_NEAR(axis[k], hr[k], 1e-9);
    EXPECT_EQ(dJointGetHingeParam(j, dParamFMax), 100);
}

TEST_F(CollideTest, BallGripsTearWhenPulledAcross)
{
    game_rules.grabmode = 1;
    game_rules.tearthreshold = 10;
    player_t *p = get_player(0);
    p->grips[1] = GRIP_GRIP;
    p->grips[3] = GRIP_GRIP;
    place(0, BODY_R_HAND, 1, 1, 1);
    place(1, 1, 1, 1, 1.1);
    touch(geom(0, BODY_R_HAND), geom(1, 1));
    dJointID j = p->locks[BODY_R_HAND];
    ASSERT_NE(j, nullptr);
    ASSERT_EQ(dJointGetType(j), dJointTypeBall);
    dJointFeedback *fb = dJointGetFeedback(j);
    ASSERT_NE(fb, nullptr);

    // Along the line between the two bodies (angle 0) a grip never tears.
    fb->f1[0] = 0;
    fb->f1[1] = 0;
    fb->f1[2] = -1000;
    tear_locks(0, BODY_R_HAND);
    ASSERT_EQ(p->locks[BODY_R_HAND], j);

    // Without a threshold, or with hinge grips, nothing tears either.
    fb->f1[0] = 1000;
    fb->f1[2] = 0;
    game_rules.tearthreshold = 0;
    tear_locks(0, BODY_R_HAND);
    game_rules.tearthreshold = 10;
    game_rules.grabmode = 0;
    tear_locks(0, BODY_R_HAND);
    ASSERT_EQ(p->locks[BODY_R_HAND], j);

    game_rules.grabmode = 1;
    tear_locks(0, BODY_R_HAND);
    EXPECT_EQ(p->locks[BODY_R_HAND], nullptr);
    EXPECT_EQ(p->grips[1], GRIP_RELEASE);
    EXPECT_EQ(p->grips[3], GRIP_RELEASE);
    EXPECT_FALSE(dAreConnectedExcluding(body(0, BODY_R_HAND), body(1, 1), dJointTypeContact));
    dVector3 sides;
    dGeomBoxGetLengths(geom(0, BODY_R_HAND), sides);
    EXPECT_FLOAT_EQ(sides[0], 0.22f);
}

} // namespace

// Figures stacked inside each other: the solver's island they make holds no
// more contact joints than its share, which two fighters at the start of a
// match are far from. Two such piles apart are two islands with a share
// each, unless a grip joins them into one.
TEST_F(CollideTest, AnIslandMakesAtMostItsShareOfContacts)
{
    // A match short enough for the fixture's history.
    auto start = [](int players) {
        game_rules_t rules;
        memset(&rules, 0, sizeof rules);
        init_game_rules(0, &rules);
        rules.numplayers = players;
        rules.matchframes = 8;
        new_game(0, 0, &rules, 0);
        // The first turn committed: the figures are switched on.
        hit_button_step(0);
        check_unfreeze();
    };
    auto collide = []() {
        collide_frame(get_space());
        const int made = get_frame_contacts() - get_frame_blood_contacts();
        dJointGroupEmpty(get_contactgroup());
        num_damages = 0;
        return made;
    };
    // Row p takes the places of row 0's parts, moved by dx.
    auto stack_on_first = [](int p, double dx) {
        for (int b = 0; b < NUM_BODIES; b++) {
            const dReal *at = dBodyGetPosition(body(0, b));
            place(p, b, at[0] + dx, at[1], at[2]);
            dBodySetQuaternion(body(p, b), dBodyGetQuaternion(body(0, b)));
        }
    };
    start(2);
    const int standing = collide();
    EXPECT_LT(standing, MAX_ISLAND_CONTACTS);
    EXPECT_LE(get_frame_island_contacts(), standing);
    EXPECT_EQ(get_frame_figure_contacts(), 0);

    start(4);
    for (int p = 1; p < 4; p++)
        stack_on_first(p, 0);
    EXPECT_EQ(collide(), MAX_ISLAND_CONTACTS);
    EXPECT_EQ(get_frame_island_contacts(), MAX_ISLAND_CONTACTS);
    for (int a = 0; a < 4; a++) {
        for (int b = a + 1; b < 4; b++)
            EXPECT_EQ(get_frame_pair_contacts(a, b), get_frame_pair_contacts(b, a));
    }
    EXPECT_GT(get_frame_figure_contacts(), 0);

    // Rows 2 and 3 stacked 10 m from rows 0 and 1.
    stack_on_first(1, 0);
    stack_on_first(2, 10);
    stack_on_first(3, 10);
    EXPECT_EQ(collide(), 2 * MAX_ISLAND_CONTACTS);
    EXPECT_EQ(get_frame_island_contacts(), MAX_ISLAND_CONTACTS);
    EXPECT_EQ(get_frame_pair_contacts(0, 2), 0);

    // Row 0's right hand holds row 2's chest across the gap: one island.
    dJointID grip = dJointCreateBall(get_world(), 0);
    dJointAttach(grip, body(0, BODY_R_HAND), body(2, 1));
    EXPECT_EQ(collide(), MAX_ISLAND_CONTACTS);
    dJointDestroy(grip);
    EXPECT_EQ(collide(), 2 * MAX_ISLAND_CONTACTS);
}
