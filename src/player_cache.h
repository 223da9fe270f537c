// Replay caches: a replay is simulated once and every frame is kept as a
// snapshot, so that it can then be shown at any speed, between two frames
// and backwards without running the physics again. The player cache
// holds the scene of each frame, the world cache the emotes started in
// it, the ghost cache the ghost preview's path.
#pragma once

#include <cstdint>
#include <cstring>

#include "beatdown.h"
#include "blood.h"
#include "kv_malloc.h"
#include "struct.h"

struct worldstate_t;
struct HairPoint;

// Non-zero while a replay is shown from the replay cache.
extern int player_cache_state;

// ---- Storage of the replay caches (player, world and sound): frames in
// memory from kv_map_zeroed, which comes zeroed, so a clear zeroes only the
// frames written since the last one (`written`, of `records` records each).

template <class T> void clear_written_frames(T *frames, size_t records, int &written)
{
    if (frames && written > 0)
        memset(frames, 0, (size_t)written * records * sizeof(T));
    written = 0;
}

template <class T> void unmap_frames(T *&frames, int category, int &written)
{
    kv_unmap(frames, category);
    frames = nullptr;
    written = 0;
}

#define CACHE_PLAYERS 4
#define CACHE_BLOOD 512
#define CACHE_STAINS 512
#define CACHE_HAIR_POINTS 512
#define CACHE_COMICFX 16

// One stored pose: the physics engine's 3x4 rotation and the position.
struct limb_t {
    double rot[12];
    float pos[3];
};

// A trigger record's active value, and 1 when its sound first played in
// the frame.
struct cache_trigger_t {
    uint8_t active;
    uint8_t sounded;
};

struct cache_blood_t {
    float stain[16]; // the random numbers that shape its floor stain
    float pos[3];
    float vel[3];
    float color[3];
    float base_size;
    float size;
    int32_t age;
};

struct cache_joint_stat_t {
    double linvel[3];
    double angvel[3];
    float feedback[3];
    float break_force;
    float fract_force;
};

struct cache_comicfx_t {
    int32_t used;
    int32_t value;
    float pos[3];
    int32_t kind;
};

// One frame of the player cache. Hands: 0 is the right hand (body 11),
// 1 the left hand (body 12).
struct player_cache_frame {
    int32_t valid; // frame 0's flag also tells whether the cache is usable
    float injury[CACHE_PLAYERS];
    ground_impact_t ground_impact[CACHE_PLAYERS];
    int32_t dq_first_frame[CACHE_PLAYERS];
    int32_t dq_last_frame[CACHE_PLAYERS];
    int32_t dq_ground_frames[CACHE_PLAYERS];
    double hand_box[CACHE_PLAYERS][2][3];
    double grip_anchor[CACHE_PLAYERS][2][3];
    uint8_t grip_set[CACHE_PLAYERS][2];
    limb_t body[CACHE_PLAYERS][21];
    limb_t joint[CACHE_PLAYERS][20];
    limb_t env[128];
    cache_blood_t blood[CACHE_BLOOD];
    float limb_hit[CACHE_PLAYERS][41];
    float limb_fade[CACHE_PLAYERS][41];
    float limb_injury[CACHE_PLAYERS][41];
    float limb_last_hit[CACHE_PLAYERS][41];
    int32_t joint_break[CACHE_PLAYERS][20];
    cache_joint_stat_t joint_stat[CACHE_PLAYERS][20];
    cache_trigger_t env_trigger[128];
    cache_trigger_t body_trigger[CACHE_PLAYERS][21];
    cache_trigger_t joint_trigger[CACHE_PLAYERS][20];
    int32_t winners[2];
    int32_t losers[2];
    int32_t game_over;
    int32_t game_over_frame;
    int32_t end_type;
    int32_t stain_particle[CACHE_STAINS];
    int32_t stain_contacts[CACHE_STAINS];
    float hair[CACHE_PLAYERS][CACHE_HAIR_POINTS][3];
    int32_t stain_count;
    uint8_t stains_drawn;
    uint8_t has_stains;
    uint8_t stains_redrawn;
    int32_t replay_index;
    ruler_t ruler;
    ruler_t speedrec;
    cache_comicfx_t comicfx[CACHE_COMICFX];
};

