// Ghost preview: a copy of the figures simulated ahead while the world is
// frozen.
#pragma once

// 1 while the ghost cache holds what the preview shows.
extern int ghost_cache_state;

void set_ghost_type(int type);
void remove_ghost();
void ghost_toggle();
void hit_button_ghost();

// The mode the user chose last (0 none, 1 one player, 2 all players); the
// frozen phase shows the ghost again in it.
extern int selected_ghost_mode;

// Shows the ghost of one player (-1: the environment only); 1 while no
// world is built.
int ghost_player(int player);
void ghost_both_player();
// Restarts a shown preview; with flag set the cache is marked invalid.
void rewind_ghost(int flag);
// Sends the own live ghost line (online only).
void net_send_rtghost(bool force);
