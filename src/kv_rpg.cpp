/*
 * Converts the six RPG values to and from text, clearing those out of range on reading.
 */
#include "kv_rpg.h"

#include <cstdio>

#include "struct.h"

static int in_range(int v, int top)
{
    return v < 0 || v > top ? 0 : v;
}

void parse_rpg_str(const char *payload, rpg_t *r)
{
    if (!payload || !r)
        return;
    // Starting from the current values, a payload that breaks off early leaves the remaining
    // fields as they were, apart from the range check.
    int v[6] = {r->speed, r->endurance, r->strength, r->x, r->y, r->z};
    sscanf(payload, "%i %i %i %i %i %i", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    r->speed = in_range(v[0], 200);
    r->endurance = in_range(v[1], 200);
    r->strength = in_range(v[2], 200);
    r->x = in_range(v[3], 300);
    r->y = in_range(v[4], 1000);
    r->z = in_range(v[5], 300);
}

const char *get_rpg_str(int player, const rpg_t *r)
{
    static char buf[1024];
    if (!r)
        return "";
    snprintf(buf, sizeof buf, "RPG %i;%i %i %i %i %i %i\n", player, r->speed, r->endurance,
             r->strength, r->x, r->y, r->z);
    return buf;
}
