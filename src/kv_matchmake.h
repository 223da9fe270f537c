// The local player's matchmaking search record.
#pragma once

struct matchmake_t {
    int mod_type; // bits: 1 grappling, 2 kicking, 4 striking, 8 fun; 0 any
    int ranked;   // 0 unranked, 2 ranked only
    int paused;   // 1 while the search waits
    int belt;
    float elo;
    int rank;
    int authorized; // 1 once a side service accepted the login
};

matchmake_t *get_matchmake();
// Zeroes the record and stores the four values.
void matchmake_init(matchmake_t *record, int mod_type, int belt, int rank, float elo);
// Reads a MATCHMAKE payload "%i %i %i %i %i %f" (mod_type, ranked, paused,
// belt, rank, elo) into the record; fields whose numbers are missing keep
// their values. Returns how many numbers were read.
int parse_matchmake_str(const char *text, matchmake_t *record);
// Sends one line to the matchmaking service; -1 when not connected.
int matchmake_send(const char *line);