struct world_cache_frame {
    char emote[2][32];
};

// The cache frames (get_num_cache() of them); null while no cache exists.
extern player_cache_frame *player_cache;
extern world_cache_frame *world_cache;
// 1 while the last frame loader played forward, 0 backward.
extern int replay_forward_direction;

// Per player slot and limb (21 bodies, then 21 + joint) the damage that
// comic effects draw from, and per joint the new dismemberments.
extern float comicfx_limb_injury[CACHE_PLAYERS][41];
extern float comicfx_limb_impact[CACHE_PLAYERS][41];
extern float comicfx_limb_pain[CACHE_PLAYERS][41];
extern int comicfx_dismember[CACHE_PLAYERS][20];

// ---- The caches

// Allocates num_cache frames; on failure tries half as many once, then
// switches the option "replaycache" off.
void init_player_cache();
void delete_player_cache();
// Empties every frame (each is cleared when it is next reached) and the
// limb tables; the cache state becomes 0.
void clear_player_cache();
void init_world_cache();
void clear_world_cache();
void delete_world_cache();
int get_num_cache();
// The frame's record, cleared first when this match has not reached it
// yet; null without a cache. A frame past the end turns the cache off as
// storing into it does.
player_cache_frame *get_player_cache_frame(int frame);
// frame 0's valid flag while a cache exists and the option is on, else 0.
int have_player_cache();
int is_active_player_frame(int frame);
// The highest valid frame of frames 2 and above; 0 when there is none.
int get_last_active_frame();

// ---- Storing. A frame at or beyond the cache's end stores nothing and
// turns the whole cache off (frame 0 invalid) until it is cleared.

// The current scene: poses, blood, damage marks, triggers, grips.
void save_player_frame(int frame);
// Marks frame valid and stores the joint statistics.
void save_player_joint_stat(int frame);
void save_player_injury(int frame, int player, int limb, float damage, float hit);
void save_player_dismember(int player, int joint);
// A comic effect of kind (player) 0 or 1 in slot 0..15.
void save_player_comicfx(int frame, int kind, int slot, int value, float *position);
// The end of the match into the frame of the match frame (players 0, 1).
void save_game_over(worldstate_t *ws);
void load_game_over(worldstate_t *ws);
void save_blood_stain(int frame, int particle);
// 16 floats of stain data of a particle.
void save_blood_stain_rand(int frame, float *data, int particle);
// The positions of the 512 points of a player's hair.
void save_hair_position(int frame, int player, HairPoint *points);
// The altimeter and speedometer records.
void save_record_cache(int frame);
// The emotes started in frame.
void save_world_frame(int frame);
void load_world_frame(int frame);

// ---- Restoring

// Puts a stored frame back into the scene exactly.
void setup_frame(int frame);
// The point `fraction` between frame and the next stored frame (frame +
// ceil(fraction) above 1), playing forward or backward.
void load_player_frame_fwd(int frame, double fraction);
void load_player_frame_rev(int frame, double fraction);
// The forward loader after forward play, else the backward one.
void load_player_frame_pause(int frame, double fraction);

// Fades the limb damage marks, once per displayed or pre-simulated frame.
void fade_out_limb_damage(worldstate_t *ws);
void clear_player_injury();
void clear_player_pain();
void clear_player_impact();
// Zeroes the dismemberment counts but keeps the decapitations (joint 0) of
// players 0 and 1; clear_player_decap zeroes just those.
void clear_player_dismember();
void clear_player_decap();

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
    ghost_geom_t env[MAX_ENV_OBJECTS];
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
