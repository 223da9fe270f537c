/*
 * Keeps the one search record of this process, fills it from start values or from a service
 * payload, and hands finished lines to the matchmaking client.
 */
#include "kv_matchmake.h"

#include <cstdio>
#include <cstring>

#include "matchmake_client.h"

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

int parse_matchmake_str(const char *text, matchmake_t *record)
{
    if (!text || !record)
        return 0;
    int v[5];
    float elo;
    int n = sscanf(text, "%i %i %i %i %i %f", &v[0], &v[1], &v[2], &v[3], &v[4], &elo);
    // Blank text makes sscanf return -1, reported as 0 like text without a number.
    if (n < 0)
        return 0;
    int *fields[5] = {&record->mod_type, &record->ranked, &record->paused, &record->belt,
                      &record->rank};
    // Only scanned entries of v hold values: for "2 0" n is 2, so just mod_type and ranked are
    // written.
    for (int i = 0; i < n && i < 5; i++)
        *fields[i] = v[i];
    if (n >= 6)
        record->elo = elo;
    return n;
}

int matchmake_send(const char *line)
{
    if (!matchmake_client_is_connected())
        return -1;
    return matchmake_client_send(line) ? -1 : 0;
}
