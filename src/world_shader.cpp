#include "world_shader.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "drawstuff.h"
#include "load_mod.h"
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

// Settings 0..15 describe the scene; the text colours follow them.
const int NUM_SCENE_SETTINGS = 16;

// A preset's value of one scene setting, as internal_set_world_shader takes
// it: the preset sets it when the flag is non-zero (NaN counts as set), else
// bg_default's value applies.
struct preset_value_t {
    float flag;
    float v[4];
};

// A preset: its scene settings by setting number, then the text colours.
struct background_t {
    preset_value_t scene[NUM_SCENE_SETTINGS];
    float text_colors[NUM_GAMECOLORS][3];
};

static const background_t bg_default = {
    {
        {1, {0.85f, 0.85f, 0.8f}},      // background_color
        {1, {0.2f, 0.2f, 0.2f}},        // mirror_color
        {1, {0.8f, 0.75f, 0.7f, 0.0f}}, // floor_color
        {1, {0.75f, 0.45f, 0.0f}},      // sunshine_color
        {1, {0.4f, 0.6f, 0.8f}},        // ambient_color
        {1, {46.0f}},                   // fog_distance
        {1, {1}},                       // sharp_shadow
        {1, {1}},                       // sky_on
        {1, {0.0f, 0.0f, 1.0f}},        // ambient_light_dir
        {1, {0.0f, 1.0f, 0.26f}},       // sun_light_dir
        {1, {0.0f, 0.5f, 1.0f}},        // sunbeam_color
        {1, {2.0f, 2.0f, 2.0f}},        // sun_color
        {1, {0.6f, 0.3f, 0.1f}},        // sky_color
        {0, {0.0f, 0.0f, 0.0f}},        // polar_light_color
        {0, {0.0f, 0.0f, 0.0f}},        // polar_light_dir
        {0, {0.0f}},                    // sky_blend_power
    },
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
        {
            {1, {1.0f, 1.0f, 1.0f}},
            {1, {0.2f, 0.2f, 0.2f}},
            {1, {0.75f, 0.8f, 0.85f, 0.0f}},
            {1, {0.0f, 0.0f, 0.0f}},
            {1, {1.0f, 1.0f, 1.0f}},
            {1, {46.0f}},
            {1, {0}},
            {1, {1}},
            {1, {0.0f, 1.0f, 1.0f}},
            {1, {0.0f, 1.0f, 0.26f}},
        },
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

// How a scene setting is stored: a colour with alpha 1 (read back with
// it), the floor colour with its own alpha, three values, a unit vector, a
// number, a flag.
enum setting_form_t { FORM_OPAQUE, FORM_RGBA, FORM_RGB, FORM_DIRECTION, FORM_NUMBER, FORM_FLAG };

static const struct {
    setting_form_t form;
    float *values;
    bool *flag;
} scene_settings[NUM_SCENE_SETTINGS] = {
    {FORM_OPAQUE, zudiColor.background_color, nullptr},
    {FORM_OPAQUE, zudiColor.mirror_color, nullptr},
    {FORM_RGBA, zudiColor.floor_color, nullptr},
    {FORM_OPAQUE, zudiColor.sunshine_color, nullptr},
    {FORM_OPAQUE, zudiColor.ambient_color, nullptr},
    {FORM_NUMBER, &zudiColor.fog_distance, nullptr},
    {FORM_FLAG, nullptr, &zudiColor.sharp_shadow},
    {FORM_FLAG, nullptr, &zudiColor.sky_on},
    {FORM_DIRECTION, zudiColor.ambient_light_dir, nullptr},
    {FORM_DIRECTION, zudiColor.sun_light_dir, nullptr},
    {FORM_RGB, zudiColor.sunbeam_color, nullptr},
    {FORM_RGB, zudiColor.sun_color, nullptr},
    {FORM_RGB, zudiColor.sky_color, nullptr},
    {FORM_RGB, zudiColor.polar_light_color, nullptr},
    {FORM_DIRECTION, zudiColor.polar_light_dir, nullptr},
    {FORM_NUMBER, &zudiColor.sky_blend_power, nullptr},
};

int internal_set_world_shader(int id, float x, float y, float z, float w)
{
    if (id < 0 || id >= NUM_WORLD_SHADERS) {
        fprintf(stderr, "set_background : no such id %i\n", id);
        return 1;
    }
    // The values are bound as a world's are: NaN, infinity or a huge
    // colour would be stored and drawn.
    const double values[4] = {x, y, z, w};
    if (!world_values_bounded(values, 4))
        return 2;
    if (id >= NUM_SCENE_SETTINGS) {
        set_rgb(gamecolors[id - NUM_SCENE_SETTINGS].rgba, x, y, z);
        return 0;
    }
    float *v = scene_settings[id].values;
    switch (scene_settings[id].form) {
    case FORM_OPAQUE:
        set_rgb(v, x, y, z);
        v[3] = 1.0f;
        break;
    case FORM_RGBA:
        set_rgb(v, x, y, z);
        v[3] = w;
        break;
    case FORM_RGB:
        set_rgb(v, x, y, z);
        break;
    case FORM_DIRECTION:
        set_direction(v, x, y, z);
        break;
    case FORM_NUMBER:
        *v = x;
        break;
    case FORM_FLAG:
        *scene_settings[id].flag = x != 0.0f;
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
    if (id >= NUM_SCENE_SETTINGS) {
        memcpy(out, gamecolors[id - NUM_SCENE_SETTINGS].rgba, 3 * sizeof(float));
        return 0;
    }
    const float *v = scene_settings[id].values;
    switch (scene_settings[id].form) {
    case FORM_OPAQUE:
    case FORM_RGBA:
        memcpy(out, v, 4 * sizeof(float));
        break;
    case FORM_RGB:
    case FORM_DIRECTION:
        memcpy(out, v, 3 * sizeof(float));
        out[3] = 1.0f;
        break;
    case FORM_NUMBER:
        out[0] = *v;
        break;
    case FORM_FLAG:
        out[0] = *scene_settings[id].flag ? 1.0f : 0.0f;
        break;
    }
    return 0;
}

static void apply_background(const background_t &p)
{
    const background_t &d = bg_default;
    for (int id = 0; id < NUM_SCENE_SETTINGS; id++) {
        const preset_value_t &s = p.scene[id].flag != 0.0f ? p.scene[id] : d.scene[id];
        internal_set_world_shader(id, s.v[0], s.v[1], s.v[2], s.v[3]);
    }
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

int parse_shader_line_noreload(const char *line)
{
    char key[33];
    // Read as doubles: a value past a float's range is refused, not
    // stored as infinity.
    double v[4] = {0, 0, 0, 0};
    if (sscanf(line, "%32s %lf %lf %lf %lf", key, &v[0], &v[1], &v[2], &v[3]) < 1)
        return 0;
    for (int i = 0; i < NUM_WORLD_SHADERS; i++) {
        if (strcmp(world_shaders[i].name, key) == 0) {
            if (!world_values_bounded(v, 4))
                return 1;
            internal_set_world_shader(world_shaders[i].id, (float)v[0], (float)v[1], (float)v[2],
                                      (float)v[3]);
            return 0;
        }
    }
    return 0;
}

// Reads path into the settings and rebuilds the sky; false when it
// cannot be opened or is no file of a world's size (the message in the
// log). Refused lines are counted in one message.
static bool read_world_shader(const char *path)
{
    FILE *f = fopen(path, "r");
    if (!f) {
        fprintf(stderr, "Unable to open %s\n", path);
        return false;
    }
    if (!world_file_fits(f)) {
        log_print("World shader %s refused: not a file of at most %li bytes\n", path,
                  WORLD_FILE_LIMIT);
        fclose(f);
        return false;
    }
    char line[256];
    int refused = 0;
    char first[64] = "";
    while (fgets(line, sizeof line, f)) {
        bool whole = strchr(line, '\n') != nullptr;
        if (line[0] != '#' && parse_shader_line_noreload(line) != 0 && refused++ == 0) {
            n_strncpyz(first, line, sizeof first);
            first[strcspn(first, "\r\n")] = 0;
        }
        // The rest of an overlong line is dropped, never read as a line.
        while (!whole && fgets(line, sizeof line, f))
            whole = strchr(line, '\n') != nullptr;
    }
    fclose(f);
    if (refused)
        log_print("World shader %s: %i setting%s refused (a value not finite or past %.0f), first "
                  "\"%s\"\n",
                  path, refused, refused == 1 ? "" : "s", WORLD_VALUE_LIMIT, first);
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
    // Wide enough for four floats of any size at two decimals: a line is
    // never cut.
    char line[256];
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
