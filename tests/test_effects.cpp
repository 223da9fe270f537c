// Hair, the particle kit, flames, tube extrusion, the item pass and the
// POV-Ray export, on the built-in world's figures.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <ode/ode.h>

#include "BoolFuncDisable.h"
#include "BoolFuncEnable.h"
#include "beatdown.h"
#include "blood.h"
#include "camera.h"
#include "custom_params.h"
#include "drawstuff.h"
#include "hair.h"
#include "hair_tube.h"
#include "kv_custom.h"
#include "kv_draw.h"
#include "kv_particle.h"
#include "match_fixture.h"
#include "options.h"
#include "palette.h"
#include "papi/papi.h"
#include "povray.h"
#include "render.h"
#include "replay_play.h"
#include "save_fault_util.h"
#include "test_util.h"

namespace
{

using PAPI::pVec;

// A strand with the table's defaults and the given settings.
void set_strand(custom_hair_t &h, std::initializer_list<std::pair<int, int>> settings)
{
    // Defaults go in first and the given pairs second, so a pair overrides its default. No field
    // keeps a value from an earlier use of the same record, which lets a test call this repeatedly
    // on one slot.
    for (int i = 0; i < HAIR_SETTINGS; i++)
        set_hair_setting(&h, i, (int)hair_settings[i].def);
    for (auto &s : settings)
        set_hair_setting(&h, s.first, s.second);
}

// The flame version of set_strand(), with the same order of defaults first and overrides second.
// Flame defaults stay float, while hair defaults are cast to int.
void set_flame_defaults(custom_flame_t &f, const std::vector<std::pair<int, float>> &params)
{
    for (int i = 0; i < FLAME_PARAMS; i++)
        set_flame(&f, i, flames[i].def);
    for (auto &p : params)
        set_flame(&f, p.first, p.second);
}

// Indexes into the hair settings table, as set_hair_setting() takes them. Only those the tests use
// by name are listed, hence the gaps.
enum {
    H_ENABLED = 0,
    H_STYLE = 1,
    H_SEGMENTS = 5,
    H_BASE = 9,
    H_START = 10,
    H_END = 11,
    H_BLENDER = 14,
    H_STIFFNESS = 15
};

// Starts a two-player game with every hair slot of both players zeroed, so that a strand exists
// only where a test sets one. Each test makes its own Hair and steps it by hand.
class HairTest : public kvtest::BuiltInWorldTest
{
  protected:
    void SetUp() override
    {
        kvtest::BuiltInWorldTest::SetUp();
        kvtest::start_default_game(2);
        for (int p = 0; p < 2; p++)
            memset(get_player(p)->custom.hair_slots, 0, sizeof get_player(p)->custom.hair_slots);
    }
    // Returns the live record inside the player, so a change made through it is seen by the next
    // hair.step() without another startup.
    custom_hair_t &slot(int s, int p = 0) { return get_player(p)->custom.hair_slots[s]; }
    dBodyID head(int p = 0) { return get_player(p)->body_ids[0]; }
    void move_head(double x, double y, double z) { dBodySetPosition(head(), x, y, z); }
    // Points lie strand after strand in one flat array with RES_X points each. At ten points per
    // strand, point 3 of strand 2 is entry 23.
    const float *pos(const Hair &h, int s, int j) { return h.points[s * Hair::RES_X + j].pos; }
};

TEST_F(HairTest, DynamicStrandsFallLieOnTheFloorAndKeepOffIt)
{
    // A soft strand with no stiffness to hold it up hangs below its root.
    set_strand(slot(0), {{H_STYLE, 8}, {H_STIFFNESS, 1}});
    Hair hair;
    // The 5 given here comes back as hair.mode, which is checked before any stepping so that a
    // failed start is not mistaken for a hair problem.
    hair.startup(0, 5, 26);
    ASSERT_EQ(hair.mode, 5);
    // Enough steps for the strand to fall from its starting shape. The check then wants its last
    // point more than 0.3 below the root.
    for (int i = 0; i < 200; i++)
        hair.step(false);
    EXPECT_LT(pos(hair, 0, 9)[2], pos(hair, 0, 0)[2] - 0.3f);

    // The head near the floor: every simulated point stays at or above
    // 0.05, and some come to rest on it.
    const dReal *h = dBodyGetPosition(head());
    // Only the height changes: x and y are read from the head's present position. At 0.25 a
    // hanging strand has to meet the floor limit.
    move_head(h[0], h[1], 0.25);
    int on_floor = 0;
    for (int i = 0; i < 300; i++) {
        hair.step(false);
        for (int j = 0; j < slot(0).segments; j++)
            ASSERT_GE(pos(hair, 0, j)[2], 0.05f) << "step " << i << " point " << j;
    }
    // The exact comparison is meant: a point stopped by the floor is set to 0.05f itself, so
    // equality tells a resting point from one that is merely close.
    for (int j = 0; j < slot(0).segments; j++)
        on_floor += pos(hair, 0, j)[2] == 0.05f;
    EXPECT_GT(on_floor, 0);
}

// In this style the strand follows from the head position and the length settings alone. The test
// measures it, moves the head and measures again after a single step. Any lag would show as a
// wrong distance between head and root.
TEST_F(HairTest, RigidStrandsAreRebuiltFromTheHeadEachStep)
{
    set_strand(slot(0), {{H_STYLE, 1}, {H_SEGMENTS, 4}, {H_BASE, 20}, {H_START, 30}, {H_END, 10}});
    Hair hair;
    hair.startup(0, 5, 26);
    // Reads the head position and the strand anew on each call, so the same check works before and
    // after the move.
    auto check = [&] {
        const dReal *c = dBodyGetPosition(head());
        const custom_hair_t &h = slot(0);
        // The root sits base away from the head centre along the root
        // direction; link j has length (end - start) * j / n + start, with
        // j / n taken in floating point.
        float root[3] = {pos(hair, 0, 0)[0], pos(hair, 0, 0)[1], pos(hair, 0, 0)[2]};
        float d =
            std::sqrt(std::pow(root[0] - (float)c[0], 2) + std::pow(root[1] - (float)c[1], 2) +
                      std::pow(root[2] - (float)c[2], 2));
        EXPECT_NEAR(d, h.segment_base_length, 1e-5);
        // Goes through all ten points although the strand has four segments, because the length
        // rule is applied past the segment count.
        for (int j = 1; j < 10; j++) {
            const float *a = pos(hair, 0, j - 1), *b = pos(hair, 0, j);
            float len = std::sqrt(std::pow(b[0] - a[0], 2) + std::pow(b[1] - a[1], 2) +
                                  std::pow(b[2] - a[2], 2));
            // With 30 and 10 as start and end, link 1 is -20 * 1/4 + 30 = 25, link 4 is 10 and
            // link 6 is 0. Link 9 comes to -15, so the strand turns back on itself there, and the
            // measured length has to be compared with the absolute value.
            float want = (h.segment_end_length - h.segment_start_length) * ((float)j / 4.0f) +
                         h.segment_start_length;
            EXPECT_NEAR(len, std::fabs(want), 1e-5) << "link " << j;
            // Rigid points are placed and not simulated, so they must carry no velocity.
            EXPECT_EQ(hair.points[j].vel[0], 0.0f);
        }
    };
    hair.step(false);
    check();
    // The head moves: the strand follows at once, with no lag.
    const dReal *c = dBodyGetPosition(head());
    // c points at ODE's own position vector, not at a copy, so after this call c[0] already
    // includes the added 0.5.
    move_head(c[0] + 0.5, c[1], c[2]);
    hair.step(false);
    check();

    // With no segments there is no length rule: the strand is left alone.
    set_hair_setting(&slot(0), H_SEGMENTS, 0);
    // A copy of the first strand as it stands. The strand must be byte for byte the same after the
    // step, velocities included, even though the head moves by 1.0.
    std::vector<HairPoint> before(hair.points, hair.points + 10);
    move_head(c[0] - 1.0, c[1], c[2]);
    hair.step(false);
    EXPECT_EQ(0, memcmp(before.data(), hair.points, 10 * sizeof(HairPoint)));
}

// Covers the edges of the stepping code in turn: a Hair without startup, a strand of one segment,
// segment counts far outside the strand, and a player slot with no body to follow.
TEST_F(HairTest, OneSegmentMovesOnlyTheRootAndStepsNeedAStartedHairAndAHead)
{
    set_strand(slot(0), {{H_STYLE, 8}, {H_SEGMENTS, 1}});
    Hair hair;
    // Never started: steps do nothing.
    hair.step(false);
    // A new Hair starts with all points at zero, and a step without startup must leave them there.
    for (int i = 0; i < Hair::POINTS; i++)
        ASSERT_EQ(hair.points[i].pos[2], 0.0f);

    hair.startup(0, 5, 26);
    std::vector<HairPoint> before(hair.points, hair.points + 10);
    const dReal *c = dBodyGetPosition(head());
    move_head(c[0] + 0.3, c[1], c[2]);
    hair.step(false);
    // With one segment the root is the whole strand: it follows the head, and no link reaches the
    // nine points behind it.
    EXPECT_NE(hair.points[0].pos[0], before[0].pos[0]);
    for (int j = 1; j < 10; j++)
        EXPECT_EQ(0, memcmp(&before[j], &hair.points[j], sizeof(HairPoint))) << j;

    // Segment counts from item lines at int's ends: no link, nothing read
    // or written past the strand.
    for (int n : {INT_MIN, -1, 0, 11, INT_MAX}) {
        // The same count is tried on a dynamic strand and on a rigid one, since the two styles use
        // it in different loops. 11 is one more than the ten points of a strand, and INT_MIN and
        // INT_MAX catch arithmetic that would overflow.
        set_strand(slot(1), {{H_STYLE, 8}, {H_SEGMENTS, n}});
        set_strand(slot(2), {{H_STYLE, 1}, {H_SEGMENTS, n}});
        hair.step(false);
        for (int i = 0; i < 30; i++)
            ASSERT_TRUE(std::isfinite(hair.points[i].pos[2])) << n << " " << i;
        // The first entry behind the 16 strands of ten points, number 160. It must still be zero,
        // which shows that no count made a loop run past the last strand.
        EXPECT_EQ(hair.points[Hair::RES_X * 16].pos[0], 0.0f);
    }

    // A player slot with no figure (slot 6 in a two-player match) has no
    // head to follow: nothing moves.
    Hair none;
    none.startup(6, 5, 26);
    // The mode is set by hand so that the missing head is the only thing left that can stop the
    // step.
    none.mode = 5;
    none.step(false);
    for (int i = 0; i < Hair::POINTS; i++)
        ASSERT_EQ(none.points[i].pos[0], 0.0f);
    MATRIX m;
    VECTOR v;
    float r = -1;
    // Returning false is how a missing head is reported, so a caller has to test the result before
    // using the matrix, centre or radius.
    EXPECT_FALSE(none.getHeadTrans(6, &m, &v, r));
}

TEST_F(HairTest, HeadTransformIsTheHeadBodyInColumnOrderAndAfterAStepDynamicPointsAreAboveTheFloor)
{
    dMatrix3 R;
    // A quarter turn is used because it sends each axis exactly onto another one, so a mix-up of
    // rows and columns shows as a wrong sign or a swapped entry.
    dRFromAxisAndAngle(R, 0, 0, 1, M_PI / 2);
    dBodySetRotation(head(), R);
    Hair hair;
    MATRIX m;
    VECTOR c;
    float r = 0;
    ASSERT_TRUE(hair.getHeadTrans(0, &m, &c, r));
    // The head's local x axis turned a quarter round z is the world's y.
    EXPECT_NEAR(m.m[0], 0.0f, 1e-6);
    // The image of local x is (0, 1, 0) and fills entries 0 to 2. The image of local y is (-1, 0,
    // 0) and starts at entry 3. The nine values are therefore packed column by column, whereas ODE
    // keeps rows of four.
    EXPECT_NEAR(m.m[1], 1.0f, 1e-6);
    EXPECT_NEAR(m.m[3], -1.0f, 1e-6);
    const dReal *p = dBodyGetPosition(head());
    EXPECT_FLOAT_EQ(c.z, (float)p[2]);
    // The radius comes from the collision sphere of the head, which is geom 0 of the player just
    // as the head is body 0.
    EXPECT_FLOAT_EQ(r, (float)dGeomSphereGetRadius(get_player(0)->body_geoms[0]));
    EXPECT_EQ(hair.getResX(), 10);
    EXPECT_EQ(hair.getResY(), 16);

    // Every strand of both players after one play step stands clear of
    // the floor.
    for (int s = 0; s < 16; s++) {
        // Settings 2 and 3 change with the strand number, so the 16 strands do not all start
        // alike.
        set_strand(slot(s, 0), {{2, s * 20}, {3, 90 + s * 10}});
        set_strand(slot(s, 1), {{2, s * 20}, {3, 90 + s * 10}});
    }
    for (int pl = 0; pl < 2; pl++) {
        // One Hair per player: the player is given to startup(), and the points belong to that
        // object.
        Hair h;
        h.startup(pl, 5, 26);
        h.step(false);
        for (int s = 0; s < 16; s++)
            for (int j = 0; j < 10; j++)
                EXPECT_GE(pos(h, s, j)[2], 0.05f) << pl << " " << s << " " << j;
    }
}

// ---- The particle kit

TEST(ParticleKit, SourceMakesTheWholePartOfRateTimesStepPlusTheCarry)
{
    // Each entry of totals is the group size after one more Source() call. For rate 2.5 and step 1
    // the first call makes 2 and carries 0.5, the second has 3.0 and makes 3 for a total of 5, and
    // so on to 7 and 10. A zero step and a negative rate make nothing.
    struct Case {
        float rate, dt;
        std::vector<size_t> totals;
    } cases[] = {
        {2.5f, 1.0f, {2, 5, 7, 10}},     {0.3f, 1.0f, {0, 0, 0, 1, 1, 1, 2}},
        {30.0f, 0.25f, {7, 15, 22, 30}}, {10.0f, 0.0f, {0, 0}},
        {-5.0f, 1.0f, {0, 0}},
    };
    for (const Case &c : cases) {
        // A new context for each case, because the carried fraction is kept between calls and
        // would leak into the next case.
        PAPI::ParticleContext_t ctx;
        ctx.CurrentGroup(ctx.GenParticleGroups(1, 100));
        ctx.TimeStep(c.dt);
        for (size_t i = 0; i < c.totals.size(); i++) {
            ctx.Source(c.rate, PAPI::PDPoint(pVec(1, 2, 3)));
            EXPECT_EQ(ctx.GetGroupCount(), c.totals[i]) << c.rate << " x " << c.dt << " step " << i;
        }
    }
    // A full group makes no more.
    PAPI::ParticleContext_t ctx;
    // The group holds five at most, so the seven particles beyond that are dropped without an
    // error.
    ctx.CurrentGroup(ctx.GenParticleGroups(1, 5));
    ctx.Source(12, PAPI::PDPoint(pVec()));
    EXPECT_EQ(ctx.GetGroupCount(), 5u);
    // No current group: nothing happens.
    PAPI::ParticleContext_t none;
    none.Source(5, PAPI::PDPoint(pVec()));
    EXPECT_EQ(none.GetGroupCount(), 0u);
}

// Particles copy size, velocity, colour and age at the moment they are made. That is why these
// setters come before Source(), and Move() after it.
TEST(ParticleKit, NewParticlesTakeTheSourceStateAndMoveAndAgeByTheStep)
{
    PAPI::ParticleContext_t ctx;
    ctx.CurrentGroup(ctx.GenParticleGroups(1, 10));
    ctx.TimeStep(0.5f);
    ctx.Size(pVec(0.2f, 0.3f, 0.4f));
    ctx.Velocity(pVec(1, -2, 4));
    ctx.Color(pVec(0.1f, 0.2f, 0.3f), 0.7f);
    ctx.StartingAge(3.0f, 0.0f);
    ctx.Source(2, PAPI::PDPoint(pVec(1, 1, 1)));
    // With a step of 0.5 the position (1, 1, 1) and velocity (1, -2, 4) give (1.5, 0, 3), and the
    // starting age 3 becomes 3.5.
    ctx.Move(true, false);
    float p[3], c[4], v[3], s[3], age;
    ASSERT_EQ(ctx.GetParticles(0, 1, p, c, v, s, &age), 1u);
    EXPECT_FLOAT_EQ(p[0], 1.5f);
    EXPECT_FLOAT_EQ(p[1], 0.0f);
    EXPECT_FLOAT_EQ(p[2], 3.0f);
    EXPECT_FLOAT_EQ(age, 3.5f);
    EXPECT_FLOAT_EQ(c[3], 0.7f);
    EXPECT_FLOAT_EQ(s[1], 0.3f);
    // Copying past the end gives what there is.
    EXPECT_EQ(ctx.GetParticles(0, 50, p, nullptr, nullptr, nullptr, nullptr) > 0, true);
    // The start index 7 lies behind the two particles in the group, so nothing is copied and the
    // count is 0.
    EXPECT_EQ(ctx.GetParticles(7, 1, p, nullptr, nullptr, nullptr, nullptr), 0u);
}

TEST(ParticleKit, KillOldDropsAgesAboveTheLimitAndSinksDropByDomain)
{
    PAPI::ParticleContext_t ctx;
    ctx.CurrentGroup(ctx.GenParticleGroups(1, 100));
    for (float a : {1.0f, 2.0f, 3.0f}) {
        // Makes three particles of ages 1, 2 and 3, each with a starting age that applies to the
        // Source() call after it.
        ctx.StartingAge(a);
        ctx.Source(1, PAPI::PDPoint(pVec(0, 0, a - 2.0f)));
    }
    PAPI::ParticleContext_t copy;
    ctx.KillOld(2.0f, false);
    EXPECT_EQ(ctx.GetGroupCount(), 2u); // age 2 stays: only above the limit goes
    // With true the test is reversed and the younger ones go. Age 1 is removed, and age 2 stays
    // because it lies neither above nor below the limit.
    ctx.KillOld(2.0f, true);
    ASSERT_EQ(ctx.GetGroupCount(), 1u);
    float age;
    ctx.GetParticles(0, 1, nullptr, nullptr, nullptr, nullptr, &age);
    EXPECT_EQ(age, 2.0f);

    // Below the floor plane is outside it: Sink(false, plane) removes it.
    PAPI::ParticleContext_t s;
    s.CurrentGroup(s.GenParticleGroups(1, 100));
    for (float z : {-0.5f, 0.0f, 0.5f})
        s.Source(1, PAPI::PDPoint(pVec(0, 0, z)));
    // The plane passes through the origin with its normal pointing up, so -0.5 is outside. The
    // particle at exactly 0 counts as inside and stays.
    s.Sink(false, PAPI::PDPlane(pVec(0, 0, 0), pVec(0, 0, 1)));
    EXPECT_EQ(s.GetGroupCount(), 2u);
    // With true the particles inside the domain go instead. The sphere of radius 0.1 around height
    // 0.5 takes the upper one, which leaves only the particle at 0.
    s.Sink(true, PAPI::PDSphere(pVec(0, 0, 0.5f), 0.1f, 0.0f));
    EXPECT_EQ(s.GetGroupCount(), 1u);
}

TEST(ParticleKit, DomainsGenerateInsideThemselvesWhateverTheCornerOrder)
{
    // A fixed seed, so the 500 samples are the same on every run.
    PAPI::Random rng(7);
    // The two corners are mixed on purpose: x and z run from high to low, y from low to high. The
    // box has to sort each axis itself, or Within() would reject its own points.
    PAPI::PDBox box(pVec(1, -1, 2), pVec(-1, 1, 0));
    // Equal inner and outer radii leave only the surface, so each sample must lie 0.5 from the
    // centre. The ball below has room between 0.2 and 1.0 instead.
    PAPI::PDSphere shell(pVec(0, 0, 1), 0.5f, 0.5f);
    PAPI::PDSphere ball(pVec(0, 0, 0), 0.2f, 1.0f);
    for (int i = 0; i < 500; i++) {
        pVec b = box.Generate(rng);
        ASSERT_TRUE(box.Within(b));
        ASSERT_NEAR((shell.Generate(rng) - pVec(0, 0, 1)).length(), 0.5f, 1e-5);
        float r = ball.Generate(rng).length();
        ASSERT_TRUE(r >= 0.2f - 1e-5f && r <= 1.0f + 1e-5f);
    }
    EXPECT_FALSE(box.Within(pVec(0, 0, 2.5f)));
    // A point can generate a position but has no inside, so even its own position is not within
    // it.
    EXPECT_FALSE(PAPI::PDPoint(pVec()).Within(pVec()));
    // The same seed gives the same numbers.
    PAPI::Random a(42), b(42);
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(a.next(), b.next());
}

// Applies each force to a particle at a simple position so that the new velocity can be worked out
// by hand. Checks on one context build on each other, so their order matters.
TEST(ParticleKit, ForcesFollowTheirDocumentedLaws)
{
    // Builds a group with one particle at the origin. The context is returned through a
    // unique_ptr, so it does not have to be copied or moved itself.
    auto one = [](pVec vel) {
        auto ctx = std::make_unique<PAPI::ParticleContext_t>();
        ctx->CurrentGroup(ctx->GenParticleGroups(1, 10));
        ctx->Velocity(vel);
        ctx->Source(1, PAPI::PDPoint(pVec(0, 0, 0)));
        return ctx;
    };
    // Reads up to ten particles, the most these groups can hold, which is why v has room for 30
    // floats. The index picks one velocity out of them.
    auto vel = [](PAPI::ParticleContext_t &c, size_t i = 0) {
        float v[30];
        c.GetParticles(0, 10, nullptr, nullptr, v, nullptr, nullptr);
        return pVec(v[3 * i], v[3 * i + 1], v[3 * i + 2]);
    };
    auto d = one(pVec(1, 0, 0));
    d->Damping(pVec(0.99f, 0.99f, 0.99f), 0, 1e16f);
    EXPECT_FLOAT_EQ(vel(*d).x, 0.99f);
    // The factor is scaled by the step: 0.9 takes away a tenth over a full step, so half a step
    // takes away 0.05 and multiplies by 0.95.
    d->TimeStep(0.5f);
    d->Damping(pVec(0.9f, 0.9f, 0.9f), 0, 1e16f);
    EXPECT_FLOAT_EQ(vel(*d).x, 0.99f * 0.95f);
    // Outside the speed band: untouched.
    d->Damping(pVec(0, 0, 0), 5.0f, 1e16f);
    // The speed is about 0.94, below the lower limit of 5, so even a factor of zero leaves it as
    // it was.
    EXPECT_FLOAT_EQ(vel(*d).x, 0.99f * 0.95f);

    auto g = one(pVec());
    g->TimeStep(0.5f);
    g->Gravity(pVec(0, 0, -2));
    EXPECT_FLOAT_EQ(vel(*g).z, -1.0f);

    // An orbit point at distance 2: magnitude x dt / (r^2 + eps) toward it.
    auto o = one(pVec());
    // 1 / (2 * 2 + 0) = 0.25 toward the point. The second call has a range of 1, which is less
    // than the distance of 2, so it adds nothing.
    o->OrbitPoint(pVec(2, 0, 0), 1.0f, 0.0f, 1e16f);
    EXPECT_FLOAT_EQ(vel(*o).x, 0.25f);
    o->OrbitPoint(pVec(2, 0, 0), 1.0f, 0.0f, 1.0f); // out of range
    EXPECT_FLOAT_EQ(vel(*o).x, 0.25f);

    // Two particles gravitate toward each other, equally and oppositely.
    PAPI::ParticleContext_t pair;
    pair.CurrentGroup(pair.GenParticleGroups(1, 10));
    pair.Source(1, PAPI::PDPoint(pVec(0, 0, 0)));
    pair.Source(1, PAPI::PDPoint(pVec(1, 0, 0)));
    // The particles are 1 apart, so each gains 0.5 / (1 + 1) = 0.25 toward the other.
    pair.Gravitate(0.5f, 1.0f, 10.0f);
    EXPECT_FLOAT_EQ(vel(pair, 0).x, 0.25f);
    EXPECT_FLOAT_EQ(vel(pair, 1).x, -0.25f);
    // Each particle is drawn toward the next one in the group. The first gains 1 / (1 + 0) = 1 and
    // reaches 1.25, while the last has none behind it and keeps its velocity.
    pair.Follow(1.0f, 0.0f, 10.0f);
    EXPECT_FLOAT_EQ(vel(pair, 0).x, 1.25f);
    EXPECT_FLOAT_EQ(vel(pair, 1).x, -0.25f);

    // Targets: a fraction rate x dt of the way, never past the target.
    auto t = one(pVec());
    // Size and colour apply to particles made afterwards, so a second one is added. The checks
    // read that second particle, from index 3 of the sizes and index 4 of the colours.
    t->Size(pVec(1, 1, 1));
    t->Color(pVec(0, 0, 0), 1.0f);
    t->Source(1, PAPI::PDPoint(pVec()));
    t->TimeStep(0.5f);
    // On x the size goes 0.5 * 0.5 = a quarter of the way from 1 to 0 and ends at 0.75. On z the
    // fraction would be 4 * 0.5 = 2, which is held to 1, so the size stops at 0 and does not go
    // negative.
    t->TargetSize(pVec(0, 0, 0), pVec(0.5f, 0.5f, 4.0f));
    t->TargetColor(pVec(1, 1, 1), 0.0f, 1.0f);
    float s[6], c[8];
    t->GetParticles(0, 2, nullptr, c, nullptr, s, nullptr);
    EXPECT_FLOAT_EQ(s[3], 0.75f);
    EXPECT_FLOAT_EQ(s[5], 0.0f);
    EXPECT_FLOAT_EQ(c[4], 0.5f);
    EXPECT_FLOAT_EQ(c[7], 0.5f);
}

// ---- Flames on the figures

enum {
    // Indexes into the flame parameter table, as set_flame() takes them. As with the hair
    // settings, only the ones used below have names.
    F_BODYPART = 0,
    F_TIMESTEP = 1,
    F_DAMPING = 2,
    F_SINK = 4,
    F_AGE_LIMIT = 17,
    F_EMIT_SCALE = 19,
    F_EMIT_AMOUNT = 20,
    F_GRAVITY_Z = 33,
    F_VELOCITY_Z = 36,
    F_ORBIT = 38,
    F_ORBIT_BODYPART = 39,
    F_SINK_BODY = 49,
    F_SINK_BODY_BODYPART = 50
};

class FlameTest : public kvtest::BuiltInWorldTest
{
  protected:
    void SetUp() override
    {
        kvtest::BuiltInWorldTest::SetUp();
        kvtest::start_default_game(2);
        // Flames add to whatever group is current, so one is chosen before any test calls them.
        // Tests that need separate counts make a context of their own.
        ctx.CurrentGroup(ctx.GenParticleGroups(1, 10000));
    }
    void TearDown() override
    {
        // The cache state and replay speed are global and one test changes both, so they are put
        // back here even if that test stops early.
        set_player_cache_state(0);
        set_replay_speed(1.0);
        kvtest::BuiltInWorldTest::TearDown();
    }
    custom_flame_t &flame() { return get_player(0)->custom.flame_items[0]; }
    PAPI::ParticleContext_t ctx;
};

// Tries one setting at a time against a flame that is known to run. A flame that may not run must
// do nothing at all: no particles and no mark in have_active_particles.
TEST_F(FlameTest, AFlameRunsOnlyWithAnAgeLimitAnEmissionAndBodyPartsOfTheFigure)
{
    struct Case {
        const char *what;
        std::vector<std::pair<int, float>> params;
        bool runs;
    } cases[] = {
        {"defaults with emission", {{F_EMIT_AMOUNT, 100}}, true},
        {"no age limit", {{F_EMIT_AMOUNT, 100}, {F_AGE_LIMIT, 0}}, false},
        {"no emission", {{F_EMIT_AMOUNT, 0}}, false},
        {"body part 21", {{F_EMIT_AMOUNT, 100}, {F_BODYPART, 21}}, false},
        {"body part -1", {{F_EMIT_AMOUNT, 100}, {F_BODYPART, -1}}, false},
        {"orbit of part 30", {{F_EMIT_AMOUNT, 100}, {F_ORBIT, 1}, {F_ORBIT_BODYPART, 30}}, false},
        {"orbit off, part 30", {{F_EMIT_AMOUNT, 100}, {F_ORBIT_BODYPART, 30}}, true},
        {"sink of part 25",
         {{F_EMIT_AMOUNT, 100}, {F_SINK_BODY, 1}, {F_SINK_BODY_BODYPART, 25}},
         false},
    };
    for (const Case &c : cases) {
        PAPI::ParticleContext_t fresh;
        fresh.CurrentGroup(fresh.GenParticleGroups(1, 10000));
        set_flame_defaults(flame(), c.params);
        // The flame call sets this global and does not clear it when it refuses, so it has to be
        // zeroed before each case.
        have_active_particles = 0;
        particle_effect_flame(fresh, 0, 0);
        EXPECT_EQ(have_active_particles, c.runs ? 1 : 0) << c.what;
        EXPECT_EQ(fresh.GetGroupCount() > 0, c.runs) << c.what;
    }
}

TEST_F(FlameTest, DampingAtExactly100IsNotCalledAnd99Damps)
{
    for (float damping : {100.0f, 99.0f, 90.0f}) {
        PAPI::ParticleContext_t fresh;
        fresh.CurrentGroup(fresh.GenParticleGroups(1, 10000));
        // Gravity and sink are switched off and the particle starts with an upward velocity, so
        // damping is the only thing that can change the value read back.
        set_flame_defaults(flame(), {{F_EMIT_AMOUNT, 100},
                                     {F_DAMPING, damping},
                                     {F_GRAVITY_Z, 0},
                                     {F_VELOCITY_Z, 100},
                                     {F_SINK, 0}});
        particle_effect_flame(fresh, 0, 0);
        float v[3];
        ASSERT_GT(fresh.GetParticles(0, 1, nullptr, nullptr, v, nullptr, nullptr), 0u);
        // A velocity setting of 100 gives 0.1. A damping of 99 turns this into 0.099 and 90 into
        // 0.09, while 100 has to leave it at 0.1.
        EXPECT_FLOAT_EQ(v[2], 0.1f * (damping == 100.0f ? 1.0f : damping / 100.0f)) << damping;
    }
}

TEST_F(FlameTest, CachedReplaysSlowFlamesDownButNeverSpeedThemUp)
{
    // At the full rate an emission of 100 makes 30 particles a step. Speed 0.25 gives 7.5, of
    // which 7 are made, with an age of 0.25. Speeds 4 and -4 are held to the full rate, and 0
    // makes none.
    struct Case {
        double speed;
        size_t made;
        float age;
    } cases[] = {{0.25, 7, 0.25f}, {4.0, 30, 1.0f}, {-4.0, 30, 1.0f}, {0.0, 0, 0.0f}};
    for (const Case &c : cases) {
        PAPI::ParticleContext_t fresh;
        fresh.CurrentGroup(fresh.GenParticleGroups(1, 10000));
        set_flame_defaults(flame(), {{F_EMIT_AMOUNT, 100}, {F_SINK, 0}});
        set_player_cache_state(1);
        set_replay_speed(c.speed);
        // Any frame but 0 would do: at frame 0 the replay speed is not applied, as the end of this
        // test shows.
        ws->match_frame = 10;
        particle_effect_flame(fresh, 0, 0);
        EXPECT_EQ(fresh.GetGroupCount(), c.made) << c.speed;
        // -1 cannot come from a real particle, so a failed read would not pass for an age.
        float age = -1;
        if (c.made) {
            fresh.GetParticles(0, 1, nullptr, nullptr, nullptr, nullptr, &age);
            EXPECT_FLOAT_EQ(age, c.age) << c.speed;
        }
    }
    // At frame 0 a cached replay steps at the full rate, whatever the speed.
    set_replay_speed(0.0);
    ws->match_frame = 0;
    particle_effect_flame(ctx, 0, 0);
    EXPECT_EQ(ctx.GetGroupCount(), 30u);
}

TEST_F(FlameTest, BoxEmissionStaysAlignedToTheWorldAxesWhenTheBodyTurns)
{
    const int part = 2; // the chest, a box
    player_t *p = get_player(0);
    // dGeomBoxGetLengths() is only valid for a box, so the shape is checked before the sides are
    // read.
    ASSERT_EQ(dGeomGetClass(p->body_geoms[part]), dBoxClass);
    dMatrix3 R;
    // At 45 degrees the turned box and the aligned one differ most, which makes it easy to tell
    // the two apart by where particles lie.
    dRFromAxisAndAngle(R, 0, 0, 1, M_PI / 4);
    dBodySetRotation(p->body_ids[part], R);
    dVector3 side;
    dGeomBoxGetLengths(p->body_geoms[part], side);
    const dReal *c = dBodyGetPosition(p->body_ids[part]);
    // Sink and gravity are off and the emission scale is 0, so the positions can be held directly
    // against half the side lengths of the body.
    set_flame_defaults(flame(), {{F_EMIT_AMOUNT, 100},
                                 {F_BODYPART, part},
                                 {F_SINK, 0},
                                 {F_GRAVITY_Z, 0},
                                 {F_EMIT_SCALE, 0}});
    // The calls add to one group, which gives enough samples for some to land in the corners that
    // only the aligned box covers.
    for (int i = 0; i < 20; i++)
        particle_effect_flame(ctx, 0, 0);
    const size_t n = ctx.GetGroupCount();
    ASSERT_GT(n, 100u);
    std::vector<float> pos(3 * n);
    ctx.GetParticles(0, n, pos.data(), nullptr, nullptr, nullptr, nullptr);
    int outside_turned_box = 0;
    for (size_t i = 0; i < n; i++) {
        const double dx = pos[3 * i] - c[0], dy = pos[3 * i + 1] - c[1], dz = pos[3 * i + 2] - c[2];
        ASSERT_LE(std::fabs(dx), side[0] / 2 + 1e-5);
        ASSERT_LE(std::fabs(dy), side[1] / 2 + 1e-5);
        ASSERT_LE(std::fabs(dz), side[2] / 2 + 1e-5);
        // In the body's own (turned) frame.
        const double lx = R[0] * dx + R[4] * dy, ly = R[1] * dx + R[5] * dy;
        // Multiplying by the columns of R undoes the turn and gives the offset in the body's own
        // axes. For a square of side a, the corner (a/2, a/2) turns to about 0.71a on one axis,
        // outside the turned box. At least one such particle proves that the emission did not turn
        // with the body.
        outside_turned_box += std::fabs(lx) > side[0] / 2 || std::fabs(ly) > side[1] / 2;
    }
    EXPECT_GT(outside_turned_box, 0);
}

// ---- POV-Ray export

class PovTest : public kvtest::BuiltInWorldTest
{
  protected:
    void SetUp() override
    {
        kvtest::BuiltInWorldTest::SetUp();
        kvtest::start_default_game(2);
        // The export takes paths relative to the working directory, so the test moves into an
        // empty temporary folder and makes the raytrace folder there.
        cd = std::make_unique<kvtest::ChangeDir>(dir.path());
        mkdir("raytrace", 0755);
    }
    void TearDown() override
    {
        // An animation stays open across calls, so one left open by a test that stopped early is
        // closed here, before the working directory changes back.
        pov_close();
        cd.reset();
        kvtest::BuiltInWorldTest::TearDown();
    }
    // Splits a file into lines without their newlines. A last line with no newline is kept too, so
    // a cut-off file still shows its final piece.
    std::vector<std::string> lines(const std::string &file)
    {
        std::vector<std::string> out;
        std::string text = kvtest::read_file(dir.file(file)), line;
        for (char ch : text) {
            if (ch == '\n') {
                out.push_back(line);
                line.clear();
            } else {
                line += ch;
            }
        }
        if (!line.empty())
            out.push_back(line);
        return out;
    }
    // Counts the lines that start with p. The opening bracket in prefixes such as "Body (" keeps
    // "BodyCapsule (" and "BodySphere (" from being counted along with it.
    static int count_prefix(const std::vector<std::string> &ls, const std::string &p)
    {
        int n = 0;
        for (const std::string &l : ls)
            n += l.compare(0, p.size(), p) == 0;
        return n;
    }
    // Declared before cd and therefore destroyed after it, so the process has left the folder by
    // the time the folder is removed.
    kvtest::TempDir dir;
    std::unique_ptr<kvtest::ChangeDir> cd;
};

// Exports one still scene and checks its layout by line number: five opening lines, blood from 5
// to 516, the closing brace at 517, joints from 518 to 557, bodies from 558 to 599 and the one
// impact at 600.
TEST_F(PovTest, ASceneOfTwoPlayersHoldsEveryBloodDropTheirJointsAndBodiesAndTheFreshImpacts)
{
    ground_impacts[0].fade = 50;
    ground_impacts[0].frame = 3;
    ground_impacts[0].pos[0] = 1.5;
    ground_impacts[0].pos[1] = -2.0;
    ground_impacts[1].fade = 100; // fresh, but not of this frame
    ground_impacts[1].frame = ws->match_frame + 1;
    blood[0].owner = -1;
    ASSERT_EQ(povshot("raytrace/scene.pov"), 0);
    std::vector<std::string> ls = lines("raytrace/scene.pov");
    ASSERT_EQ(ls.size(), 601u); // 5 + 512 + 1 + 40 + 42 + 1
    EXPECT_EQ(ls[0], "#version 3.7;");
    EXPECT_EQ(ls[1], "#declare CameraFov = 50.000000;");
    EXPECT_EQ(ls[2], "#include \"glossy.inc\"");
    EXPECT_EQ(ls[3].compare(0, 7, "Camera("), 0);
    EXPECT_EQ(ls[4], "blob {");
    EXPECT_EQ(count_prefix(ls, "Blood ("), 512);
    EXPECT_EQ(ls[4 + 513], "}");
    EXPECT_EQ(count_prefix(ls, "Joint ("), 40);
    // The macro name depends on the shape of each body part, so the three counts are added to
    // reach 21 parts for each of two players.
    EXPECT_EQ(count_prefix(ls, "Body (") + count_prefix(ls, "BodyCapsule (") +
                  count_prefix(ls, "BodySphere ("),
              42);
    // Player 0's twenty joints come first: the first names joint 0, and
    // the 21st line is player 1's joint 0 again.
    EXPECT_NE(ls[518].find("// NECK"), std::string::npos) << ls[518];
    EXPECT_NE(ls[538].find("// NECK"), std::string::npos) << ls[538];
    const dReal *j0 = dGeomGetPosition(get_player(0)->body_geoms[0]);
    (void)j0;
    // Blood owned by nobody takes palette colour 20.
    float rgb[3];
    // The expected text is built from the palette itself and not from fixed numbers, so a change
    // to that palette colour does not break the test.
    get_color(20, rgb);
    char want[64];
    snprintf(want, sizeof want, "%.2f, %.2f, %.2f)", rgb[0], rgb[1], rgb[2]);
    EXPECT_NE(ls[5].find(want), std::string::npos) << ls[5];
    // One impact: t 50 gives radius 10 and alpha 1/8.
    ASSERT_EQ(count_prefix(ls, "Impact ("), 1);
    const std::string &imp = ls.back();
    // Only the start of the line is compared, which holds the position, the radius and the fade
    // value. The alpha at its end is checked on its own below.
    EXPECT_EQ(imp.rfind("Impact (1.500000, -2.000000, 0.010000, 10.000000, 50.000000, ", 0), 0u)
        << imp;
    EXPECT_NE(imp.find(", 0.125000) // DQ impact"), std::string::npos) << imp;
}

// An animation is one file with a block per frame, chosen at render time by frame number. The test
// records three frames, checks the structure, and then makes sure that printing after the close
// adds nothing.
TEST_F(PovTest, AnAnimationHoldsOneCaseBlockPerFrameAndEndsTheSwitch)
{
    ASSERT_EQ(pov_open("raytrace/animation.pov"), 0);
    // A second animation cannot open while one records.
    EXPECT_EQ(pov_open("raytrace/other.pov"), 1);
    for (int n = 1; n <= 3; n++)
        pov_print_frame(n);
    EXPECT_EQ(pov_close(), 0);
    std::vector<std::string> ls = lines("raytrace/animation.pov");
    ASSERT_GT(ls.size(), 3u);
    EXPECT_EQ(ls[0], "#version 3.7;");
    EXPECT_EQ(ls[2], "#include \"glossy.inc\"");
    EXPECT_EQ(ls[3], "#switch (frame_number)");
    EXPECT_EQ(ls[4], "#case (1)");
    EXPECT_EQ(count_prefix(ls, "#case ("), 3);
    EXPECT_EQ(count_prefix(ls, "#break"), 3);
    EXPECT_EQ(count_prefix(ls, "Blood ("), 3 * 512);
    // Looks for the third block by its whole line, which shows that the number passed to
    // pov_print_frame() is the one written.
    int third = -1;
    for (size_t i = 0; i < ls.size(); i++)
        if (ls[i] == "#case (3)")
            third = (int)i;
    EXPECT_GT(third, 0);
    EXPECT_EQ(ls.back(), "#end");
    // With none open, frames and the close do nothing.
    pov_print_frame(4);
    EXPECT_EQ(pov_close(), 0);
    // ls was read before the extra print and close, so equal line counts mean that both left the
    // file alone.
    EXPECT_EQ(ls.size(), lines("raytrace/animation.pov").size());
}

// The export must stay inside the raytrace folder. Each refused name is tried on both ways of
// opening a file, and afterwards the files outside the folder are compared with their state
// before.
TEST_F(PovTest, OnlyPlainNamesInTheRaytraceFolderAreWrittenAndAFailedWriteIsAFailure)
{
    kvtest::write_file(dir.file("target"), "keep");
    // The link has a plain name inside the folder but leads out of it, so a check of the name
    // alone would let it through and overwrite target.
    symlink("../target", "raytrace/link.pov");
    for (const char *bad : {"raytrace/../escape.pov", "raytrace/sub/x.pov", "raytrace/", "x.pov",
                            "/tmp/x.pov", "raytrace/link.pov", "raytrace/.."}) {
        EXPECT_EQ(povshot(bad), 1) << bad;
        EXPECT_EQ(pov_open(bad), 1) << bad;
    }
    EXPECT_EQ(kvtest::read_file(dir.file("target")), "keep");
    // The first bad name would have made this file next to the raytrace folder. The return value
    // alone could not show that nothing was created.
    struct stat st;
    EXPECT_NE(stat(dir.file("escape.pov").c_str(), &st), 0);

    // The folder missing: nothing is made.
    rmdir("raytrace/sub");
    // Runs the export while writes are cut short by a size limit, to show that a partly written
    // file is reported as a failure. The helper gives "ok", a text starting with "skip" where the
    // fault cannot be set up, or a description of what went wrong.
    std::string err = kvtest::save_under_fault(
        kvtest::SaveFault::size_limit, dir.path() + "/raytrace", dir.path() + "/raytrace/full.pov",
        [] { return povshot("raytrace/full.pov"); });
    if (err.rfind("skip", 0) == 0)
        GTEST_SKIP() << err;
    EXPECT_EQ(err, "ok");
}

} // namespace

