#include "world_shader.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "drawstuff.h"
#include "palette.h"
#include "save_file.h"
#include "string_util.h"

const world_shader_t world_shaders[NUM_WORLD_SHADERS + 1] = {
    {0, "background_color", WORLD_SHADER_COLOR},
    {1, "mirror_color", WORLD_SHADER_COLOR},
    {2, "floor_color", WORLD_SHADER_COLOR},
    {3, "sunshine_color", WORLD_SHADER_COLOR},
    {4, "ambient_color", WORLD_SHADER_COLOR},
    {5, "fog_distance", WORLD_SHADER_NUMBER},
    {6, "sharp_shadow", WORLD_SHADER_FLAG},
    {7, "sky_on", WORLD_SHADER_FLAG},
    {8, "ambient_light_dir", WORLD_SHADER_DIRECTION},
    {9, "sun_light_dir", WORLD_SHADER_DIRECTION},
    {10, "sunbeam_color", WORLD_SHADER_COLOR},
    {11, "sun_color", WORLD_SHADER_COLOR},
    {12, "sky_color", WORLD_SHADER_COLOR},
    {13, "polar_light_color", WORLD_SHADER_COLOR},
    {14, "polar_light_dir", WORLD_SHADER_COLOR},
    {15, "sky_blend_power", WORLD_SHADER_NUMBER},
    {16, "text", WORLD_SHADER_COLOR},
    {17, "text_bg", WORLD_SHADER_COLOR},
    {18, "text_sel", WORLD_SHADER_COLOR},
    {19, "text_disabled", WORLD_SHADER_COLOR},
    {20, "menu_text", WORLD_SHADER_COLOR},
    {21, "menu_text_bg", WORLD_SHADER_COLOR},
    {22, "menu_text_sel", WORLD_SHADER_COLOR},
    {23, "menu_text_disabled", WORLD_SHADER_COLOR},
    {24, "msg_notype", WORLD_SHADER_COLOR},
    {25, "msg_whisper", WORLD_SHADER_COLOR},
    {26, "msg_server", WORLD_SHADER_COLOR},
    {27, "msg_urlserver", WORLD_SHADER_COLOR},
    {28, "msg_ingame", WORLD_SHADER_COLOR},
    {29, "msg_gamurl", WORLD_SHADER_COLOR},
    {30, "msg_user", WORLD_SHADER_COLOR},
    {31, "msg_player", WORLD_SHADER_COLOR},
    {32, "msg_url", WORLD_SHADER_COLOR},
    {33, "msg_urlsel", WORLD_SHADER_COLOR},
    {NUM_WORLD_SHADERS, nullptr, 0},
};

// A preset: per scene setting a flag (non-zero: the preset sets it, else
// bg_default's value applies) and the values; then the text colours.
struct background_t {
    float background_flag, background_color[3];
    float mirror_flag, mirror_color[3];
    float floor_flag, floor_color[4];
    float sunshine_flag, sunshine_color[3];
    float ambient_flag, ambient_color[3];
    float fog_flag, fog_distance;
    int sharp_shadow_flag, sharp_shadow;
    int sky_on_flag, sky_on;
    float ambient_light_flag, ambient_light_dir[3];
    float sun_light_flag, sun_light_dir[3];
    float sunbeam_flag, sunbeam_color[3];
    float sun_flag, sun_color[3];
    float sky_flag, sky_color[3];
    float polar_light_color_flag, polar_light_color[3];
    float polar_light_dir_flag, polar_light_dir[3];
    float sky_blend_flag, sky_blend_power;
    float text_colors[NUM_GAMECOLORS][3];
};

static const background_t bg_default = {
    1,
    {0.85f, 0.85f, 0.8f},
    1,
    {0.2f, 0.2f, 0.2f},
    1,
    {0.8f, 0.75f, 0.7f, 0.0f},
    1,
    {0.75f, 0.45f, 0.0f},
    1,
    {0.4f, 0.6f, 0.8f},
    1,
    46.0f,
    1,
    1,
    1,
    1,
    1,
    {0.0f, 0.0f, 1.0f},
    1,
    {0.0f, 1.0f, 0.26f},
    1,
    {0.0f, 0.5f, 1.0f},
    1,
    {2.0f, 2.0f, 2.0f},
    1,
    {0.6f, 0.3f, 0.1f},
    0,
    {0.0f, 0.0f, 0.0f},
    0,
    {0.0f, 0.0f, 0.0f},
    0,
    0.0f,
    {
        {0.01f, 0.01f, 0.01f},
        {1.0f, 1.0f, 1.0f},
        {0.16f, 0.66f, 0.86f},
        {0.5f, 0.5f, 0.5f},
        {0.01f, 0.01f, 0.01f},
        {1.0f, 1.0f, 1.0f},
        {0.16f, 0.66f, 0.86f},
        {0.5f, 0.5f, 0.5f},
        {0.01f, 0.01f, 0.01f},
        {0.1f, 0.1f, 0.5f},
        {0.5f, 0.5f, 0.5f},
        {0.0f, 0.0f, 1.0f},
        {0.58f, 0.0f, 0.0f},
        {0.0f, 0.0f, 1.0f},
        {0.01f, 0.01f, 0.01f},
        {0.4f, 0.2f, 0.0f},
        {0.16f, 0.66f, 0.86f},
        {1.0f, 0.0f, 1.0f},
    },
};

