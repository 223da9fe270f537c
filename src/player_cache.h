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

struct worldstate_t;

// Damage, breaks, the end of a match and blood stains, stored with the
// frame in which they happen.
void save_player_injury(int frame, int player, int limb, float damage, float hit);
void save_player_dismember(int player, int joint);
void save_game_over(worldstate_t *ws);
void save_blood_stain(int frame, int particle);
void save_blood_stain_rand(int frame, float *data, int particle);


void init_player_cache();
void init_world_cache();
void delete_player_cache();
void delete_world_cache();
// The last frame the ghost cache holds.
int get_last_ghost_cache_frame();
// Lets the limb damage marks fade.
void fade_out_limb_damage(worldstate_t *ws);
// Clear one of the comic effects' limb tables.
void clear_player_injury();
void clear_player_pain();
void clear_player_impact();
// The highest valid cache frame of frames 2 and above; 0 when none.
int get_last_active_frame();
