/*
 * Builds, multiplies and inverts 4 x 4 float matrices, reading the column-major array directly,
 * with the translation in entries 12 to 14. Inversion rests on one routine: GetInverseTranspose
 * works from cofactors, GetInverse transposes its result back, and Invert stores that in place. A
 * singular matrix therefore turns into the identity on all three paths, with no other sign of
 * failure.
 */
#include "MATRIX4X4.h"

#include <cstring>

MATRIX4X4::MATRIX4X4()
{
    LoadIdentity();
}

MATRIX4X4::MATRIX4X4(float e0, float e1, float e2, float e3, float e4, float e5, float e6, float e7,
                     float e8, float e9, float e10, float e11, float e12, float e13, float e14,
                     float e15)
    : entries{e0, e1, e2, e3, e4, e5, e6, e7, e8, e9, e10, e11, e12, e13, e14, e15}
{
}

MATRIX4X4::MATRIX4X4(const float *values)
{
    memcpy(entries, values, sizeof entries);
}

float MATRIX4X4::GetEntry(int i) const
{
    if (i < 0 || i > 15)
        return 0.0f;
    return entries[i];
}

void MATRIX4X4::LoadIdentity()
{
    // The diagonal lies at entries 0, 5, 10 and 15, the multiples of 5.
    for (int i = 0; i < 16; i++)
        entries[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void MATRIX4X4::SetScale(const VECTOR3D &s)
{
    // Resets first, so that no earlier rotation or translation survives beside the scale.
    LoadIdentity();
    entries[0] = s.x;
    entries[5] = s.y;
    entries[10] = s.z;
}

// The bottom row is spread over entries 3, 7, 11 and 15. The comparison is exact: a last entry of
// 0.9999 sends the product down the full path.
static bool is_affine(const float *e)
{
    return e[3] == 0.0f && e[7] == 0.0f && e[11] == 0.0f && e[15] == 1.0f;
}

MATRIX4X4 MATRIX4X4::operator*(const MATRIX4X4 &rhs) const
{
    const float *a = entries;
    const float *b = rhs.entries;
    MATRIX4X4 result;
    float *m = result.entries;
    if (is_affine(a) && is_affine(b)) {
        // The zeros and the one of both bottom rows make these terms
        // trivial; the bottom row stays exactly (0, 0, 0, 1).
        for (int c = 0; c < 3; c++)
            for (int r = 0; r < 3; r++)
                m[4 * c + r] = a[r] * b[4 * c] + a[4 + r] * b[4 * c + 1] + a[8 + r] * b[4 * c + 2];
        // b[15] is 1 here, so the left translation is added whole. Two pure translations by 5 and
        // 2 in x give 2 + 5 = 7 in entry 12.
        for (int r = 0; r < 3; r++)
            m[12 + r] = a[r] * b[12] + a[4 + r] * b[13] + a[8 + r] * b[14] + a[12 + r];
        m[3] = m[7] = m[11] = 0.0f;
        m[15] = 1.0f;
        return result;
    }
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 4; r++)
            m[4 * c + r] = a[r] * b[4 * c] + a[4 + r] * b[4 * c + 1] + a[8 + r] * b[4 * c + 2] +
                           a[12 + r] * b[4 * c + 3];
    return result;
}

VECTOR3D MATRIX4X4::operator*(VECTOR3D p) const
{
    const float *e = entries;
    return VECTOR3D(e[0] * p.x + e[4] * p.y + e[8] * p.z + e[12],
                    e[1] * p.x + e[5] * p.y + e[9] * p.z + e[13],
                    e[2] * p.x + e[6] * p.y + e[10] * p.z + e[14]);
}

// Entry (row r, column c) of the matrix.
static float at(const float *e, int r, int c)
{
    return e[4 * c + r];
}

// The determinant of the 3 x 3 minor without row r and column c.
static float minor3(const float *e, int r, int c)
{
    // The indices that remain, in ascending order: r = 1 leaves rows {0, 2, 3}.
    int rows[3], cols[3];
    for (int i = 0, n = 0; i < 4; i++)
        if (i != r)
            rows[n++] = i;
    for (int i = 0, n = 0; i < 4; i++)
        if (i != c)
            cols[n++] = i;
    float m[3][3];
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            m[i][j] = at(e, rows[i], cols[j]);
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

MATRIX4X4 MATRIX4X4::GetInverseTranspose() const
{
    // The cofactor matrix divided by the determinant is the transpose of
    // the inverse.
    float cofactor[16];
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 4; r++) {
            float m = minor3(entries, r, c);
            // Signs alternate like a chessboard: row 0, column 1 has the odd sum 1 and is negated.
            cofactor[4 * c + r] = ((r + c) % 2 == 0) ? m : -m;
        }
    float det = 0.0f;
    // Expands along row 0, whose cofactors lie at 0, 4, 8 and 12.
    for (int c = 0; c < 4; c++)
        det += at(entries, 0, c) * cofactor[4 * c];

    MATRIX4X4 result;
    // result still holds the identity from its constructor.
    if (det == 0.0f)
        return result;
    for (int i = 0; i < 16; i++)
        result.entries[i] = (det == 1.0f) ? cofactor[i] : cofactor[i] / det;
    return result;
}

MATRIX4X4 MATRIX4X4::GetInverse() const
{
    MATRIX4X4 it = GetInverseTranspose();
    MATRIX4X4 result;
    // Swapping row and column in the index undoes the transpose: entry 12 comes from entry 3.
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 4; r++)
            result.entries[4 * c + r] = it.entries[4 * r + c];
    return result;
}

void MATRIX4X4::Invert()
{
    *this = GetInverse();
}
