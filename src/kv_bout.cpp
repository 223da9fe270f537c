#include "kv_bout.h"

// The room's queue arrives with the game-server connection; until then the
// local client is never one of its fighters.
int get_bout_player()
{
    return -1;
}

// Not queued while there is no queue.
int get_bout_queue_number()
{
    return -1;
}

bool is_bout_fighter()
{
    return get_bout_player() != -1;
}

// The belt table comes with the room records' ranks; until then every Qi
// wears the first belt.
int get_belt_id(int qi)
{
    (void)qi;
    return 0;
}

// No belt has a name and every row starts at Qi 0 until the belt table
// arrives; the colour is left as the caller set it.
const char *get_rank_color(int qi, float *rgba)
{
    (void)qi;
    (void)rgba;
    return "";
}

int get_belt_level(int id)
{
    (void)id;
    return 0;
}

// No streak captions yet.
const char *get_streak_line(int count)
{
    (void)count;
    return "";
}
