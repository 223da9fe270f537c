// The KavoCredits balance of the local account.
#pragma once

#include <cstdint>

struct money_t {
    int32_t value1; // the KC balance
    int32_t value2;
    int32_t valid; // set by every MONEY line
    int32_t value3;
};

money_t *get_moneys();
