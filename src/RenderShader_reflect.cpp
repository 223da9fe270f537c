// Ray-traced reflections of the shader renderer: the set of traced shapes
// the figure primitives record each frame.
#include <cmath>
#include <cstring>

#include "RenderShader.h"

void RenderShader::raytracer_addObj(int type, const VECTOR &position, const MATRIX &m,
                                    float half_length, const float *colour)
{
    if (translucent || type < 0 || type > 2)
        return;
    // Past a full frame's figures the set is dropped, never grown mid-frame.
    if (raytrace_objects.size() >= raytrace_objects.capacity())
        return;
    RayTraceObj o;
    memset(&o, 0, sizeof o);
    o.type = type;
    o.position[0] = position.x;
    o.position[1] = position.y;
    o.position[2] = position.z;
    memcpy(o.color, colour, sizeof o.color);
    auto column = [&](int c, float *out) {
        out[0] = m.m[c];
        out[1] = m.m[3 + c];
        out[2] = m.m[6 + c];
        return sqrtf(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    };
    float axis[3];
    if (type == 0) {
        float r = column(2, axis);
        o.radius = 0.99f * r;
        o.bound_radius = r;
    } else if (type == 1) {
        float r = column(2, axis);
        if (r != 0.0f)
            for (float &a : axis)
                a /= r;
        o.radius = r;
        memcpy(o.planes, axis, sizeof axis);
        o.planes[3] = half_length;
        o.bound_radius = sqrtf(half_length * half_length + r * r);
    } else {
        float h2 = 0.0f;
        for (int i = 0; i < 3; i++) {
            float u[3];
            float h = column(i, u);
            if (h != 0.0f)
                for (float &a : u)
                    a /= h;
            float d = u[0] * position.x + u[1] * position.y + u[2] * position.z;
            float *p = o.planes + 8 * i;
            p[0] = u[0];
            p[1] = u[1];
            p[2] = u[2];
            p[3] = d + h;
            p[4] = -u[0];
            p[5] = -u[1];
            p[6] = -u[2];
            p[7] = -d + h;
            h2 += h * h;
        }
        o.radius = o.bound_radius = sqrtf(h2);
    }
    raytrace_objects.push_back(o);
}

// The traced reflections are not drawn yet: the opaque objects are drawn
// as without reflections.
void RenderShader::drawRayTracedCharacters_and_noraytraceSpecialObj()
{
    drawObjs(false);
}
