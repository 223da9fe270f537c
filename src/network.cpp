#include "network.h"

#include "string_util.h"
#include "struct.h"

// The game-server handlers that fill these arrive with the network: until
// then no RPG values are pending and no disconnection happened.
static char disconnect_message[256];
static rpg_t rpg_deferred[MAX_FIGHTERS];

void set_disconnect_message(const char *text)
{
    if (text)
        n_strncpyz(disconnect_message, text, sizeof disconnect_message);
}

const char *get_disconnect_message()
{
    return disconnect_message;
}

rpg_t *get_rpg_deferred(int player)
{
    if (player < 0 || player >= MAX_FIGHTERS)
        return nullptr;
    return &rpg_deferred[player];
}

// No clan war until the game server announces one.
static clan_war_t clan_wars[2];

clan_war_t *get_clan_war(int index)
{
    return index == 0 || index == 1 ? &clan_wars[index] : nullptr;
}
