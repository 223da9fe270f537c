// Game-server state that a new game touches.
#pragma once

struct rpg_t;

// The text shown as the reason of a disconnection.
void set_disconnect_message(const char *text);
// The player's pending RPG values (speed, endurance, strength, x, y, z),
// applied to the figure at the next new game; null for an index past the
// fighters.
rpg_t *get_rpg_deferred(int player);
