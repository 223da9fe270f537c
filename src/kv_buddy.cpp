#include "kv_buddy.h"

void buddy_init() {}
void buddy_deinit() {}
