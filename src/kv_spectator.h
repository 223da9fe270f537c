// A room's list of people: the users of the room, or its spectators with
// their state flags and standing.
#pragma once

#include "kv_bout.h"

#define NUM_SPECTATORS 32
#define SPECTATOR_FLAGS 10

class Spectator
{
  public:
    Spectator();
    ~Spectator();
    void clear();

    char names[NUM_SPECTATORS][32];
    // Flag k of an entry is bit k of its SPECSTATE number: 0 queued for
    // matchmaking, 1 away, 2 legend, 3..6 colour marks.
    int flags[NUM_SPECTATORS][SPECTATOR_FLAGS];
    rank_t ranks[NUM_SPECTATORS];
};
