// Loading the players' items on worker threads.
#pragma once

void init_customs_threads();
void destroy_customs_threads();
void reload_customs(bool world, bool players);
void player_load_equipment();
void player_load_gui();
void player_load_sounds_local();
