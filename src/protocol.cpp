#include "protocol.h"

#include <cstring>

#include "kv_game.h"
#include "struct.h"

// The reader and the keyword table come with the line protocol; clearing
// the history is all the controls need of it until then.
void clear_history(int from)
{
    worldstate_t *w = get_worldstate();
    if (from < 0)
        from = 0;
    if (history && from < num_history)
        memset(&history[from], 0, sizeof(history_event) * (size_t)(num_history - from));
    w->history_frames = from;
    w->replay_index = from;
}
