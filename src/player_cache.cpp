#include "player_cache.h"

#include "kv_math.h"

// The caches arrive with replay playback; until then they hold nothing,
// so there is nothing to clear or store.
int player_cache_state = 0;

void clear_player_cache() {}

void clear_world_cache() {}

void save_player_joint_stat(int frame)
{
    (void)frame;
}

void init_player_cache() {}
void init_world_cache() {}
void delete_player_cache() {}
void delete_world_cache() {}
void fade_out_limb_damage(worldstate_t *ws)
{
    (void)ws;
}

player_cache_frame *player_cache = nullptr;

void save_player_frame(int frame)
{
    (void)frame;
}

void save_world_frame(int frame)
{
    (void)frame;
}

void save_record_cache(int frame)
{
    (void)frame;
}

// The ghost cache's poses arrive with the replay caches; until then only
// the number of the last stored frame is kept, which the ghost preview
// steers by, and every frame reads as empty.
int last_ghost_cache_frame = 0;
static ghost_cache_frame empty_ghost_frame;

void save_ghost_frame(int frame)
{
    last_ghost_cache_frame = frame;
}

ghost_cache_frame *get_ghost_cache(int frame)
{
    (void)frame;
    return &empty_ghost_frame;
}

int get_last_ghost_cache_frame()
{
    return last_ghost_cache_frame;
}

void save_player_injury(int frame, int player, int limb, float damage, float hit)
{
    (void)frame;
    (void)player;
    (void)limb;
    (void)damage;
    (void)hit;
}

void save_player_dismember(int player, int joint)
{
    (void)player;
    (void)joint;
}

void save_game_over(worldstate_t *ws)
{
    (void)ws;
}

void save_blood_stain(int frame, int particle)
{
    (void)frame;
    (void)particle;
}

void save_blood_stain_rand(int frame, float *data, int particle)
{
    (void)frame;
    (void)data;
    (void)particle;
}

int get_num_cache()
{
    return 0;
}

void lerp_ghost_geom(const ghost_geom_t *a, const ghost_geom_t *b, float t, float *position,
                     float *rotation)
{
    lerp_vec(a->pos, b->pos, t, position);
    float q[4];
    lerp_qat(a->quat, b->quat, t, q);
    for (int k = 0; k < 12; k++)
        rotation[k] = 0;
    qat_to_rotf(q, rotation);
}
