// The KavoCredits balance of the local account.
#pragma once

struct money_t {
    int value1; // the KC balance
    int value2;
    int valid; // 1 once a MONEY line has been read
    int value3;
};

money_t *get_moneys();