namespace
{

// Debian's POV-Ray reads what the game writes with the shipped macros.
TEST_F(PovTest, PovRayRendersASceneAndAnAnimationWithTheShippedMacros)
{
    // The renderer is a separate program, so its absence skips the test and does not fail it.
    if (access("/usr/bin/povray", X_OK) != 0)
        GTEST_SKIP() << "povray is not installed (tools/install-deps.sh installs it)";
    std::string inc = kvtest::read_file(std::string(KV_TEST_RESOURCES) + "/raytrace/glossy.inc");
    ASSERT_FALSE(inc.empty());
    // The exported scene includes glossy.inc by its bare name and POV-Ray runs inside raytrace, so
    // the macros have to lie beside the scene.
    kvtest::write_file(dir.file("raytrace/glossy.inc"), inc);
    ground_impacts[0].fade = 50;
    ASSERT_EQ(povshot("raytrace/scene.pov"), 0);
    ASSERT_EQ(pov_open("raytrace/animation.pov"), 0);
    pov_print_frame(1);
    pov_print_frame(2);
    ASSERT_EQ(pov_close(), 0);
    // The extra options set the first and last frame of the animation to 1 and 2, the same numbers
    // that were recorded. POV-Ray then adds the frame number to the output name.
    struct {
        const char *file, *extra;
    } runs[] = {{"scene", ""}, {"animation", " +KFI1 +KFF2"}};
    for (auto &r : runs) {
        // A small picture keeps the run short, since only success matters and not the image. -D
        // turns the display window off, +FN asks for PNG, and all output goes to a log that is
        // shown if the run fails.
        std::string cmd = std::string("cd raytrace && povray +I") + r.file + ".pov +O" + r.file +
                          ".png +W48 +H36 -D -V +FN" + r.extra + " >" + r.file + ".log 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0)
            << kvtest::read_file(dir.file(std::string("raytrace/") + r.file + ".log"));
    }
    struct stat st;
    EXPECT_EQ(stat("raytrace/scene.png", &st), 0);
    EXPECT_EQ(stat("raytrace/animation1.png", &st), 0);
    EXPECT_EQ(stat("raytrace/animation2.png", &st), 0);
    // POV-Ray can finish with success and still warn about the scene, so the logs are searched as
    // well.
    for (auto &r : runs) {
        std::string log = kvtest::read_file(dir.file(std::string("raytrace/") + r.file + ".log"));
        EXPECT_EQ(log.find("Warning:"), std::string::npos) << r.file << ": " << log;
    }
}

// A povshot before the first drawn frame once wrote a camera on its own
// target (both at the origin), which POV-Ray refuses to parse.
TEST_F(PovTest, ASceneBeforeTheFirstFrameHasACameraPovRayTakes)
{
    if (access("/usr/bin/povray", X_OK) != 0)
        GTEST_SKIP() << "povray is not installed (tools/install-deps.sh installs it)";
    kvtest::write_file(dir.file("raytrace/glossy.inc"),
                       kvtest::read_file(std::string(KV_TEST_RESOURCES) + "/raytrace/glossy.inc"));
    const float origin[3] = {0, 0, 0};
    // The camera vectors are global and copied out first, because the test overwrites both with
    // the origin.
    const float saved_at[3] = {lookat[0], lookat[1], lookat[2]};
    const float saved_from[3] = {lookfrom[0], lookfrom[1], lookfrom[2]};
    dsSetLookAt(origin);
    dsSetLookFrom(origin);
    // The result is kept and checked only after the camera is restored: an ASSERT here would leave
    // the test at once and pass the zeroed camera on to later tests.
    int rc = povshot("raytrace/first.pov");
    dsSetLookAt(saved_at);
    dsSetLookFrom(saved_from);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(std::system("cd raytrace && povray +Ifirst.pov +Ofirst.png +W48 +H36 -D -V +FN "
                          ">first.log 2>&1"),
              0)
        << kvtest::read_file(dir.file("raytrace/first.log"));
    struct stat st;
    EXPECT_EQ(stat("raytrace/first.png", &st), 0);
}

// The game's field of view is vertical: a point 20 degrees above the view
// axis of a 50-degree view lands at the same height in a wide render as on
// the game's screen.
TEST_F(PovTest, PovRayFramesTheSceneWithTheGamesVerticalFieldOfView)
{
    if (access("/usr/bin/povray", X_OK) != 0)
        GTEST_SKIP() << "povray is not installed (tools/install-deps.sh installs it)";
    kvtest::write_file(dir.file("raytrace/glossy.inc"),
                       kvtest::read_file(std::string(KV_TEST_RESOURCES) + "/raytrace/glossy.inc"));
    ASSERT_EQ(povshot("raytrace/scene.pov"), 0);
    // The exported opening lines, then a camera along y and one red marker.
    std::vector<std::string> ls = lines("raytrace/scene.pov");
    // Keeps everything before the exported camera, including the field of view and the include
    // line, so the picture is framed by the game's own opening lines and a camera the test knows.
    std::string text;
    for (const std::string &l : ls) {
        if (l.rfind("Camera(", 0) == 0)
            break;
        text += l + "\n";
    }
    // The camera is 5 units away from the marker's plane at height 1, so 20 degrees up means 5 *
    // tan(20), about 1.82, above the axis. The marker therefore sits at a height of about 2.82.
    const double up = 5.0 * tan(20.0 * M_PI / 180.0);
    char marker[256];
    // Full emission and no diffuse light make the marker pure red whatever lights the included
    // macros set up, so it can be found by colour alone.
    snprintf(marker, sizeof marker,
             "Camera(0, -5, 1,  0, 0, 1)\nsphere { <0, 0, %f>, 0.08 pigment { rgb <1, 0, 0> } "
             "finish { emission 1 diffuse 0 } no_shadow }\n",
             1.0 + up);
    kvtest::write_file(dir.file("raytrace/fov.pov"), text + marker);
    // Rendered wide at 160 by 90, because the horizontal and the vertical reading of the angle
    // differ only when the picture is not square. +FP asks for PPM, and -A keeps the marker's edge
    // unblended.
    ASSERT_EQ(std::system("cd raytrace && povray +Ifov.pov +Ofov.ppm +W160 +H90 -D -V +FP -A "
                          ">fov.log 2>&1"),
              0)
        << kvtest::read_file(dir.file("raytrace/fov.log"));
    std::string img = kvtest::read_file(dir.file("raytrace/fov.ppm"));
    // A binary PPM: its header, then the rows.
    ASSERT_EQ(img.rfind("P6", 0), 0u);
    ASSERT_GT(img.size(), (size_t)160 * 90 * 3);
    // Three bytes per pixel make 43200 bytes of picture. Counting back from the end finds the
    // first row without parsing the header, whose length can vary.
    const size_t at = img.size() - (size_t)160 * 90 * 3;
    int red_row = -1;
    for (int y = 0; y < 90 && red_row < 0; y++) {
        // Walks down the middle column, x = 80, and stops at the first red pixel, which is the top
        // edge of the marker.
        const unsigned char *p = (const unsigned char *)img.data() + at + (y * 160 + 80) * 3;
        if (p[0] > 200 && p[1] < 60 && p[2] < 60)
            red_row = y;
    }
    // 45 - 45 * tan(20) / tan(25) = 9.9; the marker is a few rows tall.
    EXPECT_GE(red_row, 6);
    // A unit is about 19.3 rows high at this distance, so the radius of 0.08 is about 1.5 rows and
    // the top edge falls near row 8. If the 50 degrees were taken as the width of the view, the
    // marker would lie above the picture, red_row would stay -1 and the lower bound would fail.
    EXPECT_LE(red_row, 11);
}

} // namespace