// Entry 0 is the one the game applies; its text colours are never read.
static const background_t backgrounds[] = {
    {
        1,  {1.0f, 1.0f, 1.0f},
        1,  {0.2f, 0.2f, 0.2f},
        1,  {0.75f, 0.8f, 0.85f, 0.0f},
        1,  {0.0f, 0.0f, 0.0f},
        1,  {1.0f, 1.0f, 1.0f},
        1,  46.0f,
        1,  0,
        1,  1,
        1,  {0.0f, 1.0f, 1.0f},
        1,  {0.0f, 1.0f, 0.26f},
        0,  {0.0f, 0.0f, 0.0f},
        0,  {0.0f, 0.0f, 0.0f},
        0,  {0.0f, 0.0f, 0.0f},
        0,  {0.0f, 0.0f, 0.0f},
        0,  {0.0f, 0.0f, 0.0f},
        0,  0.0f,
        {},
    },
};

// The text colours saved beside zudiColorCopy.
static float custom_colors_copy[NUM_GAMECOLORS][3];

static char custom_background_filename[256];
static char background_filename[256];
static int background_reload = 0;

static void set_rgb(float *dst, float r, float g, float b)
{
    dst[0] = r;
    dst[1] = g;
    dst[2] = b;
}

// A unit vector along (x, y, z); the zero vector stays zero.
static void set_direction(float *dst, float x, float y, float z)
{
    float len = sqrtf(x * x + y * y + z * z);
    if (len == 0.0f) {
        set_rgb(dst, 0.0f, 0.0f, 0.0f);
        return;
    }
    set_rgb(dst, x / len, y / len, z / len);
}

// Colours 0..4 of the record by setting number.
static float *rgba_setting(int id)
{
    switch (id) {
    case 0:
        return zudiColor.background_color;
    case 1:
        return zudiColor.mirror_color;
    case 2:
        return zudiColor.floor_color;
    case 3:
        return zudiColor.sunshine_color;
    default:
        return zudiColor.ambient_color;
    }
}

// Three-value settings 8..14 of the record by setting number.
static float *vec3_setting(int id)
{
    switch (id) {
    case 8:
        return zudiColor.ambient_light_dir;
    case 9:
        return zudiColor.sun_light_dir;
    case 10:
        return zudiColor.sunbeam_color;
    case 11:
        return zudiColor.sun_color;
    case 12:
        return zudiColor.sky_color;
    case 13:
        return zudiColor.polar_light_color;
    default:
        return zudiColor.polar_light_dir;
    }
}

int internal_set_world_shader(int id, float x, float y, float z, float w)
{
    if (id < 0 || id >= NUM_WORLD_SHADERS) {
        fprintf(stderr, "set_background : no such id %i\n", id);
        return 1;
    }
    switch (id) {
    case 0:
    case 1:
    case 3:
    case 4: {
        float *c = rgba_setting(id);
        set_rgb(c, x, y, z);
        c[3] = 1.0f;
        break;
    }
    case 2:
        set_rgb(zudiColor.floor_color, x, y, z);
        zudiColor.floor_color[3] = w;
        break;
    case 5:
        zudiColor.fog_distance = x;
        break;
    case 6:
        zudiColor.sharp_shadow = x != 0.0f;
        break;
    case 7:
        zudiColor.sky_on = x != 0.0f;
        break;
    case 8:
    case 9:
    case 14:
        set_direction(vec3_setting(id), x, y, z);
        break;
    case 10:
    case 11:
    case 12:
    case 13:
        set_rgb(vec3_setting(id), x, y, z);
        break;
    case 15:
        zudiColor.sky_blend_power = x;
        break;
    default:
        set_rgb(gamecolors[id - 16].rgba, x, y, z);
        break;
    }
    return 0;
}

