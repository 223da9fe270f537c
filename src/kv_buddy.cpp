#include "kv_buddy.h"

void buddy_init() {}
void buddy_deinit() {}

// The buddy list comes with the buddy window; until then it stays empty
// and every add reports the name as added.
int buddy_add(char *name, int last_seen_time, int qi, int raw, int no_check)
{
    (void)name;
    (void)last_seen_time;
    (void)qi;
    (void)raw;
    (void)no_check;
    return 0;
}
