// Loading the players' items on worker threads.
#pragma once

void init_customs_threads();
void destroy_customs_threads();
void reload_customs(bool world, bool players);
// Reads the logged-in user's ghost settings (defined with the item files).
void player_load_equipment();
void player_load_gui();
void player_load_sounds_local();
// At a new game the fighters take their pending item records and the
// ghost rows their colours.
void newgame_customs(int game_type, int from_replay);
// Reloads the world's model and the models of the environment objects.
void reload_env_models();
// Gives the slot a new player: that name's items are fetched and loaded.
void player_load(int player, const char *name);
