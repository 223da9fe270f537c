/*
 * Checks the arithmetic of a 4x4 float matrix and a 3D vector: entry order, products, point
 * transforms, inverses, scaling, normalising and packing. Entries are numbered column by column,
 * so row r of column c is entry 4 * c + r and the translation sits in entries 12 to 14. The tests
 * share no state; several start from the same rotated and shifted matrix. Inverses are checked
 * against their definition or by multiplying back to the identity, which is what a default-built
 * matrix holds.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "MATRIX4X4.h"
#include "VECTOR3D.h"

namespace
{

// A rotation of 30 degrees about z, then 50 about x, as a rigid transform
// with translation (1, -2, 3).
MATRIX4X4 rigid()
{
    // The arguments below are listed by column, so sinf(a) in second place is row 1 of column 0,
    // which turns x towards y.
    float a = 30.0f * (float)M_PI / 180.0f, b = 50.0f * (float)M_PI / 180.0f;
    MATRIX4X4 rz(cosf(a), sinf(a), 0, 0, -sinf(a), cosf(a), 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    MATRIX4X4 rx(1, 0, 0, 0, 0, cosf(b), sinf(b), 0, 0, -sinf(b), cosf(b), 0, 0, 0, 0, 1);
    MATRIX4X4 m = rx * rz;
    // Written after the product, so the translation is not rotated itself.
    m.entries[12] = 1.0f;
    m.entries[13] = -2.0f;
    m.entries[14] = 3.0f;
    return m;
}

// The tolerance is absolute, which suits the small entries used here.
void expect_near(const MATRIX4X4 &a, const MATRIX4X4 &b)
{
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(a.entries[i], b.entries[i], 1e-5f) << "entry " << i;
}

TEST(Matrix4x4, EntriesAreColumnMajorAndOutOfRangeReadsZero)
{
    const float gl[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    MATRIX4X4 m(gl);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(m.GetEntry(i), gl[i]);
    // 16 is the first index past the end; a negative index has to be caught as well.
    EXPECT_EQ(m.GetEntry(16), 0.0f);
    EXPECT_EQ(m.GetEntry(-1), 0.0f);
    EXPECT_EQ(m.GetEntry(1000), 0.0f);

    MATRIX4X4 copy(m);
    EXPECT_EQ(copy.GetEntry(13), 14.0f);
    copy.LoadIdentity();
    expect_near(copy, MATRIX4X4());
}

TEST(Matrix4x4, ProductAppliesTheRightOperandFirst)
{
    // Translate by (1, 2, 3) after scaling by (2, 3, 4).
    MATRIX4X4 translate(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1);
    MATRIX4X4 scale;
    scale.SetScale(VECTOR3D(2, 3, 4));
    EXPECT_EQ(scale.GetEntry(0), 2.0f);
    EXPECT_EQ(scale.GetEntry(5), 3.0f);
    EXPECT_EQ(scale.GetEntry(10), 4.0f);
    EXPECT_EQ(scale.GetEntry(15), 1.0f);

    // The point is scaled to (2, 3, 4) and then moved to (3, 5, 7). In the other order it is moved
    // to (2, 3, 4) first and then scaled to (4, 9, 16).
    VECTOR3D p = (translate * scale) * VECTOR3D(1, 1, 1);
    EXPECT_FLOAT_EQ(p.x, 3.0f);
    EXPECT_FLOAT_EQ(p.y, 5.0f);
    EXPECT_FLOAT_EQ(p.z, 7.0f);
    p = (scale * translate) * VECTOR3D(1, 1, 1);
    EXPECT_FLOAT_EQ(p.x, 4.0f);
    EXPECT_FLOAT_EQ(p.y, 9.0f);
    EXPECT_FLOAT_EQ(p.z, 16.0f);
}

TEST(Matrix4x4, AffineProductKeepsAnExactBottomRowAndAGeneralOneSumsAllTerms)
{
    MATRIX4X4 a = rigid();
    MATRIX4X4 b = rigid().GetInverse();
    // The computed inverse may carry rounding in its bottom row. It is set to exactly 0, 0, 0, 1
    // so that the product's bottom row can be compared without a tolerance.
    b.entries[3] = b.entries[7] = b.entries[11] = 0.0f;
    b.entries[15] = 1.0f;
    MATRIX4X4 m = a * b;
    EXPECT_EQ(m.GetEntry(3), 0.0f);
    EXPECT_EQ(m.GetEntry(7), 0.0f);
    EXPECT_EQ(m.GetEntry(11), 0.0f);
    EXPECT_EQ(m.GetEntry(15), 1.0f);
    expect_near(m, MATRIX4X4());

    // A projective operand takes the full sum, bottom row included.
    MATRIX4X4 p(1, 0, 0, 2, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    MATRIX4X4 t(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1);
    // The bottom row of p is (2, 0, 0, 1) and the last column of t is (5, 0, 0, 1), so entry 15 is
    // 2 * 5 + 1 = 11. A product that took the bottom row as 0, 0, 0, 1 would give 1.
    MATRIX4X4 pt = p * t;
    EXPECT_FLOAT_EQ(pt.GetEntry(12), 5.0f);
    EXPECT_FLOAT_EQ(pt.GetEntry(15), 11.0f);
}

TEST(Matrix4x4, PointTransformIgnoresTheBottomRow)
{
    MATRIX4X4 m = rigid();
    MATRIX4X4 projective = m;
    projective.entries[3] = 0.5f;
    projective.entries[7] = -2.0f;
    projective.entries[11] = 3.0f;
    projective.entries[15] = 9.0f;
    VECTOR3D q(0.3f, -1.5f, 2.0f);
    // The two matrices differ in the bottom row alone. Exact equality shows that the result is not
    // divided by a fourth coordinate.
    VECTOR3D a = m * q, b = projective * q;
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
}

TEST(Matrix4x4, InverseOfARigidTransformIsTransposedRotationAndBackTranslation)
{
    MATRIX4X4 m = rigid();
    MATRIX4X4 inv = m.GetInverse();
    for (int c = 0; c < 3; c++)
        for (int r = 0; r < 3; r++)
            EXPECT_NEAR(inv.GetEntry(4 * c + r), m.GetEntry(4 * r + c), 1e-6f);
    const float *t = m.entries + 12;
    for (int r = 0; r < 3; r++) {
        // Row r of the transposed rotation is column r of m, so the expected shift is minus the
        // dot product of that column with the translation.
        float expected = -(m.GetEntry(4 * r) * t[0] + m.GetEntry(4 * r + 1) * t[1] +
                           m.GetEntry(4 * r + 2) * t[2]);
        EXPECT_NEAR(inv.GetEntry(12 + r), expected, 1e-5f);
    }
    expect_near(m * inv, MATRIX4X4());

    // Invert changes the matrix itself, while GetInverse left m as it was for the checks above.
    MATRIX4X4 in_place = m;
    in_place.Invert();
    expect_near(in_place, inv);

    // The inverse transpose is the inverse with rows and columns swapped.
    MATRIX4X4 it = m.GetInverseTranspose();
    // Compared exactly, since swapping rows and columns brings no new rounding.
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 4; r++)
            EXPECT_EQ(it.GetEntry(4 * c + r), inv.GetEntry(4 * r + c));
}

TEST(Matrix4x4, InverseOfAScaledProjectiveMatrixUndoesIt)
{
    // The bottom row is (0.5, 0, 0.25, 1) and the columns are not of unit length, so transposing
    // the rotation part would not do. Both orders of the product are checked.
    MATRIX4X4 m(2, 0, 1, 0.5f, 0, 3, 0, 0, 1, 0, 4, 0.25f, 7, -1, 2, 1);
    expect_near(m * m.GetInverse(), MATRIX4X4());
    expect_near(m.GetInverse() * m, MATRIX4X4());
}

// A matrix with zero determinant has no inverse. The identity comes back instead of the infinities
// a division by zero would give.
TEST(Matrix4x4, SingularMatrixInvertsToTheIdentity)
{
    float zeros[16] = {};
    MATRIX4X4 z(zeros);
    expect_near(z.GetInverse(), MATRIX4X4());
    expect_near(z.GetInverseTranspose(), MATRIX4X4());

    // Two equal columns.
    MATRIX4X4 s(1, 2, 3, 0, 1, 2, 3, 0, 0, 0, 1, 0, 4, 5, 6, 1);
    s.Invert();
    expect_near(s, MATRIX4X4());
}

// Packing normalises and then maps -1..1 to 0..1 by n * 0.5 + 0.5. For (-4, 0, 3) the length is 5,
// giving (-0.8, 0, 0.6) and then (0.1, 0.5, 0.8). The zero vector is not divided by its length; it
// stays zero and packs to 0.5 throughout.
TEST(Vector3d, NormalizeAndPackKeepZeroAndUnitLengthAsTheyAre)
{
    struct Case {
        VECTOR3D in;
        VECTOR3D normalized;
        VECTOR3D packed;
    };
    const float s = 1.0f / sqrtf(3.0f);
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}, {0.5f, 0.5f, 0.5f}},
        {{0, 0, 2}, {0, 0, 1}, {0.5f, 0.5f, 1.0f}},
        {{0, -1, 0}, {0, -1, 0}, {0.5f, 0.0f, 0.5f}},
        {{3, 3, 3}, {s, s, s}, {s * 0.5f + 0.5f, s * 0.5f + 0.5f, s * 0.5f + 0.5f}},
        {{-4, 0, 3}, {-0.8f, 0, 0.6f}, {0.1f, 0.5f, 0.8f}},
    };
    for (const Case &c : cases) {
        VECTOR3D n = c.in.GetNormalized();
        EXPECT_NEAR(n.x, c.normalized.x, 1e-6f);
        EXPECT_NEAR(n.y, c.normalized.y, 1e-6f);
        EXPECT_NEAR(n.z, c.normalized.z, 1e-6f);
        VECTOR3D in_place = c.in;
        in_place.Normalize();
        EXPECT_EQ(in_place.x, n.x);
        VECTOR3D p = c.in;
        p.PackTo01();
        EXPECT_NEAR(p.x, c.packed.x, 1e-6f);
        EXPECT_NEAR(p.y, c.packed.y, 1e-6f);
        EXPECT_NEAR(p.z, c.packed.z, 1e-6f);
    }
    // A copy is normalised; the original stays.
    VECTOR3D v(0, 0, 2);
    v.GetNormalized();
    EXPECT_EQ(v.z, 2.0f);
}

} // namespace
