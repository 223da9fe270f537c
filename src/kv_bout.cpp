#include "kv_bout.h"

// The room's queue arrives with the game-server connection; until then the
// local client is never one of its fighters.
int get_bout_player()
{
    return -1;
}
