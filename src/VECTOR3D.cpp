/*
 * Brings vectors to unit length, in place or as a copy, and maps them into 0..1.
 */
#include "VECTOR3D.h"

#include <cmath>

void VECTOR3D::Normalize()
{
    float length = sqrtf(x * x + y * y + z * z);
    if (length == 1.0f || length == 0.0f)
        return;
    float scale = 1.0f / length;
    x *= scale;
    y *= scale;
    z *= scale;
}

VECTOR3D VECTOR3D::GetNormalized() const
{
    VECTOR3D result(*this);
    result.Normalize();
    return result;
}

void VECTOR3D::PackTo01()
{
    // Without unit length, components could leave 0..1; a zero vector gives 0.5 each.
    Normalize();
    x = x * 0.5f + 0.5f;
    y = y * 0.5f + 0.5f;
    z = z * 0.5f + 0.5f;
}
