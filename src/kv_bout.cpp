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
