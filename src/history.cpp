#include "history.h"

history_event history_save;

// Recording and playing back the history arrive with the match history;
// until then nothing is recorded, no record applies and a rewind stays
// where it is.
int save_history_event(int force, history_event *record)
{
    (void)force;
    (void)record;
    return 0;
}

int load_event_full_by_index(int frame, int index)
{
    (void)frame;
    (void)index;
    return 1;
}

void rewind_game(int frame)
{
    (void)frame;
}
