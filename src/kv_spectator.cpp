/*
 * Empties the list; clear() wipes names and flags but keeps ranks.
 */
#include "kv_spectator.h"

#include <cstring>

Spectator::Spectator()
{
    memset(ranks, 0, sizeof ranks);
    clear();
}

Spectator::~Spectator() {}

void Spectator::clear()
{
    memset(names, 0, sizeof names);
    memset(flags, 0, sizeof flags);
}
