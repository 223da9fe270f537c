#include "kv_belt.h"

// The belt table arrives with the room records; until then no belt has a
// name and every row starts at Qi 0. The colour is left as the caller set it.
const char *get_rank_color(int qi, float *rgba)
{
    (void)qi;
    (void)rgba;
    return "";
}

int get_belt_level(int id)
{
    (void)id;
    return 0;
}
