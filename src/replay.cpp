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
