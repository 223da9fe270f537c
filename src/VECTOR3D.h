// A 3-float vector of the renderer's CPU-side geometry: a plain value,
// freely copied.
#pragma once

class VECTOR3D
{
  public:
    VECTOR3D() : x(0.0f), y(0.0f), z(0.0f) {}
    VECTOR3D(float nx, float ny, float nz) : x(nx), y(ny), z(nz) {}

    // Scales to length 1; a vector of length exactly 0 or 1 stays as it is.
    void Normalize();
    VECTOR3D GetNormalized() const;
    // Normalises, then maps every component c to c * 0.5 + 0.5.
    void PackTo01();

    float x, y, z;
};
