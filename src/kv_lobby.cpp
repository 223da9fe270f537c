#include "kv_lobby.h"

void lobby_init(Network *network)
{
    (void)network;
}
