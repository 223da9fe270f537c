/*
 * Keeps its state in static storage; the getters hand out pointers into it, so callers change
 * entries in place and a later set_disconnect_message alters text already fetched.
 */
#include "network.h"

#include "string_util.h"
#include "struct.h"

static char disconnect_message[256] = "Not Connected";
static rpg_t rpg_deferred[MAX_FIGHTERS];
static clan_war_t clan_wars[2];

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

clan_war_t *get_clan_war(int index)
{
    return index == 0 || index == 1 ? &clan_wars[index] : nullptr;
}

void clear_clan_war()
{
    // Only the flag is dropped; name and value keep their old contents.
    clan_wars[0].active = 0;
    clan_wars[1].active = 0;
}
