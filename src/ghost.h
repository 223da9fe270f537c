// Ghost preview: a copy of the figures simulated ahead while the world is
// frozen.
#pragma once

// 1 while the ghost cache holds what the preview shows.
extern int ghost_cache_state;

void set_ghost_type(int type);
void remove_ghost();
void ghost_toggle();
void hit_button_ghost();
