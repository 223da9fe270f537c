#include "replay.h"

std::vector<rplFolder *> replayFolders;

// Replay playback and the replay writer arrive with their own issue; until
// then a finished match is not replayed and no file is written.
void hit_button_replay(int keep_placement)
{
    (void)keep_placement;
}

void hit_button_next_replay() {}

int save_replay(const char *path, bool room_names)
{
    (void)path;
    (void)room_names;
    return 1;
}

void hit_button_save_auto(bool with_time)
{
    (void)with_time;
}
// Replays do not play yet: nothing is loaded and the cache is never in use.
int replay_auto_idx = 0;
int currentReplayFolder = 0;
int num_replays_custom = 0;
double replay_speed = 1.0;
double prev_replay_speed = 1.0;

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
