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
