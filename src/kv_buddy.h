// The buddy list.
#pragma once

void buddy_init();
void buddy_deinit();

// Adds a buddy: 0 added, 2 already on the list.
int buddy_add(char *name, int last_seen_time, int qi, int raw, int no_check);
