// The local player's matchmaking search record.
#pragma once

struct matchmake_t {
    int mod_type;
    int belt;
    int rank;
    float elo;
};

matchmake_t *get_matchmake();
// Zeroes the record and stores the four values.
void matchmake_init(matchmake_t *record, int mod_type, int belt, int rank, float elo);
// Sends one line to the matchmaking service; -1 when not connected.
int matchmake_send(const char *line);