int set_world_shader_noreload(int id, float x, float y, float z, float w)
{
    return internal_set_world_shader(id, x, y, z, w);
}

int set_world_shader(int id, float x, float y, float z, float w)
{
    int result = internal_set_world_shader(id, x, y, z, w);
    dsInitSky();
    return result;
}

int get_world_shader(int id, float out[4])
{
    if (id < 0 || id >= NUM_WORLD_SHADERS) {
        fprintf(stderr, "get_shader : no such id %i\n", id);
        return 1;
    }
    if (id <= 4) {
        memcpy(out, rgba_setting(id), 4 * sizeof(float));
    } else if (id == 5) {
        out[0] = zudiColor.fog_distance;
    } else if (id == 6) {
        out[0] = zudiColor.sharp_shadow ? 1.0f : 0.0f;
    } else if (id == 7) {
        out[0] = zudiColor.sky_on ? 1.0f : 0.0f;
    } else if (id <= 14) {
        memcpy(out, vec3_setting(id), 3 * sizeof(float));
        out[3] = 1.0f;
    } else if (id == 15) {
        out[0] = zudiColor.sky_blend_power;
    } else {
        memcpy(out, gamecolors[id - 16].rgba, 3 * sizeof(float));
    }
    return 0;
}

// The preset's values when its flag is set (NaN counts as set), else
// bg_default's.
static const float *pick(float flag, const float *preset, const float *fallback)
{
    return flag != 0.0f ? preset : fallback;
}

static void apply_rgb1(float *dst, const float *src)
{
    set_rgb(dst, src[0], src[1], src[2]);
    dst[3] = 1.0f;
}

static void apply_background(const background_t &p)
{
    const background_t &d = bg_default;
    apply_rgb1(zudiColor.background_color,
               pick(p.background_flag, p.background_color, d.background_color));
    apply_rgb1(zudiColor.mirror_color, pick(p.mirror_flag, p.mirror_color, d.mirror_color));
    memcpy(zudiColor.floor_color, pick(p.floor_flag, p.floor_color, d.floor_color),
           4 * sizeof(float));
    apply_rgb1(zudiColor.sunshine_color, pick(p.sunshine_flag, p.sunshine_color, d.sunshine_color));
    apply_rgb1(zudiColor.ambient_color, pick(p.ambient_flag, p.ambient_color, d.ambient_color));
    zudiColor.fog_distance = *pick(p.fog_flag, &p.fog_distance, &d.fog_distance);
    zudiColor.sharp_shadow = (p.sharp_shadow_flag ? p.sharp_shadow : d.sharp_shadow) != 0;
    zudiColor.sky_on = (p.sky_on_flag ? p.sky_on : d.sky_on) != 0;
    const float *v = pick(p.ambient_light_flag, p.ambient_light_dir, d.ambient_light_dir);
    set_direction(zudiColor.ambient_light_dir, v[0], v[1], v[2]);
    v = pick(p.sun_light_flag, p.sun_light_dir, d.sun_light_dir);
    set_direction(zudiColor.sun_light_dir, v[0], v[1], v[2]);
    memcpy(zudiColor.sunbeam_color, pick(p.sunbeam_flag, p.sunbeam_color, d.sunbeam_color),
           3 * sizeof(float));
    memcpy(zudiColor.sun_color, pick(p.sun_flag, p.sun_color, d.sun_color), 3 * sizeof(float));
    memcpy(zudiColor.sky_color, pick(p.sky_flag, p.sky_color, d.sky_color), 3 * sizeof(float));
    memcpy(zudiColor.polar_light_color,
           pick(p.polar_light_color_flag, p.polar_light_color, d.polar_light_color),
           3 * sizeof(float));
    v = pick(p.polar_light_dir_flag, p.polar_light_dir, d.polar_light_dir);
    set_direction(zudiColor.polar_light_dir, v[0], v[1], v[2]);
    zudiColor.sky_blend_power = *pick(p.sky_blend_flag, &p.sky_blend_power, &d.sky_blend_power);
    for (int i = 0; i < NUM_GAMECOLORS; i++)
        memcpy(gamecolors[i].rgba, d.text_colors[i], 3 * sizeof(float));
}

void background_zorudu()
{
    apply_background(backgrounds[0]);
}

void background_init()
{
    custom_background_filename[0] = '\0';
    background_filename[0] = '\0';
    background_zorudu();
}

