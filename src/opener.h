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
