/*
 * Turns the raw numbers of flames and hair into the values the effects work with, and holds the
 * slider tables. Each raw number is kept beside what is derived from it. The single setters and
 * the row setters share one inlined routine each, store_flame and store_hair, so both ways give
 * the same result. An index is at once the place in raw, the switch case and the row of the table,
 * so these must be changed together.
 */
#include "custom_params.h"

#include <cmath>

// Row numbers of flames_cat, so the order here must match that table; the end row of flames uses
// 6, the row named None.
enum { MISC, RGB, AGE, SIZE, XYZ, SFX };

const flame_cat_t flames_cat[] = {{0, "MISC"}, {1, "RGB"}, {2, "AGE"}, {3, "SIZE"},
                                  {4, "XYZ"},  {5, "SFX"}, {6, "None"}};

// Each id equals its row's position, so a new parameter belongs after 52 rather than beside its
// group: moving a row would give the numbers in item lines another meaning. The defaults are raw
// numbers, before set_flame derives anything from them.
const flame_param_t flames[] = {
    {0, MISC, "bodypart", 0, 20, 0},
    {1, MISC, "timestep", 0, 100, 100},
    {2, MISC, "damping", 0, 100, 90},
    {3, MISC, "blend", 0, 1, 0},
    {4, MISC, "sink", 0, 1, 1},
    {5, RGB, "color_r", 0, 255, 20},
    {6, RGB, "color_g", 0, 255, 80},
    {7, RGB, "color_b", 0, 255, 200},
    {8, RGB, "color_a", 0, 255, 255},
    {9, RGB, "color_random", 0, 255, 0},
    {10, RGB, "target_color_r", 0, 255, 10},
    {11, RGB, "target_color_g", 0, 255, 120},
    {12, RGB, "target_color_b", 0, 255, 255},
    {13, RGB, "target_color_a", 0, 255, 255},
    {14, RGB, "target_color_random", 0, 255, 0},
    {15, RGB, "target_color_scale", 0, 100, 0},
    {16, AGE, "age_start", 0, 100, 0},
    {17, AGE, "age_limit", 0, 100, 25},
    {18, AGE, "age_sigma", 0, 200, 0},
    {19, AGE, "emit_scale", 0, 100, 0},
    {20, AGE, "emit_amount", 0, 100, 0},
    {21, SIZE, "size", 0, 100, 15},
    {22, SIZE, "size_random", 0, 100, 2},
    {23, SIZE, "target_size", 0, 100, 0},
    {24, SIZE, "target_size_scale", 0, 100, 50},
    {25, SIZE, "target_size_random", 0, 100, 0},
    {26, XYZ, "random_displace_x", 0, 100, 0},
    {27, XYZ, "random_displace_y", 0, 100, 0},
    {28, XYZ, "random_displace_z", 0, 100, 0},
    {29, XYZ, "random_displace_random", 0, 100, 0},
    {30, XYZ, "rotatable", 0, 1, 0},
    {31, XYZ, "gravity_x", -100, 100, 0},
    {32, XYZ, "gravity_y", -100, 100, 0},
    {33, XYZ, "gravity_z", -100, 100, 30},
    {34, XYZ, "velocity_x", -100, 100, 0},
    {35, XYZ, "velocity_y", -100, 100, 0},
    {36, XYZ, "velocity_z", -100, 100, 0},
    {37, XYZ, "velocity_random", 0, 100, 0},
    {38, SFX, "orbit", 0, 1, 0},
    {39, SFX, "orbit_bodypart", 0, 20, 0},
    {40, SFX, "orbit_magnitude", 0, 100, 0},
    {41, SFX, "orbit_epsilon", 0, 100, 0},
    {42, SFX, "gravitate", 0, 1, 0},
    {43, SFX, "gravitate_magnitude", 0, 100, 0},
    {44, SFX, "gravitate_epsilon", 0, 100, 0},
    {45, SFX, "gravitate_max_radius", 0, 100, 0},
    {46, SFX, "follow", 0, 1, 0},
    {47, SFX, "follow_magnitude", 0, 100, 0},
    {48, SFX, "follow_epsilon", 0, 100, 0},
    {49, SFX, "sink_body", 0, 1, 0},
    {50, SFX, "sink_body_bodypart", 0, 20, 0},
    {51, SFX, "sink_body_radius", 0, 100, 0},
    {52, XYZ, "rotatable_gravity", 0, 1, 0},
    {53, 6, "None", 0, 0, 0},
};

const hair_setting_t hair_settings[] = {
    {0, "enabled", 0, 1, 1},
    {1, "render_style", 0, 8, 8},
    {2, "position_x", 0, 360, 0},
    {3, "position_y", 0, 360, 0},
    {4, "angle", 0, 360, 0},
    {5, "segments", 1, 10, 10},
    {6, "slices", 3, 10, 5},
    {7, "radius_start", 0, 100, 30},
    {8, "radius_end", 0, 100, 10},
    {9, "segment_base_length", 1, 100, 4},
    {10, "segment_start_length", 1, 100, 30},
    {11, "segment_end_length", 1, 100, 20},
    {12, "colorid", 0, 100, 50},
    {13, "texture_mode", 0, 12, 10},
    {14, "blender", 0, 100, 0},
    {15, "stiffness", 1, 100, 50},
    {16, "None", 0, 0, 0},
};