void background_reset()
{
    zudiColorCopy = zudiColor;
    for (int i = 0; i < NUM_GAMECOLORS; i++)
        memcpy(custom_colors_copy[i], gamecolors[i].rgba, 3 * sizeof(float));
    background_zorudu();
    dsInitSky();
}

void background_load_previous()
{
    zudiColor = zudiColorCopy;
    for (int i = 0; i < NUM_GAMECOLORS; i++)
        memcpy(gamecolors[i].rgba, custom_colors_copy[i], 3 * sizeof(float));
    dsInitSky();
}

void parse_shader_line_noreload(const char *line)
{
    char key[33];
    float v[4] = {0, 0, 0, 0};
    if (sscanf(line, "%32s %f %f %f %f", key, &v[0], &v[1], &v[2], &v[3]) < 1)
        return;
    for (int i = 0; i < NUM_WORLD_SHADERS; i++) {
        if (strcmp(world_shaders[i].name, key) == 0) {
            internal_set_world_shader(world_shaders[i].id, v[0], v[1], v[2], v[3]);
            return;
        }
    }
}

// Reads path into the settings and rebuilds the sky; false when it
// cannot be opened (the message on standard error).
static bool read_world_shader(const char *path)
{
    FILE *f = fopen(path, "r");
    if (!f) {
        fprintf(stderr, "Unable to open %s", path);
        return false;
    }
    char line[256];
    while (fgets(line, sizeof line, f)) {
        bool whole = strchr(line, '\n') != nullptr;
        if (line[0] != '#')
            parse_shader_line_noreload(line);
        // The rest of an overlong line is dropped, never read as a line.
        while (!whole && fgets(line, sizeof line, f))
            whole = strchr(line, '\n') != nullptr;
    }
    fclose(f);
    dsInitSky();
    return true;
}

// Applies path and, on success, names it in `name` with the reload flag
// given; on failure clears `name`.
static int apply_world_shader_file(const char *path, char *name, int reload)
{
    char copy[256];
    n_strncpyz(copy, path, sizeof copy);
    if (!read_world_shader(copy)) {
        name[0] = '\0';
        return 1;
    }
    background_reload = reload;
    n_strncpyz(name, copy, 256);
    return 0;
}

int load_world_shader(const char *path)
{
    return apply_world_shader_file(path, custom_background_filename, 0);
}

const char *get_world_shader_filename()
{
    return custom_background_filename[0] ? custom_background_filename : background_filename;
}

const char *get_custom_world_shader_filename()
{
    return custom_background_filename;
}

void set_custom_world_shader_filename(const char *name)
{
    n_strncpyz(custom_background_filename, name ? name : "", sizeof custom_background_filename);
    if (custom_background_filename[0])
        background_reload = 1;
}

void background_new_game()
{
    if (!background_reload)
        return;
    background_filename[0] = '\0';
    if (custom_background_filename[0]) {
        // The loader stores the path it is given into this very buffer.
        char path[sizeof custom_background_filename];
        n_strncpyz(path, custom_background_filename, sizeof path);
        load_world_shader(path);
        return;
    }
    background_zorudu();
    dsInitSky();
    background_reload = 0;
}

int load_world_shader_newgame(const char *path)
{
    return apply_world_shader_file(path, background_filename, 1);
}

int export_world_shader(const char *path)
{
    std::string text;
    char line[128];
    for (int i = 0; i < NUM_WORLD_SHADERS; i++) {
        const world_shader_t &w = world_shaders[i];
        float v[4] = {0, 0, 0, 0};
        get_world_shader(w.id, v);
        if (w.id == 2)
            // The floor's alpha is written too, so the file reads back the same.
            snprintf(line, sizeof line, "%s %.2f %.2f %.2f %.2f\n", w.name, v[0], v[1], v[2],
                     v[3]);
        else if (w.type == WORLD_SHADER_FLAG)
            snprintf(line, sizeof line, "%s %i\n", w.name, v[0] != 0.0f ? 1 : 0);
        else if (w.type == WORLD_SHADER_NUMBER)
            snprintf(line, sizeof line, "%s %.2f\n", w.name, v[0]);
        else
            snprintf(line, sizeof line, "%s %.2f %.2f %.2f\n", w.name, v[0], v[1], v[2]);
        text += line;
    }
    if (save_file_atomic(path, text.data(), text.size()) != 0) {
        fprintf(stderr, "Unable to open %s %s\n", path, strerror(errno));
        return 1;
    }
    return 0;
}
