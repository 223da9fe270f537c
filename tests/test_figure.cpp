/*
 * Checks the fixed body and joint tables of the figure, the functions that turn indexes into names
 * and screen texts, and scale_kavo, which writes a resized figure into arrays of the caller. No
 * world or fixture is needed. The scaling tests give it local arrays and use the global tables as
 * the reference for what should come out.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "figure.h"
#include "kv_localize.h"

namespace
{

TEST(Figure, DefaultTables)
{
    // Each row's index field must equal its position, so code can go from a row back to its
    // number.
    for (int k = 0; k < NUM_BODIES; k++) {
        EXPECT_EQ(bodies[k].index, k);
        EXPECT_FLOAT_EQ(bodies[k].density, 0.25f);
        EXPECT_FLOAT_EQ(bodies[k].hardness, 1.0f);
        EXPECT_EQ(bodies[k].flag, (k == 11 || k == 12) ? 1 : 0) << k;
    }
    for (int j = 0; j < NUM_JOINTS; j++) {
        EXPECT_EQ(joints[j].index, j);
        EXPECT_EQ(joints[j].dm_threshold, -1);
        // As with the hinges of a world, the first range value is the upper limit and the second
        // the lower.
        EXPECT_GE(joints[j].range[0], joints[j].range[1]) << j;
    }
    // The legs are the only pair whose left member comes first.
    EXPECT_STREQ(bodies[17].name, "l_leg");
    EXPECT_STREQ(bodies[18].name, "r_leg");
    EXPECT_STREQ(bodies[4].name, "groin");
    EXPECT_EQ(bodies[15].shape, SHAPE_CCYLINDER);
    EXPECT_FLOAT_EQ(bodies[16].sides[2], 0.2f);
    EXPECT_EQ(bodies[0].shape, SHAPE_SPHERE);
    EXPECT_FLOAT_EQ(bodies[12].grip_sides[0], 0.3f);
    EXPECT_STREQ(joints[1].name, "chest");
    EXPECT_EQ(joints[16].body1, 18);
    EXPECT_EQ(joints[16].body2, 15);
    EXPECT_FLOAT_EQ(joints[0].fract_range[0], 2.4f);
    EXPECT_EQ(joints[0].point_dm, 15000);

    // The ones stand at 0, 11, 12, 19 and 20; the other 16 bodies have the flag off.
    const int ground[NUM_BODIES] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1};
    for (int k = 0; k < NUM_BODIES; k++)
        EXPECT_EQ(bodies[k].ground_collide, ground[k]) << k;

    // End rows.
    EXPECT_EQ(bodies[NUM_BODIES].name, nullptr);
    // Each table has one row beyond its count, with a null name, so reading index 21 of the bodies
    // or 20 of the joints stays inside the array.
    EXPECT_EQ(bodies[NUM_BODIES].shape, -1);
    EXPECT_EQ(bodies[NUM_BODIES].index, 21);
    EXPECT_FLOAT_EQ(bodies[NUM_BODIES].color[0], 1.0f);
    EXPECT_EQ(bodies[NUM_BODIES].flag, 0);
    EXPECT_EQ(joints[NUM_JOINTS].name, nullptr);
    EXPECT_EQ(joints[NUM_JOINTS].index, 20);
    EXPECT_EQ(joints[NUM_JOINTS].dm_threshold, -1);
    EXPECT_FLOAT_EQ(joints[NUM_JOINTS].density, 0.25f);
}

TEST(Figure, NameTables)
{
    struct Case {
        const char *(*fn)(int);
        int index;
        const char *want;
    };
    // The index just past the last entry yields the table's own label, and one further yields the
    // fallback. The lower-case functions are not mere case changes: joint 18 is R_ANCHOR in one
    // and r_ankle in the other, and the joint fallback stays in capitals while the body one does
    // not.
    const Case cases[] = {
        {get_joint_name, 0, "NECK"},
        {get_joint_name, 1, "SPLEX"},
        {get_joint_name, 18, "R_ANCHOR"},
        {get_joint_name, 20, "JOINTS"},
        {get_joint_name, 21, "NONE"},
        {get_joint_name, -1, "NONE"},
        {get_joint_name_lower, 18, "r_ankle"},
        {get_joint_name_lower, 4, "r_axilla"},
        {get_joint_name_lower, 20, "joints"},
        {get_joint_name_lower, 21, "NONE"},
        {get_body_name, 4, "THORAX"},
        {get_body_name, 17, "L_LEG"},
        {get_body_name, 21, "BODYPARTS"},
        {get_body_name, 22, "NONE"},
        {get_body_name, -1, "NONE"},
        {get_body_name_lower, 0, "head"},
        {get_body_name_lower, 21, "bodyparts"},
        {get_body_name_lower, 22, "none"},
        {get_body_name_lower, -5, "none"},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(c.fn(c.index), c.want) << c.want << " at " << c.index;
}

TEST(Figure, ScreenNames)
{
    // Joint texts follow one another from 149, so joint 19 lands on 149 + 19 = 168.
    EXPECT_STREQ(get_joint_screen_name(0), getText(149));
    EXPECT_STREQ(get_joint_screen_name(19), getText(168));
    EXPECT_STREQ(get_joint_screen_name(20), "XXX");
    EXPECT_STREQ(get_joint_screen_name(-1), "XXX");

    struct Case {
        int state, joint, text;
    };
    // In states 1 and 2 the text depends on the joint, and mirrored joints swap the two: joint 0
    // gives 174 then 176, joint 3 gives 176 then 174.
    const Case cases[] = {
        {1, 0, 174},  {2, 0, 176},  {1, 1, 169}, {2, 1, 171}, {1, 2, 170},  {2, 2, 172},
        {1, 3, 176},  {2, 3, 174},  {1, 5, 173}, {2, 8, 175}, {1, 11, 176}, {2, 11, 174},
        {1, 16, 174}, {1, 19, 176}, {3, 7, 177}, {4, 7, 178},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(get_state_screen_name(c.state, c.joint), getText(c.text))
            << c.state << " " << c.joint;
    EXPECT_STREQ(get_state_screen_name(0, 0), "???");
    EXPECT_STREQ(get_state_screen_name(5, 0), "???");
    // A joint index past the figure must not read past the table.
    EXPECT_STREQ(get_state_screen_name(1, 40), getText(174));
}

TEST(Figure, ScaleByOneOnlyMovesTheFigure)
{
    body_t b[NUM_BODIES];
    joint_t j[NUM_JOINTS];
    // Scaling by one is not an identity: sizes stay, but positions move by -1 on y and by a small
    // amount on z, which differs for entry 0.
    scale_kavo(b, j, 1, 1, 1);

    for (int k = 0; k < NUM_JOINTS; k++) {
        const float dz = k == 0 ? -0.15f : -0.05f;
        EXPECT_NEAR(j[k].pos[0], joints[k].pos[0], 1e-6) << k;
        EXPECT_NEAR(j[k].pos[1], joints[k].pos[1] - 1, 1e-6) << k;
        EXPECT_NEAR(j[k].pos[2], joints[k].pos[2] + dz, 1e-6) << k;
        EXPECT_FLOAT_EQ(j[k].radius, joints[k].radius) << k;
        EXPECT_EQ(j[k].strength, joints[k].strength);
    }
    for (int k = 0; k < NUM_BODIES; k++) {
        const float dz = k == 0 ? -0.13f : -0.05f;
        // Bodies 11 and 12 also shift on x, by the same amount in opposite directions.
        const float dx = k == 11 ? 0.05f : k == 12 ? -0.05f : 0.0f;
        EXPECT_NEAR(b[k].pos[0], bodies[k].pos[0] + dx, 1e-6) << k;
        EXPECT_NEAR(b[k].pos[1], bodies[k].pos[1] - 1, 1e-6) << k;
        EXPECT_NEAR(b[k].pos[2], bodies[k].pos[2] + dz, 1e-6) << k;
        for (int s = 0; s < 3; s++)
            EXPECT_NEAR(b[k].sides[s], bodies[k].sides[s], 1e-6) << k << " side " << s;
        EXPECT_EQ(b[k].grip_sides[0], bodies[k].grip_sides[0]);
        EXPECT_EQ(b[k].density, bodies[k].density);
    }
}

TEST(Figure, ScaleStretchesArmsAndCapsules)
{
    body_t b[NUM_BODIES];
    joint_t j[NUM_JOINTS];
    scale_kavo(b, j, 4, 1, 2);

    // The right elbow sits 0.4 out from the shoulder line, twice as far now.
    EXPECT_NEAR(j[6].pos[0], 0.65f - 0.8f, 1e-5);
    // The left elbow mirrors the right one about x = 1: 1.35 + 0.8 = 2.15 against 0.65 - 0.8 =
    // -0.15.
    EXPECT_NEAR(j[9].pos[0], 1.35f + 0.8f, 1e-5);
    EXPECT_NEAR(j[0].radius, 0.11f * 2, 1e-6);
    // Arms grow along their length (the first side) by c.
    EXPECT_NEAR(b[6].sides[0], 0.8f, 1e-6);
    EXPECT_NEAR(b[6].sides[2], 0.8f, 1e-6);
    // A capsule's total length with both caps scales by c.
    const float radius = 0.12f * 4;
    // The radius grows by the first factor to 0.48. The total length goes from 0.54 to 1.08, and
    // taking off both caps, 0.96, leaves 0.12 for the straight part.
    EXPECT_NEAR(b[15].sides[0], radius, 1e-6);
    EXPECT_NEAR(b[15].sides[1] + 2 * radius, (2 * 0.12f + 0.3f) * 2, 1e-5);

    // Wide and short: the length never drops below 0.01.
    scale_kavo(b, j, 10, 1, 0.1f);
    // For body 15 the caps alone would take 2.4 of a total of 0.054, so the straight part would
    // come out negative without the lower bound.
    for (int k = 15; k <= 18; k++)
        EXPECT_FLOAT_EQ(b[k].sides[1], 0.01f) << k;
}

} // namespace
