// Game-server state that a new game touches: the last disconnection's
// text, the players' pending RPG values and the room's clan war.
#pragma once

struct rpg_t;

// The text shown as the reason of a disconnection ("Not Connected" at
// first).
void set_disconnect_message(const char *text);
// The last disconnect text, "" when none.
const char *get_disconnect_message();
// The player's pending RPG values (speed, endurance, strength, x, y, z),
// applied to the figure at the next new game; null for an index past the
// fighters.
rpg_t *get_rpg_deferred(int player);

// One of the two clan-war entries of the room.
struct clan_war_t {
    char name[16];
    int value;
    int active;
};
// Entry 0 or 1, null for any other index.
clan_war_t *get_clan_war(int index);
// Both entries inactive.
void clear_clan_war();
