// Damage, dismemberment and fractures of the fighters.
#pragma once

// Restores every player of the match at the start of a match.
void heal_players();
// Destroys the grip joints of the player's body parts.
void remove_player_locks(int player);
// Takes the figure out of the simulation (bodies and geoms disabled).
void disable_player(int player);
