// World-shader files: the user's chosen file, the file of the current game
// and the reload at a new game.
#pragma once

// The user's file when one is set, else the current game's; "" when none.
const char *get_world_shader_filename();
// The user's chosen world-shader file; "" when none.
const char *get_custom_world_shader_filename();
// Makes name (at most 255 characters) the user's file; a non-empty name is
// applied at the next new game.
void set_custom_world_shader_filename(const char *name);
// At a new game: applies the world shader again when a reload is pending.
void background_new_game();
// Applies a world-shader file for the coming game only: 0, or 1 when it
// cannot be applied.
int load_world_shader_newgame(const char *path);
