/*
 * Keeps the single balance record and scans payloads into it; even a null payload marks it valid.
 */
#include "kv_money.h"

#include <cstdio>

static money_t moneys;

money_t *get_moneys()
{
    return &moneys;
}

int parse_money_str(const char *payload, money_t *m)
{
    if (!m)
        return 0;
    int got = payload ? sscanf(payload, "%i %i %i", &m->value1, &m->value2, &m->value3) : 0;
    m->valid = 1;
    return got < 0 ? 0 : got;
}
