// World (mod) files: loading a world file into the world definition that
// the physics world is built from.
#pragma once

#include "struct.h"

// Loads data/mod/<name> (or the path itself when is_path) into the world
// being filled and applies its rule lines. 0 loaded, 1 failure.
int file_load_mod(const char *name, bool is_path);
// The world definition filled by the last load, ready for load_world.
world_t *get_mod_world();
// Resets the environment and the per-player figure blocks of the world
// being filled.
void init_mod_world_environment();
// Reads custom/<name>/rpg.kvm into that player's block. 0 ok, 1 failure.
int load_custom_mod(int player, const char *name);
