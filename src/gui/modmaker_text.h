// Small helpers the world editor's pages share: number texts for the
// fields, the dark colours of check boxes and radio buttons, a new
// object's look.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <guichan/color.hpp>
#include <guichan/widget.hpp>

#include "load_mod.h"
#include "struct.h"

namespace mmtext
{
inline std::string fmt(const char *f, double v)
{
    char b[64];
    snprintf(b, sizeof b, f, v);
    return b;
}

inline std::string fmti(int v)
{
    char b[32];
    snprintf(b, sizeof b, "%i", v);
    return b;
}

// Light text on a dark square, for check boxes and radio buttons.
inline void dark(gcn::Widget *w)
{
    w->setBaseColor(gcn::Color(255, 255, 255, 250));
    w->setBackgroundColor(gcn::Color(24, 24, 24, 250));
    w->setForegroundColor(gcn::Color(255, 255, 255, 250));
}

// A number typed into a field, as strtod reads it (0 where the text
// starts with no number). Typed text is outside input: a value past the
// world loader's bound is held at the bound (a float or an int cast of it
// would be undefined), and NaN reads as 0. The loader refuses what is
// still out of a field's own range when the working copy is read back.
inline double typed_number(const std::string &text)
{
    double v = strtod(text.c_str(), nullptr);
    if (v != v)
        return 0;
    if (v > WORLD_VALUE_LIMIT)
        return WORLD_VALUE_LIMIT;
    if (v < -WORLD_VALUE_LIMIT)
        return -WORLD_VALUE_LIMIT;
    return v;
}
inline float typed_value(const std::string &text)
{
    return (float)typed_number(text);
}
// The whole number typed (truncated toward zero), within the same bound.
inline int typed_int(const std::string &text)
{
    return (int)typed_number(text);
}

const int GROUP_VALUES[4] = {1, 2, 4, 8};
const double DEG2RAD = 3.14159265358979323846 / 180.0;
const double RAD2DEG = 57.29577951308232;

// A new object's flags, shape, size, mass, colour, visibility, material,
// bounce and (no) trigger: a green box of sides 0.5 and mass 0.1.
inline void default_object_look(envObj_data_t &o)
{
    o.flag = 0;
    o.shape = SHAPE_BOX;
    o.sides[0] = o.sides[1] = o.sides[2] = 0.5;
    o.mass = 0.1;
    o.color[0] = 0;
    o.color[1] = 1;
    o.color[2] = 0;
    o.color[3] = 1;
    o.visible = 1;
    o.material = 1;
    o.bounce = (double)0.1f;
    memset(&o.trigger, 0, sizeof o.trigger);
}
} // namespace mmtext
