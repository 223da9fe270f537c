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

// Restarts the replay (or the match just played, as a replay) from frame 0.
void hit_button_replay(int keep_placement);
// Loads the next replay of the current folder.
void hit_button_next_replay();
// Writes the replay file of the current match at path: 0 written, 1 when
// it cannot be created.
int save_replay(const char *path, bool room_names);
// Saves the match under an automatic name in "replay/autosave/".
void hit_button_save_auto(bool with_time);
// The attract-mode replay playing (an index of the attract-mode list).
extern int replay_auto_idx;
// Position of the current replay folder (0 the main one) and the number of
// replays in an added folder.
extern int currentReplayFolder;
extern int num_replays_custom;
// 1.0 normal, between 0 and 1 slow motion, above 1 several frames per
// displayed frame, negative backwards.
extern double replay_speed;
// The speed to return to after a pause.
extern double prev_replay_speed;

// Loads a replay file and, when asked, pre-simulates it into the caches;
// true when it was pre-simulated.
bool load_replay_cache(const char *name, int use_cache, bool name_has_folder, bool verified);
// Loads entry idx of the attract-mode list.
void load_replay_idx(int idx);
// One displayed frame of a replay played from the cache.
void step_game_cache();
