#include "kv_money.h"

// Filled by the game server's MONEY line; until one arrives the balance is
// not valid and the HUD shows none.
static money_t moneys;

money_t *get_moneys()
{
    return &moneys;
}