// ---- Tube extrusion

namespace
{

// A hair strand's extrusion inputs as the renderers build them: n strand
// points going up from a head at the origin, s slices.
struct Strand {
    // The array sizes set the limits: s may be at most 10, as the contour repeats its first point,
    // and n at most 10, as the path has two extra points in front.
    int n, s;
    double contour[11][2];
    double path[12][3];
    double xform[12][2][3];
    double up[3] = {0, 0, 1};
    Strand(int n_, int s_, double bend = 0.0) : n(n_), s(s_)
    {
        // A unit circle cut into s parts. The real thickness of the strand comes from xform, not
        // from here.
        for (int k = 0; k < s; k++) {
            contour[k][0] = cos(2 * M_PI * k / s);
            contour[k][1] = sin(2 * M_PI * k / s);
        }
        // The closing point is copied and not computed, because cos and sin of a full turn are
        // rounded and would leave a tiny gap in the seam.
        contour[s][0] = contour[0][0];
        contour[s][1] = contour[0][1];
        for (int k = 0; k < n + 2; k++) {
            // Entries 0 and 1 are both the head centre, and strand point j starts at entry 2.
            // Point 0 is at height 0.2, and each further point is 0.1 higher. A bend of 0.02 moves
            // point 3 sideways by 0.02 * 9 = 0.18.
            const int j = k - 2;
            path[k][0] = j < 0 ? 0.0 : bend * j * j;
            path[k][1] = j < 0 ? 0.0 : 0.05 * j;
            path[k][2] = j < 0 ? 0.0 : 0.2 + 0.1 * j;
            const double r = 0.05;
            // Scales the unit circle to a radius of 0.05 with no shift, the same for every path
            // point.
            double m[2][3] = {{r, 0, 0}, {0, r, 0}};
            memcpy(xform[k], m, sizeof m);
        }
    }
    int run(VERTEX *out, int capacity)
    {
        // The contour is passed twice because the normals of a circle around the origin point the
        // same way as its points.
        return extrusion_angle_join2(s + 1, contour, contour, up, n + 2, path, xform, out,
                                     capacity);
    }
};

TEST(TubeExtrusion, AStrandFillsItsVertexCountAndLeavesTheRestOfTheBuffer)
{
    // The counts follow 6(n - 1)(s + 1) + 6(s - 1). For 10 points and 10 slices that is 594 + 54 =
    // 648, and for 2 points and 5 slices 36 + 24 = 60.
    struct Case {
        int n, s, want;
    } cases[] = {{10, 10, 648}, {2, 5, 60}, {5, 3, 6 * 4 * 4 + 6 * 2}};
    for (const Case &c : cases) {
        for (double bend : {0.0, 0.02}) {
            std::vector<VERTEX> buf(714);
            // The buffer is filled with a byte pattern that is unlikely to occur in a real vertex,
            // so a write past the returned count shows up in the comparison.
            VERTEX sentinel;
            memset(&sentinel, 0x5a, sizeof sentinel);
            std::fill(buf.begin(), buf.end(), sentinel);
            // The texture mode is global and stays as the last caller left it, so the test sets it
            // for each run.
            set_texture_mode(10);
            Strand st(c.n, c.s, bend);
            EXPECT_EQ(st.run(buf.data(), 714), c.want) << c.n << " " << c.s;
            for (int i = c.want; i < 714; i++)
                ASSERT_EQ(0, memcmp(&buf[i], &sentinel, sizeof sentinel)) << i;
            // Every written normal has unit length.
            for (int i = 0; i < c.want; i++) {
                const VERTEX &v = buf[i];
                ASSERT_NEAR(v.normal[0] * v.normal[0] + v.normal[1] * v.normal[1] + v.normal[2] * v.normal[2], 1.0f, 1e-3) << i;
            }
        }
    }
}

TEST(TubeExtrusion, TheCapacityBoundsTheWritesAndBadInputsGiveNothing)
{
    std::vector<VERTEX> buf(700);
    VERTEX sentinel;
    memset(&sentinel, 0x33, sizeof sentinel);
    std::fill(buf.begin(), buf.end(), sentinel);
    Strand st(10, 10);
    // The result is the number of vertices the whole strand needs, not the number written. A
    // caller must limit it to its capacity before it draws.
    EXPECT_EQ(st.run(buf.data(), 100), 648);
    for (int i = 100; i < 700; i++)
        ASSERT_EQ(0, memcmp(&buf[i], &sentinel, sizeof sentinel)) << i;
    // With no buffer and no capacity the same number comes back, so the size can be asked for
    // before anything is allocated.
    EXPECT_EQ(st.run(nullptr, 0), 648);

    // Fewer than four path points draw nothing.
    Strand short_one(1, 5);
    // One strand point and the two in front make three path points, one short of the minimum.
    EXPECT_EQ(short_one.run(buf.data(), 700), 0);

    // A mode beyond the table acts as mode 0: no coordinates.
    EXPECT_EQ(set_texture_mode(200), 200);
    // The returned mode was the requested 200, even though the extrusion then treats it as 0. With
    // 3 points and 4 slices, 6 * 2 * 5 = 60 vertices belong to the tube itself, and those are the
    // ones checked.
    Strand plain(3, 4);
    ASSERT_GT(plain.run(buf.data(), 700), 0);
    for (int i = 0; i < 6 * 2 * 5; i++)
        ASSERT_TRUE(buf[i].texcoord[0] == 0.0f && buf[i].texcoord[1] == 0.0f) << i;
    set_texture_mode(1);
    plain.run(buf.data(), 700);
    float vmax = 0;
    for (int i = 0; i < 60; i++)
        vmax = std::max(vmax, buf[i].texcoord[1]);
    EXPECT_GT(vmax, 0.0f); // the path length runs along the tube
    // Back to no coordinates, since the mode would otherwise carry over into whatever runs next.
    set_texture_mode(0);
}

TEST(TubeExtrusion, AnUpVectorAlongTheStrandIsReportedAndReplaced)
{
    Strand st(4, 5);
    // A straight vertical strand from the head centre.
    for (int k = 2; k < 6; k++) {
        // Removing the slight lean on y leaves the strand pointing straight along z, the same
        // direction as up. The frame of the tube cannot be built from two parallel directions.
        st.path[k][0] = st.path[k][1] = 0.0;
    }
    std::vector<VERTEX> buf(714);
    // Reported once in a thousand such strands.
    testing::internal::CaptureStderr();
    int n = 0;
    // The warning has a counter that lives across calls, and other strands may already have moved
    // it. A full thousand runs passes the reporting point wherever the counter stood.
    for (int i = 0; i < 1000; i++)
        n = st.run(buf.data(), 714);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Extrusion: Warning: contour up vector parallel to tubing direction \n"),
              std::string::npos)
        << err;
    // The replaced up vector must give the complete tube, 108 + 24 = 132 vertices, and not a
    // shortened one.
    EXPECT_EQ(n, 6 * 3 * 6 + 6 * 4);
    // A cross product of parallel vectors is zero, and dividing by its length would give NaN, so
    // positions and normals are searched for it.
    for (int i = 0; i < n; i++)
        ASSERT_FALSE(std::isnan(buf[i].position[0]) || std::isnan(buf[i].normal[2])) << i;
}

