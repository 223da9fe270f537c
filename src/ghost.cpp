#include "ghost.h"

// The ghost preview arrives with its own module; until then no ghost is
// ever shown, so choosing a type, removing and toggling change nothing.
int ghost_cache_state = 0;

void set_ghost_type(int type)
{
    (void)type;
}

void remove_ghost() {}

void ghost_toggle() {}

void hit_button_ghost() {}
