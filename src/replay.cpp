#include "replay.h"

std::vector<rplFolder *> replayFolders;

// Replays do not play yet: nothing is loaded and the cache is never in use.
int replay_auto_idx = 0;

bool load_replay_cache(const char *name, int use_cache, bool name_has_folder, bool verified)
{
    (void)name;
    (void)use_cache;
    (void)name_has_folder;
    (void)verified;
    return false;
}

void load_replay_idx(int idx)
{
    (void)idx;
}

void step_game_cache() {}
