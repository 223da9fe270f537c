// Replay playback and the replay folders.
#pragma once

#include <vector>

// One replay folder: the directory list that holds its files and its name
// below "replay/" with a trailing "/" (empty for the main folder).
struct rplFolder {
    int list;
    char name[256];
};

// Record 0 is made at start-up for directory list 8 (the attract mode).
extern std::vector<rplFolder *> replayFolders;

// The attract-mode replay playing (an index of the attract-mode list).
extern int replay_auto_idx;

// Loads a replay file and, when asked, pre-simulates it into the caches;
// true when it was pre-simulated.
bool load_replay_cache(const char *name, int use_cache, bool name_has_folder, bool verified);
// Loads entry idx of the attract-mode list.
void load_replay_idx(int idx);
// One displayed frame of a replay played from the cache.
void step_game_cache();
