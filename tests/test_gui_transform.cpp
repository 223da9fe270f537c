// The shader renderer's 2D transform for rotated text.
#include <gtest/gtest.h>

#include "gui_transform.h"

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
