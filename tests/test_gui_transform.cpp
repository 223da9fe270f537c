// The shader renderer's 2D transform for rotated text.
#include <gtest/gtest.h>

#include "gui_transform.h"

// Rotation acts on the translation already gathered as well as on the matrix: a quarter turn takes
// (1, 0) to (0, -1). The check after four turns allows a wider error, since rounding adds up.
TEST(GuiTransform, RotateTurnsMatrixAndTranslation)
{
    GuiTransform t;
    t.translate(1, 0);
    t.rotate(90);
    EXPECT_NEAR(0, t.gui_matrix.m0, 1e-6);
    EXPECT_NEAR(-1, t.gui_matrix.m1, 1e-6);
    EXPECT_NEAR(1, t.gui_matrix.m2, 1e-6);
    EXPECT_NEAR(0, t.gui_matrix.m3, 1e-6);
    EXPECT_NEAR(0, t.gui_translation.x, 1e-6);
    EXPECT_NEAR(-1, t.gui_translation.y, 1e-6);
    // Four quarter turns come back to the start.
    for (int i = 0; i < 3; i++)
        t.rotate(90);
    EXPECT_NEAR(1, t.gui_matrix.m0, 1e-5);
    EXPECT_NEAR(1, t.gui_translation.x, 1e-5);
}

// One pop undoes every translate and rotate since the push, however many there were. Both stacks
// shrink together, and a pop on empty stacks changes nothing.
TEST(GuiTransform, PopRestoresThePushAndTheStacks)
{
    GuiTransform t;
    t.translate(3, 4);
    t.rotate(30);
    const GuiTransform before = t;
    t.push();
    t.translate(1, 1);
    t.translate(2, -5);
    t.rotate(45);
    t.pop();
    EXPECT_FLOAT_EQ(before.gui_translation.x, t.gui_translation.x);
    EXPECT_FLOAT_EQ(before.gui_translation.y, t.gui_translation.y);
    EXPECT_FLOAT_EQ(before.gui_matrix.m1, t.gui_matrix.m1);
    EXPECT_FLOAT_EQ(before.gui_matrix.m2, t.gui_matrix.m2);
    EXPECT_TRUE(t.gui_matrix_stack.empty());
    EXPECT_TRUE(t.gui_translation_stack.empty());
    // An unmatched pop keeps the transform.
    t.pop();
    EXPECT_FLOAT_EQ(before.gui_translation.x, t.gui_translation.x);
    t.reset();
    VEC2 p = t.apply(5, 6);
    EXPECT_FLOAT_EQ(5, p.x);
    EXPECT_FLOAT_EQ(6, p.y);
}

// The mapping discards the earlier rotation and any open pushes. It flips y, as window rows count
// downward: x becomes 2x/640 - 1 and y becomes 1 - 2y/480, so (640, 480) lands on (1, -1) and the
// centre on (0, 0).
TEST(GuiTransform, PixelMappingSendsTheWindowCornersToClipCorners)
{
    GuiTransform t;
    t.rotate(30);
    t.push();
    t.translate(7, 8);
    t.pixel_mapping(640, 480);
    EXPECT_TRUE(t.gui_matrix_stack.empty());
    EXPECT_TRUE(t.gui_translation_stack.empty());
    struct Case {
        float x, y, cx, cy;
    } cases[] = {
        {0, 0, -1, 1}, {640, 0, 1, 1}, {0, 480, -1, -1}, {640, 480, 1, -1}, {320, 240, 0, 0},
    };
    for (const Case &c : cases) {
        VEC2 p = t.apply(c.x, c.y);
        EXPECT_NEAR(c.cx, p.x, 1e-6) << c.x << "," << c.y;
        EXPECT_NEAR(c.cy, p.y, 1e-6) << c.x << "," << c.y;
    }
    // A window of no size gives the identity, not infinities.
    t.pixel_mapping(0, 480);
    VEC2 p = t.apply(5, 6);
    EXPECT_FLOAT_EQ(5, p.x);
    EXPECT_FLOAT_EQ(6, p.y);
}