// Builds a path in which one segment cannot be cut by the plane at its joint. That segment has to
// be left out, while the others are still drawn.
TEST(TubeExtrusion, ASegmentFoldedOntoTheContourPlaneEmitsNothing)
{
    // The strand turns back at a right angle so that the joint plane holds
    // the next segment's direction: its cut has no z.
    Strand st(4, 4);
    const double pts[6][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 2}, {1, 0, 2}};
    memcpy(st.path, pts, sizeof pts);
    std::vector<VERTEX> buf(714);
    const int n = st.run(buf.data(), 714);
    // The full count for 4 points and 4 slices would be 90 + 18 = 108. Fewer than that shows that
    // something was skipped, and divisibility by three shows that whole triangles were dropped.
    EXPECT_LT(n, 6 * 5 * 3 + 6 * 3);
    EXPECT_EQ(n % 3, 0);
}

} // namespace

namespace
{

// Flame numbers from item lines beyond int are held to +-1e9 in the raw
// value.
TEST(FlameParameters, RawValuesBeyondIntSaturate)
{
    custom_flame_t f;
    memset(&f, 0, sizeof f);
    // 4.4e19 is far beyond what an int can hold, and converting such a float directly is undefined
    // in C++. The value therefore has to be limited before the conversion.
    set_flame(&f, 20, 4.4e19f);
    EXPECT_EQ(f.raw[20], 1000000000);
    set_flame(&f, 20, -4.4e19f);
    EXPECT_EQ(f.raw[20], -1000000000);
    set_flame(&f, 20, NAN);
    // NaN is neither above nor below a limit, so plain clamping would let it through. It has to
    // become 0 by a case of its own.
    EXPECT_EQ(f.raw[20], 0);
    set_flame(&f, 21, 12.7f);
    // Values within the range lose their fraction and are not rounded: 12.7 becomes 12.
    EXPECT_EQ(f.raw[21], 12);
}

} // namespace

