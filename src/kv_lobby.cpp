#include "kv_lobby.h"

void lobby_init(Network *network)
{
    (void)network;
}

int lobby_join_room(const char *room)
{
    (void)room;
    return 1;
}
