// The local account's balance as the game server's MONEY line gives it.
#pragma once

#include <cstdint>

struct money_t {
    int32_t value1; // the KC balance
    int32_t value2;
    int32_t valid; // set by every MONEY line
    int32_t value3;
};

money_t *get_moneys();
// "%i %i %i" into values 1, 2 and 3, valid 1; the scan count.
int parse_money_str(const char *payload, money_t *m);
