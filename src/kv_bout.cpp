#include "kv_bout.h"

// The room's queue arrives with the game-server connection; until then the
// local client is never one of its fighters.
int get_bout_player()
{
    return -1;
}

// Set from the room's queue list; -1 while not queued.
int bout_queue_number = -1;

int get_bout_queue_number()
{
    return bout_queue_number;
}

// No queue yet: never a fighter.
bool is_bout_fighter(bout_t *bouts, worldstate_t *ws, gamestate_t *gs)
{
    (void)bouts;
    (void)ws;
    (void)gs;
    return false;
}

// The belt table comes with the room records' ranks; until then every Qi
// wears the first belt.
int get_belt_id(int qi)
{
    (void)qi;
    return 0;
}

// The Qi missing to the next belt; 0 until the belt table arrives.
int get_levels_to_next_rank(int qi)
{
    (void)qi;
    return 0;
}
