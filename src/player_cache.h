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
// Lets the limb damage marks fade.
void fade_out_limb_damage(worldstate_t *ws);

#define CACHE_PLAYERS 4

// One frame of the player cache; the stored scene arrives with the caches.
// Hands: 0 is the right hand (body 11), 1 the left hand (body 12).
struct player_cache_frame {
    int valid;
    double grip_anchor[CACHE_PLAYERS][2][3];
    unsigned char grip_set[CACHE_PLAYERS][2];
};

// The cache frames (get_num_cache() of them); null while no cache exists.
extern player_cache_frame *player_cache;
int get_num_cache();

// Stores the current scene (poses, blood, damage marks) into frame.
void save_player_frame(int frame);
// Stores the emotes started in frame.
void save_world_frame(int frame);
// Stores the altimeter and speedometer records.
void save_record_cache(int frame);

// ---- Ghost cache: the ghost preview's path, one frame per ghost frame.

#define NUM_GHOST_CACHE 500

// One stored geometry: position, orientation quaternion, sizes (sphere
// radius; box lengths; capsule radius and length) and geometry class.
struct ghost_geom_t {
    float pos[3];
    float quat[4];
    float sides[3];
    int geom_class;
};

struct ghost_cache_frame {
    ghost_geom_t body[4][21];
    ghost_geom_t joint[4][20];
    ghost_geom_t env[16];
};

// The last ghost frame stored; the ghost preview resets it when it ends.
extern int last_ghost_cache_frame;

// Stores the ghost copies' poses as ghost frame (0..499).
void save_ghost_frame(int frame);
// The ghost frame, the index clamped to 0..499.
ghost_cache_frame *get_ghost_cache(int frame);
int get_last_ghost_cache_frame();
// Position and rotation matrix (3x4) between two stored geometries.
void lerp_ghost_geom(const ghost_geom_t *a, const ghost_geom_t *b, float t, float *position,
                     float *rotation);
struct worldstate_t;

// Damage, breaks, the end of a match and blood stains, stored with the
// frame in which they happen.
void save_player_injury(int frame, int player, int limb, float damage, float hit);
void save_player_dismember(int player, int joint);
void save_game_over(worldstate_t *ws);
void save_blood_stain(int frame, int particle);
void save_blood_stain_rand(int frame, float *data, int particle);
