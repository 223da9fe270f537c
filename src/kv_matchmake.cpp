#include "kv_matchmake.h"

#include <cstring>

static matchmake_t player_matchmake;

matchmake_t *get_matchmake()
{
    return &player_matchmake;
}

void matchmake_init(matchmake_t *record, int mod_type, int belt, int rank, float elo)
{
    memset(record, 0, sizeof *record);
    record->mod_type = mod_type;
    record->belt = belt;
    record->rank = rank;
    record->elo = elo;
}

// No matchmaking connection exists yet.
int matchmake_send(const char *line)
{
    (void)line;
    return -1;
}
