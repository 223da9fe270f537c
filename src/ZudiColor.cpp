/*
 * Holds the two global settings objects and the built-in values both start with.
 */
#include <cmath>

#include "ZudiColor.h"

ZudiColor zudiColor;
ZudiColor zudiColorCopy;

ZudiColor::ZudiColor()
    : background_color{0.85f, 0.85f, 0.8f, 1.0f}, mirror_color{0.2f, 0.2f, 0.2f, 1.0f},
      floor_color{0.8f, 0.75f, 0.7f, 1.0f}, ambient_color{0.4f, 0.6f, 0.8f, 1.0f},
      sunshine_color{0.75f, 0.45f, 0.0f, 1.0f},
      sunbeam_color{0.0f, 0.5f, 1.0f}, sun_color{2.0f, 2.0f, 2.0f}, sky_color{0.6f, 0.3f, 0.1f},
      polar_light_dir{0, 0, 0}, polar_light_color{0, 0, 0}, ambient_light_dir{0, 0, 1},
      sky_blend_power(0.0f), fog_distance(46.0f), sharp_shadow(true), sky_on(true)
{
    // Divides the direction (0, 1, 0.26) by its length, about 1.033, giving roughly (0, 0.968,
    // 0.252).
    float len = sqrtf(1.0f + 0.26f * 0.26f);
    sun_light_dir[0] = 0.0f;
    sun_light_dir[1] = 1.0f / len;
    sun_light_dir[2] = 0.26f / len;
}
