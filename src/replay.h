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
