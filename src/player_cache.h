// Replay caches: per-frame states of the figures and the world.
#pragma once

// Non-zero while a replay is shown from the replay cache.
extern int player_cache_state;

void clear_player_cache();
void clear_world_cache();
// Marks frame valid and stores the joint statistics.
void save_player_joint_stat(int frame);

// The cache frames; null while no cache exists.
struct player_cache_frame;
extern player_cache_frame *player_cache;

// Stores the current scene (poses, blood, damage marks) into frame.
void save_player_frame(int frame);
// Stores the emotes started in frame.
void save_world_frame(int frame);
// Stores the altimeter and speedometer records.
void save_record_cache(int frame);