static float sq(float v)
{
    return v * v;
}
static float cube(float v)
{
    return v * v * v;
}

// The few parameters whose first step is taken in double precision keep
// that step, so stored flames look the same after a reload.
static float cube_of_hundredth_d(float x)
{
    return cube((float)(x / 100.0));
}

// set_flame's step, written once for the single call and the row.
__attribute__((always_inline)) static inline float store_flame(custom_flame_t *flame, int index,
                                                              float x)
{
    if (index < 0 || index >= FLAME_PARAMS)
        return 0;
    // Item lines come from servers and replays: a number out of every
    // range (or none, as "nan") would not fit the raw int.
    if (!std::isfinite(x))
        x = 0;
    else if (x > 1e9f)
        x = 1e9f;
    else if (x < -1e9f)
        x = -1e9f;
    float d;
    // Squares and cubes give finer steps near zero: a timestep of 50 gives 0.25 and 100 gives 1.
    // The cube keeps the sign, so a gravity_z of -100 gives -0.1, and the default 30 gives 0.0027.
    // emit_scale is shifted by one, so 0 gives 1 and 100 gives 2. Parameters without a case, such
    // as the switches and body part numbers, pass through unchanged.
    switch (index) {
    case 1: case 40: d = sq(x / 100); break;
    case 2: case 18: case 21: case 22: case 23: case 25: d = x / 100; break;
    case 5: case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 13: case 14:
        d = x / 255;
        break;
    case 15: case 24: case 26: case 27: case 28: case 29: case 34: case 35: case 36: case 37:
        d = x / 1000;
        break;
    case 19: d = x / 100 + 1; break;
    case 20: d = sq(x / 100) * 30; break;
    case 31: case 32: case 33: d = cube(x / 100) / 10; break;
    case 41: d = sq(x / 100) / 10000; break;
    case 43: d = sq(sq(x / 100)) / 100; break;
    case 44: d = sq(sq(x / 100)) / 10000; break;
    case 45: d = x / 10; break;
    case 46: case 47: case 48: d = cube_of_hundredth_d(x) / 10; break;
    case 51: d = cube_of_hundredth_d(x); break;
    default: d = x; break;
    }
    // A number from a line may lie beyond int (or be no number at all):
    // the raw value saturates instead of converting out of range.
    if (!(x == x))
        flame->raw[index] = 0;
    else if (x >= 2147483520.0f)
        flame->raw[index] = 2147483647;
    else if (x <= -2147483648.0f)
        flame->raw[index] = -2147483647 - 1;
    else
        flame->raw[index] = (int)x;
    // The derived value comes from x before truncation: a size of 2.7 stores raw 2 but value
    // 0.027.
    flame->value[index] = d;
    return d;
}

float set_flame(custom_flame_t *flame, int index, float x)
{
    return store_flame(flame, index, x);
}

__attribute__((always_inline)) static inline void store_hair(custom_hair_t *hair, int index, int v)
{
    if (index < 0 || index >= HAIR_SETTINGS)
        return;
    // The raw number is kept as given, even where the derived value below falls back to 0, as for
    // colorid.
    hair->raw[index] = v;
    float f = (float)v;
    switch (index) {
    case 0: hair->enabled = v; break;
    case 1: hair->render_style = v; break;
    // Degrees become radians: 180 gives about 3.14159. The angle setting below is stored without
    // this conversion.
    case 2: hair->position_x = (float)(v * 0.017453292519943295); break;
    case 3: hair->position_y = (float)(v * 0.017453292519943295); break;
    case 4: hair->angle = f; break;
    case 5: hair->segments = v; break;
    case 6: hair->slices = v; break;
    // Radii and lengths are squared hundredths: 30 gives 0.09. stiffness is divided by 1000 before
    // squaring, so 50 gives 0.0025.
    case 7: hair->radius_start = sq(f / 100); break;
    case 8: hair->radius_end = sq(f / 100); break;
    case 9: hair->segment_base_length = sq(f / 100); break;
    case 10: hair->segment_start_length = sq(f / 100); break;
    case 11: hair->segment_end_length = sq(f / 100); break;
    // As unsigned, a negative id becomes huge, so one comparison turns both -1 and 140 into 0.
    case 12: hair->colorid = (unsigned)v < 140 ? v : 0; break; // a palette id
    case 13: hair->texture_mode = v; break;
    // Truncation makes this a switch over the slider's range: 99 gives 0 and 100 gives 1.
    case 14: hair->blender = (int)(v * 0.01); break;
    case 15: hair->stiffness = sq(f / 1000); break;
    }
}

void set_hair_setting(custom_hair_t *hair, int index, int v)
{
    store_hair(hair, index, v);
}

void set_flames(custom_flame_t *flame, const float *x, int n)
{
    // A short row leaves the remaining parameters as they were, and entries past FLAME_PARAMS are
    // ignored.
    for (int i = 0; i < n && i < FLAME_PARAMS; i++)
        store_flame(flame, i, x[i]);
}

void set_hair_settings(custom_hair_t *hair, const int *v, int n)
{
    // With n at zero or below nothing changes; v needs to hold no more than HAIR_SETTINGS numbers.
    for (int i = 0; i < n && i < HAIR_SETTINGS; i++)
        store_hair(hair, i, v[i]);
}
