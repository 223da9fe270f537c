/*
 * Checks the pool of blood drops and the ground impact marks against a real ODE world, which the
 * fixture builds before a test and destroys after it. Drops come from player_bleed2, player_bleed
 * or bleed_joints, which take the slot at blood_index and move that index on. From there damping,
 * contacts and ageing act on the slot until its body is switched off. The tests share global state
 * (options, history length, ws, blood_index), so they set what they depend on and put back what
 * would leak into the next test. Several set blood_index by hand to choose the slot the next spawn
 * takes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "blood.h"
#include "collide.h"
#include "kv_game.h"
#include "kv_math.h"
#include "match_fixture.h"
#include "options.h"
#include "palette.h"
#include "rules.h"
#include "struct.h"
#include "world.h"

namespace
{

// The built-in world with its pool of drops, blood switched on.
class BloodTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The history length and the blood option are process-wide and outlive the world, so they
        // are read before being overwritten and TearDown can put them back.
        saved_history = get_num_history();
        saved_blood = options[OPT_BLOOD].value;
        set_num_history(8);
        gamestate.replay_version = 13;
        init_game_rules(0, &game_rules);
        init_world();
        options[OPT_BLOOD].value = 1;
        // Must follow init_world, since the wipe works on the bodies and geoms of the pool. It
        // also brings blood_index to 0, which lets tests expect their first drop in slot 0.
        wipe_blood();
        set_blood_contacts(0);
    }
    void TearDown() override
    {
        destroy_ode_world();
        set_num_history(saved_history);
        options[OPT_BLOOD].value = saved_blood;
        // The ground impact test raises the player count to 3, and a later test would inherit
        // that.
        ws->num_players = 2;
    }

    // Hold the caller's settings between SetUp and TearDown.
    int saved_history = 0;
    int saved_blood = 0;
};

const double ORIGIN[3] = {0, 0, 1};
const double UP[3] = {0, 0, 1};

TEST_F(BloodTest, PoolIsBuiltDisabledWithFixedSizes)
{
    // A stride of 97 samples slots across the pool instead of checking all of them.
    for (int i = 0; i < MAX_BLOOD; i += 97) {
        const blood_t *b = get_blood(i);
        // ASSERT rather than EXPECT, because the ODE calls below would dereference a null body.
        ASSERT_NE(b->body, nullptr);
        EXPECT_FALSE(dBodyIsEnabled(b->body));
        EXPECT_EQ(dGeomGetBody(b->geom), b->body);
        EXPECT_EQ(dGeomGetCategoryBits(b->geom), (unsigned long)CAT_BLOOD);
        EXPECT_EQ(dGeomGetCollideBits(b->geom), (unsigned long)CAT_GROUND);
        const ent *e = (const ent *)dGeomGetData(b->geom);
        EXPECT_EQ(e->kind, ENT_BLOOD);
        EXPECT_EQ(e->drop, i);
        // The size is a fixed function of the slot number, so it repeats from run to run. The sine
        // keeps it between 0.005 and 0.025; slot 0 gives tan 0 = 0 and so exactly 0.005.
        EXPECT_FLOAT_EQ(b->base_size, fabsf(2.0f * sinf(tanf((float)i))) * 0.01f + 0.005f);
    }
    // One step outside either end of the pool gives null, not a neighbouring slot.
    EXPECT_EQ(get_blood(-1), nullptr);
    EXPECT_EQ(get_blood(MAX_BLOOD), nullptr);
}

TEST_F(BloodTest, SpawnedDropFliesFromItsPlace)
{
    const double dir[3] = {1, 2, 3};
    // The direction is used as given, not normalised: (1, 2, 3) at speed 2 must give the velocity
    // (2, 4, 6).
    player_bleed2(1, 30, ORIGIN, dir, 2.0, 2.0);
    const blood_t *b = get_blood(0);
    EXPECT_EQ(blood_index, 1);
    EXPECT_EQ(b->age, 200);
    EXPECT_EQ(b->owner, 1);
    EXPECT_EQ(b->index, 30);
    EXPECT_TRUE(dBodyIsEnabled(b->body));
    const dReal *p = dBodyGetPosition(b->body);
    // The start point is shifted by the drop's unscaled base size, even though the scale here is
    // 2.
    EXPECT_DOUBLE_EQ(p[0], 0.0 + b->base_size);
    EXPECT_DOUBLE_EQ(p[2], 1.0 + b->base_size);
    const dReal *v = dBodyGetLinearVel(b->body);
    EXPECT_DOUBLE_EQ(v[0], 2);
    EXPECT_DOUBLE_EQ(v[1], 4);
    EXPECT_DOUBLE_EQ(v[2], 6);
}

TEST_F(BloodTest, SizesAreClampedTheirOwnWay)
{
    // Drop 0 has the base size 0.005.
    struct {
        // The size asked for, before limits. An oversized request does not stop at the largest
        // allowed size: 0.06 falls back to 0.03, while 0.05 passes unchanged. A request that is
        // too small, 0.005, is raised to 0.01.
        double wanted;
        float size;
    } cases[] = {{0.06, 0.03f}, {0.005, 0.01f}, {0.02, 0.02f}, {0.05, 0.05f}};
    for (const auto &c : cases) {
        // Returns to slot 0 for each case, so the same base size of 0.005 applies throughout.
        blood_index = 0;
        // The call takes a factor on the base size, so the wanted size is divided by it: 0.06 /
        // 0.005 = 12.
        player_bleed2(0, 1, ORIGIN, UP, 1, c.wanted / get_blood(0)->base_size);
        EXPECT_NEAR(get_blood(0)->size, c.size, 1e-6) << c.wanted;
    }
}

TEST_F(BloodTest, PoolWrapsAroundAndDropsAtRestSkipTheLastSlot)
{
    // An index one past the end wraps to slot 0 before the drop is placed, which leaves 1 as the
    // next index.
    blood_index = MAX_BLOOD;
    player_bleed2(0, 5, ORIGIN, UP, 1, 1);
    EXPECT_EQ(blood_index, 1);
    EXPECT_EQ(get_blood(0)->index, 5);

    // player_bleed wraps one slot earlier than player_bleed2: from 511 it already goes to slot 0.
    // The age of 0 checked below shows that slot 511 was left as the wipe made it.
    blood_index = MAX_BLOOD - 1;
    player_bleed(1, 7, 1, 2, 3, nullptr);
    EXPECT_EQ(blood_index, 1) << "slot 511 is never used by a drop at rest";
    EXPECT_EQ(get_blood(0)->index, 7);
    EXPECT_EQ(get_blood(MAX_BLOOD - 1)->age, 0);
    const dReal *v = dBodyGetLinearVel(get_blood(0)->body);
    EXPECT_EQ(v[0] * v[0] + v[1] * v[1] + v[2] * v[2], 0);

    // Slot 510 is still usable, and the index then rests on 511 until the next spawn.
    blood_index = MAX_BLOOD - 2;
    player_bleed(1, 7, 1, 2, 3, nullptr);
    EXPECT_EQ(blood_index, MAX_BLOOD - 1);
}

TEST_F(BloodTest, NothingSpawnsWithBloodOffButLiveDropsStillStain)
{
    // Spawned while blood is still on, so one live drop exists when the option goes off. The index
    // staying at 1 proves that neither spawn function took a slot afterwards.
    player_bleed2(0, 1, ORIGIN, UP, 1, 1);
    options[OPT_BLOOD].value = 0;
    player_bleed2(0, 1, ORIGIN, UP, 1, 1);
    player_bleed(0, 1, 0, 0, 1, nullptr);
    EXPECT_EQ(blood_index, 1);

    // The live drop lands on the ground.
    blood_t *b = get_blood(0);
    dBodySetPosition(b->body, 3, 3, 0.05);
    dBodySetLinearVel(b->body, 0, 0, -2);
    // Calls the collision callback directly with the drop and the ground, so no simulation step is
    // needed.
    nearCallback(nullptr, b->geom, kvtest::ground_geom());
    // One ground contact costs 20 of the 200 a drop starts with.
    EXPECT_EQ(b->age, 180);
    EXPECT_EQ(get_num_blood_contacts(), 1);
    // The amount grows with size and impact speed. Here the base 0.005 is raised to 0.01, so 0.01
    // * 2 * 100 = 2.
    EXPECT_NEAR(get_blood_contacts(), b->size * 2.0 * 100, 1e-6);
}

TEST_F(BloodTest, StumpsBleedByTheChangeOfTheirSpeed)
{
    // Each case starts from a remembered speed of 0, so the speed is also the change: 5 gives one
    // drop, 15 gives two, and 40 still gives two.
    struct {
        double speed;
        int drops;
    } cases[] = {{15, 2}, {5, 1}, {0, 0}, {40, 2}};
    player_t *p = get_player(0);
    const int joint = 5;
    dBodyID carrier = dGeomGetBody(p->joint_geoms[joint]);
    for (const auto &c : cases) {
        // Puts blood_index back to 0, so that it can be read below as the number of drops spawned.
        wipe_blood();
        p->joint_info[joint].status = 1;
        p->joint_info[joint].bleed_speed = 0;
        p->joint_info[joint].bleed_time = 30;
        dBodySetLinearVel(carrier, c.speed, 0, 0);
        bleed_joints(0);
        EXPECT_EQ(blood_index, c.drops) << c.speed;
        // The speed just seen is stored for the next call to compare with, which is why the second
        // call below finds no change.
        EXPECT_DOUBLE_EQ(p->joint_info[joint].bleed_speed, c.speed);
        EXPECT_EQ(p->joint_info[joint].bleed_time, 29);
        // Constant speed: no change, no drop.
        bleed_joints(0);
        EXPECT_EQ(blood_index, c.drops);
    }
}

// A wipe (new game, rewind) puts every drop back as the pool is built,
// with nothing the last match left in it: not turned, not moving, no
// force, not even the damping a spent drop gathered while off, which would
// otherwise reach its first flight of the next match but not of that
// match's replay.
TEST_F(BloodTest, WipePutsEveryDropBackAsThePoolIsBuilt)
{
    // Copies a drop's whole physical state into 21 numbers: five vectors of 3, a quaternion of 4
    // and two on/off flags. Copying matters because ODE returns pointers into the live body, which
    // would show later changes.
    auto state = [](int k) {
        const blood_t *b = get_blood(k);
        const dReal *v[6] = {dBodyGetPosition(b->body),  dBodyGetQuaternion(b->body),
                             dBodyGetLinearVel(b->body), dBodyGetAngularVel(b->body),
                             dBodyGetForce(b->body),     dBodyGetTorque(b->body)};
        std::vector<double> out;
        for (int i = 0; i < 6; i++)
            out.insert(out.end(), v[i], v[i] + (i == 1 ? 4 : 3));
        out.push_back(dBodyIsEnabled(b->body));
        out.push_back(dGeomIsEnabled(b->geom));
        return out;
    };
    // Taken before anything spawns, so this is the state the pool was built with.
    const std::vector<double> built[2] = {state(0), state(1)};
    // Drop 0 flies turned and spinning; drop 1 is spent and damped on
    // while it is off.
    player_bleed2(0, 1, ORIGIN, UP, 1, 1);
    player_bleed2(0, 1, ORIGIN, UP, 1, 1);
    const dQuaternion turned = {0.5, 0.5, 0.5, 0.5};
    dBodySetQuaternion(get_blood(0)->body, turned);
    dBodySetAngularVel(get_blood(0)->body, 1.5, -2.25, 0.7);
    // Takes the age from 200 to -10, so the first age_blood below retires the drop and the
    // remaining frames damp it while it is off.
    blood_decrease_age(1, 210);
    ws->ghost_mode = 0;
    ws->game_paused = 0;
    for (int f = 0; f < 20; f++) {
        blood_damping();
        age_blood();
    }
    set_blood_contacts(12.5);
    wipe_blood();
    // Compared exactly, without tolerance, because a tiny leftover would be enough to make a match
    // and its replay drift apart.
    EXPECT_TRUE(state(0) == built[0]);
    EXPECT_TRUE(state(1) == built[1]);
    EXPECT_EQ(blood_index, 0);
    EXPECT_EQ(get_blood_contacts(), 0);
    // The first two slots were used above; the last was not and must look the same. Parked drops
    // are spread out by slot number: slot 511 rests at y 531 and z 513.
    for (int k : {0, 1, 511}) {
        const blood_t *b = get_blood(k);
        EXPECT_EQ(b->age, 0);
        EXPECT_EQ(b->index, 0);
        EXPECT_FALSE(dBodyIsEnabled(b->body));
        EXPECT_FALSE(dGeomIsEnabled(b->geom));
        const dReal *pos = dBodyGetPosition(b->body);
        EXPECT_EQ(pos[1], k + 20);
        EXPECT_EQ(pos[2], k + 2);
    }
}

TEST_F(BloodTest, GhostPreviewSwitchesTheLiveDrops)
{
    player_bleed2(0, 1, ORIGIN, UP, 1, 1);
    disable_blood();
    EXPECT_FALSE(dBodyIsEnabled(get_blood(0)->body));
    enable_blood();
    EXPECT_TRUE(dBodyIsEnabled(get_blood(0)->body));
    // Slot 1 has age 0, so enabling goes by age and does not switch on the whole pool.
    EXPECT_FALSE(dBodyIsEnabled(get_blood(1)->body)) << "a spent drop stays off";
}

TEST_F(BloodTest, ThePhysicsFrameRetiresSpentDrops)
{
    player_bleed2(0, 1, ORIGIN, UP, 1, 1);
    // Brings the age to exactly 0, which already counts as spent: the next age_blood switches the
    // body off and goes on to -1.
    blood_decrease_age(0, 200);
    ws->ghost_mode = 0;
    ws->game_paused = 0;
    age_blood();
    EXPECT_FALSE(dBodyIsEnabled(get_blood(0)->body));
    EXPECT_EQ(get_blood(0)->age, -1);
    ws->game_paused = 1;
    age_blood();
    EXPECT_EQ(get_blood(0)->age, -1) << "a paused world keeps the age";
}

// A spent drop is off, so the engine neither moves it nor clears its force,
// and each frame's damping adds to that force. The sum reaches the drop's
// next flight, or whatever else comes next, bit for bit as the engine's own
// accumulation of the same damping on a body kept off beside it.
TEST_F(BloodTest, ASpentDropCarriesTheDampingOfItsRestIntoWhatComesNext)
{
    // The events that can follow a drop's rest. Each is run on slot 0 after the same long rest,
    // and the accumulated force must be there whichever comes first.
    const struct {
        const char *next;
        void (*run)();
    } nexts[] = {
        {"a new flight", [] { player_bleed2(1, 3, ORIGIN, UP, 5, 1); }},
        {"a drop at rest", [] { player_bleed(1, 3, 1, 2, 3, nullptr); }},
        {"a contact", [] { blood_decrease_age(0, 20); }},
        {"a cache frame", [] { blood_settle(0); }},
    };
    const double dir[3] = {0.3, -0.8, 0.52};
    for (const auto &c : nexts) {
        SCOPED_TRACE(c.next);
        wipe_blood();
        blood_index = 0;
        player_bleed2(0, 1, ORIGIN, dir, 3, 1);
        blood_t *b = get_blood(0);
        dBodySetAngularVel(b->body, 1.5, -2.25, 0.7);
        // A starting force that is not zero shows that damping is added to what is there and does
        // not replace it.
        dBodySetForce(b->body, 0.125, 0, -1);

        // The reference body: same mass, velocities and force as the drop, but damped by calling
        // damp_body directly each frame.
        dBodyID twin = dBodyCreate(get_world());
        dMass m;
        dBodyGetMass(b->body, &m);
        dBodySetMass(twin, &m);
        dBodyDisable(twin);
        // Copies the drop's motion and forces to the twin. It is needed again after each new
        // flight, because a spawn changes the drop's velocity.
        auto follow = [&] {
            const dReal *v = dBodyGetLinearVel(b->body);
            const dReal *w = dBodyGetAngularVel(b->body);
            const dReal *f = dBodyGetForce(b->body);
            const dReal *t = dBodyGetTorque(b->body);
            dBodySetLinearVel(twin, v[0], v[1], v[2]);
            dBodySetAngularVel(twin, w[0], w[1], w[2]);
            dBodySetForce(twin, f[0], f[1], f[2]);
            dBodySetTorque(twin, t[0], t[1], t[2]);
        };
        follow();
        // One frame for both bodies, with damping ahead of ageing. The twin has no age, so only
        // the drop is affected by the pause flag.
        auto frame = [&](bool paused) {
            ws->game_paused = paused;
            const dReal *v = dBodyGetLinearVel(twin);
            const dReal *w = dBodyGetAngularVel(twin);
            double vv[3] = {v[0], v[1], v[2]}, ww[3] = {w[0], w[1], w[2]};
            blood_damping();
            damp_body(twin, vv, ww);
            age_blood();
        };
        frame(false);
        // Spent by its contacts; a paused stretch damps on without ageing.
        blood_decrease_age(0, 210);
        // Frames 100 to 139 are paused, so 300 frames damp but only 260 age. The drop is at 200 -
        // 210 = -10 beforehand and ends at -270.
        for (int f = 0; f < 300; f++)
            frame(f >= 100 && f < 140);
        EXPECT_EQ(b->age, -10 - 260);
        EXPECT_FALSE(dBodyIsEnabled(b->body));

        // Makes the two spawning cases reuse the spent slot 0 instead of taking slot 1.
        blood_index = 0;
        c.run();
        const dReal *f = dBodyGetForce(b->body), *tf = dBodyGetForce(twin);
        const dReal *t = dBodyGetTorque(b->body), *tt = dBodyGetTorque(twin);
        // Compares bytes, since the order of floating-point additions shows in the last bits and
        // an ordinary comparison would treat 0 and -0 as equal.
        EXPECT_EQ(memcmp(f, tf, 3 * sizeof(dReal)), 0)
            << f[0] << " " << tf[0] << ", " << f[2] << " " << tf[2];
        EXPECT_EQ(memcmp(t, tt, 3 * sizeof(dReal)), 0) << t[0] << " " << tt[0];
        // Guards against an empty pass, in which neither body was damped and both still held the
        // starting force.
        EXPECT_NE(f[0], 0.125) << "the damping was added";

        // Flying again it is damped frame by frame, and spent again it is
        // switched off again.
        blood_index = 0;
        player_bleed2(0, 1, ORIGIN, dir, 3, 1);
        follow();
        frame(false);
        EXPECT_EQ(memcmp(dBodyGetForce(b->body), dBodyGetForce(twin), 3 * sizeof(dReal)), 0);
        blood_decrease_age(0, 210);
        age_blood();
        EXPECT_FALSE(dBodyIsEnabled(b->body));
        EXPECT_FALSE(dGeomIsEnabled(b->geom));
        dBodyDestroy(twin);
    }
    ws->game_paused = 0;
}

TEST_F(BloodTest, GroundImpactsMarkWhereAFighterTouched)
{
    ws->num_players = 3;
    clear_ground_impacts();
    // Clearing all marks sets frame -1 for the three players in the match; the fourth slot stays
    // at 0, and there is no fifth.
    EXPECT_EQ(get_ground_impact(0)->frame, -1);
    EXPECT_EQ(get_ground_impact(2)->frame, -1);
    EXPECT_EQ(get_ground_impact(3)->frame, 0);
    EXPECT_EQ(get_ground_impact(4), nullptr);

    ws->match_frame = 42;
    // The position is taken from the world's impact point for that player, not passed in.
    ws->impact_point[1][0] = 1.5;
    ws->impact_point[1][1] = -0.5;
    ws->impact_point[1][2] = 0;
    player_t *p = get_player(1);
    set_player_ground_impact(ws, 1, p);
    // Points at the live slot, so the later checks through g see what the following calls write.
    const ground_impact_t *g = get_ground_impact(1);
    EXPECT_EQ(g->frame, 42);
    EXPECT_EQ(g->color, p->color);
    EXPECT_EQ(g->pos[0], 1.5);
    EXPECT_EQ(g->fade, 99);

    const double moved[3] = {2, 2, 0};
    ws->match_frame = 50;
    // Moves the mark only: the frame stays 42 although the match is now at 50.
    set_player_timed_ground_impact(1, moved);
    EXPECT_EQ(g->frame, 42);
    EXPECT_EQ(g->fade, 99);
    EXPECT_EQ(g->pos[0], 2);

    // Clearing a single mark leaves frame 0, unlike the -1 that clearing all of them gives.
    clear_ground_impact(1);
    EXPECT_EQ(g->frame, 0);
    EXPECT_EQ(g->fade, 0);
    ws->match_frame = 0;
}

TEST_F(BloodTest, DropsAndImpactsTakeTheOwnersItemColours)
{
    player_t *p = get_player(1);
    // The player's items are changed in place, so a full copy is kept and restored at the end.
    const custom_t saved = p->custom;
    p->custom.blood_color = 12;
    p->custom.impact_color = 30;
    player_bleed2(1, 30, ORIGIN, UP, 1.0, 1.0);
    // Player 0 serves as the contrast, with no blood colour set, so the drop in slot 1 gets colour
    // index 0.
    player_bleed2(0, 30, ORIGIN, UP, 1.0, 1.0);
    float want[3];
    get_color(12, want);
    const blood_t *own = get_blood(0);
    EXPECT_EQ(own->color_index, 12);
    for (int k = 0; k < 3; k++)
        EXPECT_FLOAT_EQ(own->color[k], want[k]);
    EXPECT_EQ(get_blood(1)->color_index, 0) << "no item colour: the default blood";

    ws->match_frame = 7;
    set_player_ground_impact(ws, 1, p);
    EXPECT_EQ(get_ground_impact(1)->color, 30);
    p->custom.impact_color = 0;
    set_player_ground_impact(ws, 1, p);
    EXPECT_EQ(get_ground_impact(1)->color, p->color) << "0 falls back to the player's colour";
    clear_ground_impact(1);
    ws->match_frame = 0;
    p->custom = saved;
}

} // namespace
