// Replay caches: per-frame states of the figures and the world.
#pragma once

// Non-zero while a replay is shown from the replay cache.
extern int player_cache_state;

void clear_player_cache();
void clear_world_cache();
// Marks frame valid and stores the joint statistics.
void save_player_joint_stat(int frame);
