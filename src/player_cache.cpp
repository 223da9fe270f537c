#include "player_cache.h"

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
int get_last_ghost_cache_frame()
{
    return 0;
}
void fade_out_limb_damage(worldstate_t *ws)
{
    (void)ws;
}
