// The buddy list.
#pragma once

void buddy_init();
void buddy_deinit();
