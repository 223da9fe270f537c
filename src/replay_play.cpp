#include "replay_play.h"

// Playback from the caches arrives with the replay playback; until then a
// replay runs at normal speed from whole frames.
double get_replay_speed()
{
    return 1.0;
}

double get_sub_frame()
{
    return 0.0;
}
