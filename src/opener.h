// A player's opener record: the named opening move a player announced,
// read by the script interface.
#pragma once

#include <cstdint>

struct opener_t {
    char name[32];
    char text[64];
    char word[32];
    int32_t values[8];
};

// The opener text of 20 joint states and two grips: "f" (1), "b" (2),
// "h" (3) or "r" per joint, then "+" (grip 1) or "-" for the left and the
// right hand. Writes at most size bytes, always terminated.
void joint_to_input(const int *states, int left_grip, int right_grip, char *out, int size);
// An OPENER payload "name v1 .. v8 word text" into record (the fifth
// number stored last; name and word at most 31 characters, text 63).
// Returns the scan count.
int parse_opener_str(const char *payload, opener_t *record);
