// Replay files: the writer of the current match and its history, and the
// replay folders that are listed and played.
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

// ---- Writer

// Writes the replay file of the current match and history at path, which
// must lie inside "replay/". room_names: the names are the room's queue
// rows (online matches), else the players' own. 0 on success, 1 when the
// file cannot be created or written or the path is refused.
int save_replay(const char *path, bool room_names);

// Saves the match under an automatic name in "replay/autosave/" (players'
// names, with_time: the local time in front, and the result) and reports
// the outcome in the chat feedback line.
void hit_button_save_auto(bool with_time);

// Playback and the folders of replays.
#include "replay_play.h"
