// World-shader settings: the scene's colours, lights, fog and sky in
// zudiColor and the 18 text colours, set by number, the built-in preset,
// the save and restore around the server browser; and the world-shader
// files: the user's chosen file, the file of the current game and the
// reload at a new game.
#pragma once

#include "ZudiColor.h"

#define NUM_WORLD_SHADERS 34

// How a setting's values are written to a file.
enum {
    WORLD_SHADER_COLOR = 0,     // three values
    WORLD_SHADER_FLAG = 1,      // one integer
    WORLD_SHADER_NUMBER = 2,    // one value
    WORLD_SHADER_DIRECTION = 3, // three values
};

// One setting: its number, its key in world-shader files and its type.
struct world_shader_t {
    int id;
    const char *name;
    int type;
};

// NUM_WORLD_SHADERS rows, then the end row {NUM_WORLD_SHADERS, null, 0}.
extern const world_shader_t world_shaders[NUM_WORLD_SHADERS + 1];

// Stores setting id (0..33) from up to four values: 0 when done, 1 for
// another id (reported on standard error), 2 when a value is not finite
// or past the world loader's bound (nothing stored).
int internal_set_world_shader(int id, float x, float y, float z, float w);
int set_world_shader_noreload(int id, float x, float y, float z, float w);
// The same, then rebuilds the sky whatever the result.
int set_world_shader(int id, float x, float y, float z, float w);
// Writes setting id into out (as many values as it has, directions and
// colours with 1 as the fourth): 0, or 1 for another id.
int get_world_shader(int id, float out[4]);

// Applies the built-in preset; the sky is not rebuilt.
void background_zorudu();
// background_init (ZudiColor.h) clears both file names and applies the
// preset. The pair around the server browser: save and apply the preset,
// then put back exactly what was saved.
void background_reset();
void background_load_previous();

// Applies one "key x y z w" line of a world-shader file (missing numbers
// are 0; an unknown key or an empty line is ignored); the sky is not
// rebuilt. 1 when a value is not finite or past the world loader's bound
// (the setting is kept), else 0.
int parse_shader_line_noreload(const char *line);
// Applies a world-shader file as the user's choice: 0, or 1 when it
// cannot be opened or is larger than a world file may be.
int load_world_shader(const char *path);

// The user's file when one is set, else the current game's; "" when none.
const char *get_world_shader_filename();
// The user's chosen world-shader file; "" when none.
const char *get_custom_world_shader_filename();
// Makes name (at most 255 characters) the user's file; a non-empty name is
// applied at the next new game.
void set_custom_world_shader_filename(const char *name);
// At a new game: applies the user's file or the preset when a reload is
// pending.
void background_new_game();
// Applies a world-shader file for the coming game only: 0, or 1 when it
// cannot be applied.
int load_world_shader_newgame(const char *path);
// Writes the world-shader settings to a file: 0 written, 1 on failure.
int export_world_shader(const char *path);
