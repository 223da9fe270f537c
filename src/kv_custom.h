// A player's item record. Each player row holds one; the match code only
// holds it and zero-fills it with the row.
#pragma once

#include <cstdint>

// The item fields arrive with the item readers; until then the record
// carries nothing.
struct custom_t {
    int32_t unused;
};
