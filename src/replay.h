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
