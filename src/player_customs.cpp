#include "player_customs.h"

// No items load yet: no worker threads, nothing to reload.
void init_customs_threads() {}
void destroy_customs_threads() {}
void reload_customs(bool world, bool players)
{
    (void)world;
    (void)players;
}
void player_load_gui() {}
void player_load_sounds_local() {}

// No items are pending yet, and no world has models to load.
void newgame_customs(int game_type, int from_replay)
{
    (void)game_type;
    (void)from_replay;
}
void reload_env_models() {}

// A player slot taking a new player: the items of that name are fetched
// and loaded with the item loaders; until they exist nothing loads.
void player_load(int player, const char *name)
{
    (void)player;
    (void)name;
}
