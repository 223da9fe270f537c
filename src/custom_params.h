// Flame and hair parameters: the raw numbers item lines and the editors
// give, the derived values the flame effect and the hair simulation use,
// and the tables of names, ranges and defaults the editors' sliders use.
#pragma once

#include "hair_setting.h"

enum { FLAME_PARAMS = 53, HAIR_SETTINGS = 16 };

struct custom_flame_t {
    int raw[FLAME_PARAMS];
    float value[FLAME_PARAMS];
};

struct flame_param_t {
    int id;
    int group; // row of flames_cat
    const char *name;
    float min, max, def;
};
struct flame_cat_t {
    int id;
    const char *name;
};
struct hair_setting_t {
    int id;
    const char *name;
    float min, max, def;
};

// 53 rows then an end row named "None".
extern const flame_param_t flames[];
// 6 rows then an end row named "None".
extern const flame_cat_t flames_cat[];
// 16 rows then an end row named "None".
extern const hair_setting_t hair_settings[];

// Stores x truncated as the raw value and the derived value of parameter
// index (unclamped: the ranges only bound the sliders); returns the
// derived value. Indices outside 0..52 change nothing and give 0.
float set_flame(custom_flame_t *flame, int index, float x);
// Stores v and the derived value of setting index; others are ignored.
void set_hair_setting(custom_hair_t *hair, int index, int v);
// set_flame and set_hair_setting for the first n parameters, from x[0..n)
// and v[0..n): how an item line stores a whole row.
void set_flames(custom_flame_t *flame, const float *x, int n);
void set_hair_settings(custom_hair_t *hair, const int *v, int n);
