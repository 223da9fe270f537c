// A 4 x 4 float matrix stored as OpenGL stores matrices (column-major:
// entry 4 * column + row), so an array read back from OpenGL wraps without
// conversion. A plain value, freely copied.
#pragma once

#include "VECTOR3D.h"

class MATRIX4X4
{
  public:
    // The identity.
    MATRIX4X4();
    // Entries in storage (column-major) order.
    MATRIX4X4(float e0, float e1, float e2, float e3, float e4, float e5, float e6, float e7,
              float e8, float e9, float e10, float e11, float e12, float e13, float e14, float e15);
    // Copies 16 floats.
    explicit MATRIX4X4(const float *values);
    MATRIX4X4(const MATRIX4X4 &other) = default;
    MATRIX4X4 &operator=(const MATRIX4X4 &other) = default;

    // Entry i for 0..15; 0 for any other index.
    float GetEntry(int i) const;
    void LoadIdentity();
    // The identity with s.x, s.y, s.z on the diagonal.
    void SetScale(const VECTOR3D &s);

    // The product this x rhs.
    MATRIX4X4 operator*(const MATRIX4X4 &rhs) const;
    // The point transformed by the upper 3 x 4 part; no division by w.
    VECTOR3D operator*(VECTOR3D p) const;

    // The transpose of the inverse; the identity for a singular matrix.
    MATRIX4X4 GetInverseTranspose() const;
    MATRIX4X4 GetInverse() const;
    void Invert();

    float entries[16];
};
