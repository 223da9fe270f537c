#include "kv_streak.h"

// The streak captions arrive with the room records; until then none shows.
const char *get_streak_line(int count)
{
    (void)count;
    return "";
}