// ---- The item pass

namespace
{

// Records the item calls of the pass: which object, where, with which
// texture, colour and coloured flag.
class ItemRecorder : public Render
{
  public:
    ItemRecorder() : Render(NoResources()) {}
    void PrimitiveObjDump() override {}
    // Holds copies of position, rotation and scale, so a record stays readable after the pass has
    // moved on. The texture is only an address to compare.
    struct Call {
        std::string what;
        int player, slot;
        float pos[3], R[12], scale[3];
        Texture2 *texture;
        bool coloured;
        float colour[4];
    };
    // The colour is set by a call of its own before an object is drawn. It is remembered here, and
    // add() puts it into each record, which ties the colour to the object that was drawn with it.
    void SetColorAlpha(float r, float g, float b, float a) override
    {
        colour[0] = r;
        colour[1] = g;
        colour[2] = b;
        colour[3] = a;
    }
    void add(const char *what, int player, int slot, const float *pos, const float *R,
             const float *scale, Texture2 *t, bool c)
    {
        Call k;
        k.what = what;
        k.player = player;
        k.slot = slot;
        // The sizes come from the arrays in the record: 3, 12 and 3 floats are read, so the
        // caller's pointers must have at least that many behind them.
        memcpy(k.pos, pos, sizeof k.pos);
        memcpy(k.R, R, sizeof k.R);
        memcpy(k.scale, scale, sizeof k.scale);
        k.texture = t;
        k.coloured = c;
        memcpy(k.colour, colour, sizeof k.colour);
        calls.push_back(k);
    }
    void DrawFloorObj(int p, int slot, const float *pos, const float *R, const float *scale,
                      Texture2 *t, Texture2 *, bool c) override
    {
        add("floor", p, slot, pos, R, scale, t, c);
    }
    void DrawBeltObj(int p, const float *pos, const float *R, const float *scale, Texture2 *t,
                     Texture2 *, bool c) override
    {
        add("belt", p, 0, pos, R, scale, t, c);
    }
    void DrawFlagObj(int p, const float *pos, const float *R, const float *scale, Texture2 *t,
                     Texture2 *, bool c) override
    {
        add("flag", p, 0, pos, R, scale, t, c);
    }
    void DrawUsergroupObj(int p, const float *pos, const float *R, const float *scale, Texture2 *t,
                          Texture2 *, bool c) override
    {
        add("badge", p, 0, pos, R, scale, t, c);
    }
    // Returns copies, so a result stays valid when a test clears calls and runs the pass again.
    std::vector<Call> of(const std::string &what) const
    {
        std::vector<Call> out;
        for (const Call &c : calls)
            if (c.what == what)
                out.push_back(c);
        return out;
    }
    float colour[4] = {0, 0, 0, 0};
    std::vector<Call> calls;
};

// Runs the item pass on a real two-player game with the recorder in place of the renderer. The
// pass reads options, game state and player records, all of them global, so the fixture sets each
// to a known value and puts options and game state back afterwards.
class ItemPassTest : public kvtest::BuiltInWorldTest
{
  protected:
    void SetUp() override
    {
        kvtest::BuiltInWorldTest::SetUp();
        kvtest::start_default_game(2);
        // Removes every item of every player, so that only what a test adds can be drawn and
        // counted.
        for (int i = 0; i < MAX_PLAYERS; i++)
            memset(&get_player(i)->custom, 0, sizeof(custom_t));
        saved_render = render;
        render = &rec;
        saved_gs = *get_gamestate();
        // The old values must be stored before the next loop sets all six options to 1.
        for (int id : {OPT_OBJ, OPT_HAIR, OPT_KAVO, OPT_UKE, OPT_P3, OPT_P4})
            saved.push_back({id, options[id].value});
        for (int id : {OPT_OBJ, OPT_HAIR, OPT_KAVO, OPT_UKE, OPT_P3, OPT_P4})
            options[id].value = 1;
        // The plain case: no replay, no online game and nobody selected. Tests change these fields
        // only for the condition they are about.
        get_gamestate()->replay_mode = 0;
        get_gamestate()->game_type = 0;
        get_gamestate()->selected_player = -1;
    }
    void TearDown() override
    {
        render = saved_render;
        *get_gamestate() = saved_gs;
        for (auto &s : saved)
            options[s.first].value = s.second;
        kvtest::BuiltInWorldTest::TearDown();
    }
    static custom_obj_t item(int attach, int colour, bool dynamic = false)
    {
        // The fields are filled by position. The fourth, 0.5, is what later shows as the alpha of
        // the drawn item, and the sixth is the dynamic flag.
        custom_obj_t o = {1, attach, colour, 0.5f, 0, dynamic ? 1 : 0, 0, 0, 0};
        return o;
    }
    ItemRecorder rec;
    Render *saved_render = nullptr;
    gamestate_t saved_gs;
    std::vector<std::pair<int, int>> saved;
};

TEST_F(ItemPassTest, FloorObjectsPairOnlyWithEqualNonZeroValuesAndPlayer1sIsTurned)
{
    // The last field says whether player 1's object appears. Alone, it appears with any value.
    // With both players' objects enabled, the two values must be equal and not zero, so 7 and 7
    // pass while 7 and 8 or 0 and 0 do not.
    struct Case {
        bool p0, p1;
        int v0, v1;
        bool shows1;
    } cases[] = {
        {true, true, 7, 7, true},  {true, true, 7, 8, false},  {true, true, 0, 0, false},
        {false, true, 0, 3, true}, {true, false, 7, 7, false},
    };
    for (const Case &c : cases) {
        rec.calls.clear();
        // The seventh field is the value that is compared between the two players, and the first
        // switches the object on.
        custom_obj_t a = {c.p0, 0, 10, 1.0f, 0, 0, c.v0, 0, 0};
        custom_obj_t b = {c.p1, 0, 10, 1.0f, 0, 0, c.v1, 0, 0};
        get_player(0)->custom.obj_floors[2] = a;
        get_player(1)->custom.obj_floors[2] = b;
        draw_player_items(true, true);
        auto floors = rec.of("floor");
        int shown1 = 0;
        for (auto &f : floors) {
            EXPECT_EQ(f.slot, 2);
            EXPECT_FLOAT_EQ(f.pos[0], 1.0f);
            EXPECT_FLOAT_EQ(f.pos[1], -0.1f);
            // Both objects stand at the same place, and -1 in the first entry means that player
            // 1's is turned half round.
            EXPECT_FLOAT_EQ(f.R[0], f.player == 1 ? -1.0f : 1.0f);
            shown1 += f.player == 1;
        }
        EXPECT_EQ(shown1, c.shows1 ? 1 : 0) << c.v0 << " " << c.v1;
    }
    // A dynamic floor object scales with the dojo.
    rec.calls.clear();
    // The last case left player 0's object switched on, and this part relies on that.
    get_player(0)->custom.obj_floors[2].dynamic = 1;
    get_gamerules()->dojosize = 400;
    draw_player_items(true, true);
    ASSERT_FALSE(rec.of("floor").empty());
    // A dojo size of 400 gives a scale of 4, so the factor is the size divided by 100.
    EXPECT_FLOAT_EQ(rec.of("floor")[0].scale[0], 4.0f);
}

TEST_F(ItemPassTest, BeltFlagAndBadgeSitOnTheirAttachPointAndTheFlagPicksItsTexture)
{
    player_t *p = get_player(0);
    // Attach values 0 to 20 name a body part and 21 to 40 a joint, so 26 is joint 5. The badge's
    // 41 is the first value beyond both, and it is therefore not drawn at all.
    p->custom.obj_belt = item(21 + 5, 10); // joint 5
    p->custom.obj_flag = item(3, 14, true);
    p->custom.obj_usergroup = item(41, 16); // outside 0..40
    // The entries in want are taken before the tables below are filled, so they are set again
    // afterwards.
    struct {
        int shading, extra2;
        Texture2 *want;
    } flags[] = {{1, 17, flag_obj_texture[0]}, {0, 17, flag_atlas[0]}, {0, 300, flag_atlas[1]}};
    // Three distinct records, only compared (no GL here to make real ones).
    static char slots[3];
    // Three different addresses that stand for textures. The recorder only compares them, and they
    // must not be dereferenced, because there is no texture object behind them.
    Texture2 *own = reinterpret_cast<Texture2 *>(&slots[0]),
             *a0 = reinterpret_cast<Texture2 *>(&slots[1]),
             *a1 = reinterpret_cast<Texture2 *>(&slots[2]);
    flag_obj_texture[0] = own;
    flag_atlas[0] = a0;
    flag_atlas[1] = a1;
    flags[0].want = own;
    flags[1].want = a0;
    flags[2].want = a1;
    // A shaded flag takes the player's own texture whatever extra2 says. Otherwise extra2 selects
    // the atlas: 17 is in the first and 300 in the second.
    for (auto &f : flags) {
        rec.calls.clear();
        p->custom.obj_flag.shading = f.shading;
        p->custom.obj_flag.extra2 = f.extra2;
        draw_player_items(true, true);
        auto flag = rec.of("flag");
        ASSERT_EQ(flag.size(), 1u);
        EXPECT_EQ(flag[0].texture, f.want) << f.shading << " " << f.extra2;
    }
    // The made-up addresses are taken out of the tables again, so that no later code uses them as
    // textures.
    flag_obj_texture[0] = nullptr;
    flag_atlas[0] = flag_atlas[1] = nullptr;

    // rec still holds the pass from the last round of the loop. The belt did not change between
    // rounds, so any of them would do.
    auto belt = rec.of("belt");
    ASSERT_EQ(belt.size(), 1u);
    dVector3 anchor;
    dJointGetHingeAnchor(p->hinges[5], anchor);
    for (int i = 0; i < 3; i++)
        EXPECT_FLOAT_EQ(belt[0].pos[i], (float)anchor[i]);
    // A joint has an anchor point but no rotation of its own, so the item takes its rotation from
    // the body that belongs to the joint.
    const dReal *R = dBodyGetRotation(p->body_ids[get_body_from_joint(5)]);
    for (int i = 0; i < 12; i++)
        EXPECT_FLOAT_EQ(belt[0].R[i], (float)R[i]);
    EXPECT_FLOAT_EQ(belt[0].colour[3], 0.5f);
    // The flag on the stomach box scales with its sides.
    dVector3 side;
    dGeomBoxGetLengths(p->body_geoms[3], side);
    auto flag = rec.of("flag");
    // The flag was made dynamic, so its scale is the side lengths of the body part it sits on.
    EXPECT_FLOAT_EQ(flag[0].scale[0], (float)side[0]);
    EXPECT_FLOAT_EQ(flag[0].scale[2], (float)side[2]);
    EXPECT_TRUE(rec.of("badge").empty());

    // The selected player's item under the pointer fades to 0.66.
    rec.calls.clear();
    get_gamestate()->selected_player = 0;
    // The same number as the belt's attach value, so joints count on from the body parts here too.
    // The alpha of 0.5 is multiplied by 0.66 and becomes 0.33.
    get_gamestate()->selected_body = 26;
    draw_player_items(true, true);
    EXPECT_FLOAT_EQ(rec.of("belt")[0].colour[3], 0.66f * 0.5f);
}

TEST_F(ItemPassTest, OnlineFiguresOutsideTheBoutAreFaintAndUncolouredAndObjOffDrawsNone)
{
    for (int i = 0; i < 2; i++)
        get_player(i)->custom.obj_belt = item(3, 10);
    // An online game with one bout: player 0 is in it, and player 1 is outside. Both belts are
    // drawn, and the coloured flag is what separates them.
    get_gamestate()->game_type = 1;
    get_gamestate()->num_bouts = 1;
    draw_player_items(true, true);
    auto belts = rec.of("belt");
    ASSERT_EQ(belts.size(), 2u);
    EXPECT_TRUE(belts[0].coloured);
    EXPECT_FALSE(belts[1].coloured);
    EXPECT_EQ(belts[1].player, 1);

    rec.calls.clear();
    // With the option off nothing may be drawn, not even the floor object added on the next line.
    // The option must also keep its value, because the pass is not allowed to change a user's
    // setting.
    options[OPT_OBJ].value = 0;
    get_player(0)->custom.obj_floors[0] = item(0, 10);
    draw_player_items(true, true);
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_EQ(options[OPT_OBJ].value, 0);
    options[OPT_OBJ].value = 1;
    // The first argument set to false has the same effect as the option, and here too the option
    // has to stay as it was.
    draw_player_items(false, true);
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_EQ(options[OPT_OBJ].value, 1);
}

} // namespace
