// One player's standing in a game-server room, as the room's queue rows
// carry it.
#pragma once

#include <cstdint>

struct rank_t {
    int32_t net_id; // -1 ends a list
    int32_t qi;
    int32_t value1;
    int32_t value2;
    int32_t rank; // below 1: unranked
    int32_t streak;
    int32_t value3;
    int32_t value4;
    int32_t achievements;
    int32_t value5;
    char name[256];
    char achievement_mark[8];
    float rating;
    char country_code[4];
    int32_t country_index;
    char tag[32];
    int32_t flags;
    char streak_text[33];
    char title[32];
    int32_t ranking;
    int32_t season_wins;
    int32_t season_losses;
    int32_t kc_gained;
    int32_t qi_gained;
    int32_t bpxp_gained;
};

struct bout_t;
struct worldstate_t;
struct gamestate_t;

// Index of the room's fighter row that is the local client, -1 when none.
int get_bout_player();

// The local client's place in the room queue, -1 when not queued.
extern int bout_queue_number;
int get_bout_queue_number();
// Whether the local client is one of the match's fighters in the room.
bool is_bout_fighter(bout_t *bouts, worldstate_t *ws, gamestate_t *gs);

// The belt index for a Qi value.
int get_belt_id(int qi);

// The Qi missing from qi to the next belt.
int get_levels_to_next_rank(int qi);
