/*
 * Checks how a trail emitter turns the moving ends of a limb into a ribbon of fading segments,
 * first alone and then driven by a running match. addParticle compares the two new end points with
 * the remembered ones and takes a slot from a fixed pool when they have moved enough. update ages
 * and fades the segments, gives expired slots back and refreshes the vertices and num_drawn, so
 * drawn counts are read after it. The later tests cover the choice of limb colours and the global
 * emitter table that update_trails and reset_trails work on.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "kv_custom.h"
#include "match_fixture.h"
#include "palette.h"
#include "struct.h"
#include "trail_emitter.h"

namespace
{

// Ends A and B of a limb at two moments: 0.5 apart in y, and moved by 1 in x between the moments.
// The distance of 1 makes the expected u exactly 2.
const float A0[3] = {0, 0, 1}, B0[3] = {0, 0.5f, 1};
const float A1[3] = {1, 0, 1}, B1[3] = {1, 0.5f, 1};
const float START[4] = {1, 0, 0, 0.6f}, END[4] = {0, 0, 1, 0.15f};

void colour(TrailEmitter &t)
{
    t.enabled = true;
    t.setColors(START, END);
}

TEST(TrailEmitter, AFreshTrailIsEmptyWhiteAndTakesSlotZeroFirst)
{
    TrailEmitter t(8, 50);
    EXPECT_EQ(t.max_segments, 8);
    EXPECT_EQ(t.num_free, 8);
    // Free slots are taken from the top of a stack, at index num_free - 1. Slot 0 lies on top, so
    // the first segment lands in segments[0], which the tests below read.
    EXPECT_EQ(t.free_slots[7], 0);
    EXPECT_EQ(t.num_drawn, 0);
    EXPECT_FALSE(t.moving);
    EXPECT_TRUE(t.visible);
    EXPECT_EQ(t.texture, nullptr);
    EXPECT_EQ(t.last_a.r, 1.0f);
    // Four corners for each of 8 segments make 32 vertices, so 31 is the last.
    EXPECT_EQ(t.vertices[31].a, 1.0f);
}

TEST(TrailEmitter, SegmentsJoinTheLastEndsToTheNewOnes)
{
    TrailEmitter t(8, 50);
    colour(t);
    t.addParticle(A0, B0, 1.0f);
    EXPECT_EQ(t.num_free, 8) << "the first emission only records the ends";
    EXPECT_TRUE(t.moving);
    t.addParticle(A1, B1, 1.0f);
    ASSERT_EQ(t.num_free, 7);
    // Corners run new A, new B, old B, old A. End A carries the START colour and v 1, end B the
    // END colour and v 0.
    const trail_segment_t &s = t.segments[0];
    EXPECT_EQ(s.life, 50);
    EXPECT_EQ(s.corners[0].x, 1.0f);
    EXPECT_EQ(s.corners[0].u, 2.0f) << "u runs at twice the distance end A moved";
    EXPECT_EQ(s.corners[0].v, 1.0f);
    EXPECT_EQ(s.corners[0].r, 1.0f);
    EXPECT_EQ(s.corners[1].y, 0.5f);
    EXPECT_EQ(s.corners[1].b, 1.0f);
    EXPECT_EQ(s.corners[1].v, 0.0f);
    EXPECT_EQ(s.corners[2].x, 0.0f);
    EXPECT_EQ(s.corners[2].u, 0.0f);
    EXPECT_EQ(s.corners[3].a, 0.6f);
    EXPECT_EQ(t.last_a.u, 2.0f);
    EXPECT_EQ(t.last_b.u, 2.0f);
    t.update(1);
    EXPECT_EQ(t.num_drawn, 1);
}

TEST(TrailEmitter, AStillLimbAddsNothingAndTheNextSegmentStartsWhereItStood)
{
    TrailEmitter t(8, 50);
    colour(t);
    t.addParticle(A0, B0, 1);
    t.addParticle(A1, B1, 1);
    const float nudge[3] = {1.005f, 0, 1}, nudge_b[3] = {1.005f, 0.5f, 1};
    t.addParticle(nudge, nudge_b, 1);
    EXPECT_EQ(t.num_free, 7) << "moved less than 0.01 at both ends";
    t.addParticle(nudge, nudge_b, 1);
    EXPECT_EQ(t.num_free, 7) << "standing still adds nothing";
    const float far_a[3] = {2, 0, 1}, far_b[3] = {2, 0.5f, 1};
    t.addParticle(far_a, far_b, 1);
    ASSERT_EQ(t.num_free, 6);
    // The remembered ends followed the nudge to 1.005 although it added no segment. Otherwise this
    // old A corner would still be at 1.
    EXPECT_FLOAT_EQ(t.segments[1].corners[3].x, 1.005f);
}

TEST(TrailEmitter, AFullPoolAddsNothingUntilSegmentsExpire)
{
    TrailEmitter t(3, 50);
    colour(t);
    t.lifetime = 2;
    float a[3] = {0, 0, 1}, b[3] = {0, 0.5f, 1};
    // The first pass only records the ends, passes 1 to 3 fill the three slots, and the last two
    // find none free.
    for (int i = 0; i < 6; i++) {
        a[0] = b[0] = (float)i;
        t.addParticle(a, b, 1);
    }
    EXPECT_EQ(t.num_free, 0);
    t.update(1);
    EXPECT_EQ(t.num_drawn, 3);
    t.update(1);
    EXPECT_EQ(t.num_free, 3);
    EXPECT_EQ(t.num_drawn, 0);
    a[0] = b[0] = 9;
    // One call is enough for a segment here, because the ends are still remembered from before the
    // pool emptied.
    t.addParticle(a, b, 1);
    EXPECT_EQ(t.num_free, 2);
}

TEST(TrailEmitter, FadesLinearlyWithColoursAndSuddenlyWithATexture)
{
    TrailEmitter t(8, 50);
    colour(t);
    t.addParticle(A0, B0, 1);
    t.addParticle(A1, B1, 1);
    int a_zero = 0, b_zero = 0;
    // Zero means not faded yet. Alpha drops by 0.02 an update and stops at 0: 0.15 lasts 7.5
    // steps, so it is gone at the 8th. Forty updates stay below the lifetime of 50, so the segment
    // is still alive throughout.
    for (int f = 1; f <= 40 && (!a_zero || !b_zero); f++) {
        t.update(1);
        if (!b_zero && t.segments[0].corners[1].a == 0)
            b_zero = f;
        if (!a_zero && t.segments[0].corners[0].a == 0)
            a_zero = f;
    }
    EXPECT_EQ(b_zero, 8) << "0.15 at 1/50 a frame";
    EXPECT_EQ(a_zero, 30) << "0.6 at 1/50 a frame";

    TrailEmitter tex(8, 50);
    tex.enabled = true;
    const float white[4] = {1, 1, 1, 1};
    tex.setColors(white, white);
    // The fade depends only on the pointer not being null, so any address will do.
    Texture2 *any = reinterpret_cast<Texture2 *>(&tex); // never drawn here
    tex.texture = any;
    tex.addParticle(A0, B0, 1);
    tex.addParticle(A1, B1, 1);
    int zero_at = 0;
    for (int f = 1; f <= 40 && !zero_at; f++) {
        tex.update(1);
        // After 20 updates a linear fade from 1 would have left 0.6; the textured one must still
        // be above 0.9.
        if (f == 20) {
            EXPECT_GT(tex.segments[0].corners[0].a, 0.9f);
        }
        if (tex.segments[0].corners[0].a == 0)
            zero_at = f;
    }
    EXPECT_EQ(zero_at, 29);
    tex.texture = nullptr;
}

TEST(TrailEmitter, ResetColorRecoloursWhatIsDrawnUntilTheNextUpdate)
{
    TrailEmitter t(8, 50);
    colour(t);
    t.addParticle(A0, B0, 1);
    t.addParticle(A1, B1, 1);
    t.update(1);
    const float green[3] = {0, 1, 0};
    // This writes to the vertices and not to the segments, so the next update copies the segment's
    // red back. The alpha is 0.6 less one step of 0.02.
    t.resetColor(green);
    EXPECT_EQ(t.vertices[0].g, 1.0f);
    EXPECT_EQ(t.vertices[0].r, 0.0f);
    EXPECT_FLOAT_EQ(t.vertices[0].a, 0.58f) << "alpha stays";
    t.update(1);
    EXPECT_EQ(t.vertices[0].r, 1.0f);
}

TEST(TrailSetup, ColourZeroMeansNoTrailAndOthersFadeAcross)
{
    custom_t c;
    memset(&c, 0, sizeof c);
    c.trail_colors[1] = 48;
    c.trail_colors[2] = 140; // outside the palette
    trail_setup_t s[4];
    player_trail_setup(0, c, "custom/kavo", s);
    EXPECT_FALSE(s[0].enabled);
    // A colour number outside the palette counts as no trail, just like 0.
    EXPECT_FALSE(s[2].enabled);
    ASSERT_TRUE(s[1].enabled);
    float rgb[3];
    get_color(48, rgb);
    EXPECT_EQ(s[1].start_color[1], rgb[1]);
    EXPECT_EQ(s[1].start_color[3], 0.6f);
    EXPECT_EQ(s[1].end_color[3], 0.15f);
    EXPECT_EQ(s[1].texture, nullptr);
}

// The match's step runs the trails of its players' limbs.
class TrailsInAMatch : public kvtest::BuiltInWorldTest
{
  protected:
    // The fixture owns the emitters and lends them to the global table. The index is player * 4 +
    // limb.
    void SetUp() override
    {
        kvtest::BuiltInWorldTest::SetUp();
        for (int i = 0; i < 16; i++) {
            trails[i] = new TrailEmitter(256, 50);
            trail_emitters[i] = trails[i];
        }
    }
    void TearDown() override
    {
        // The table entry is cleared before the delete, so it never points at a freed emitter, and
        // the base class is torn down last.
        for (int i = 0; i < 16; i++) {
            trail_emitters[i] = nullptr;
            delete trails[i];
        }
        kvtest::BuiltInWorldTest::TearDown();
    }
    TrailEmitter *trails[16] = {};
};

TEST_F(TrailsInAMatch, EnabledLimbsGrowRibbonsAndResetEmptiesThem)
{
    kvtest::start_default_game(2);
    trails[0]->enabled = true;     // player 0's left arm
    trails[4 + 3]->enabled = true; // player 1's right leg
    player_t *p = get_player(0);
    // Only this body is moved, by hand and without a physics step, so the other player's leg stays
    // still. Of the five updates the first records the ends and the other four add a segment each.
    for (int f = 0; f < 5; f++) {
        const dReal *at = dBodyGetPosition(p->body_ids[12]);
        dBodySetPosition(p->body_ids[12], at[0] + 0.1, at[1], at[2]);
        update_trails();
    }
    EXPECT_EQ(trails[0]->num_drawn, 4);
    EXPECT_EQ(trails[1]->num_drawn, 0) << "a limb without a trail item";
    EXPECT_EQ(trails[7]->num_drawn, 0) << "a still leg";
    EXPECT_FLOAT_EQ(trails[0]->last_a.x, (float)dBodyGetPosition(p->body_ids[12])[0]);
    reset_trails();
    EXPECT_EQ(trails[0]->num_drawn, 0);
    EXPECT_EQ(trails[0]->num_free, 256);
}

} // namespace
