// Damage, dismemberment and fractures of the fighters.
#pragma once

// Restores every player of the match at the start of a match.
void heal_players();
// Destroys the grip joints of the player's body parts.
void remove_player_locks(int player);
// Takes the figure out of the simulation (bodies and geoms disabled).
void disable_player(int player);

void handle_damages(int frame);
void break_joints(int player);
void crush_joint(int player, int joint, int kind);
void fracture_joint(int player, int joint);
// 1 when the match is over.
int check_winner();
int check_net_winner();
void clear_trigger_actions();
