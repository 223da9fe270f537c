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
