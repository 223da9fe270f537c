// Replay caches: per-frame states of the figures and the world.
#pragma once

// Non-zero while a replay is shown from the replay cache.
extern int player_cache_state;

void clear_player_cache();
void clear_world_cache();
// Marks frame valid and stores the joint statistics.
void save_player_joint_stat(int frame);

struct worldstate_t;

void init_player_cache();
void init_world_cache();
void delete_player_cache();
void delete_world_cache();
// The last frame the ghost cache holds.
int get_last_ghost_cache_frame();
// Lets the limb damage marks fade.
void fade_out_limb_damage(worldstate_t *ws);
