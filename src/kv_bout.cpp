#include "kv_bout.h"

// The room's queue arrives with the game-server connection; until then the
// local client is never one of its fighters.
int get_bout_player()
{
    return -1;
}

// The belt table comes with the room records' ranks; until then every Qi
// wears the first belt.
int get_belt_id(int qi)
{
    (void)qi;
    return 0;
}

// The room's queue places and the belt table come with the room records;
// until then the local client is not queued and no belt has a name.
int get_bout_queue_number()
{
    return -1;
}

const char *get_rank_name(int qi)
{
    (void)qi;
    return "";
}

int get_levels_to_next_rank(int qi)
{
    (void)qi;
    return 0;
}
