// Damage, dismemberment and fractures of the fighters, and the end of a
// match: disqualification, the winner and the world triggers.
#pragma once

struct ent;

// Break kinds, also joint status values.
enum { JOINT_INTACT = 0, JOINT_DISMEMBERED = 1, JOINT_FRACTURED = 2 };

// End types of a match.
enum { END_WIN = 0, END_DRAW = 1, END_DQ = 2, END_TRIGGER = 3 };

// ---- Damage

// Applies the damage records of the frame, then empties the list.
void handle_damages(int frame);
// One side of a damage record; returns that side's damage.
float damage_limb(int player, int other, int index, bool ground, const double *pos, float force,
                  float impact);
// Tests every intact joint of the player against its dismemberment and
// fracture forces, and carries out pending break requests.
void break_joints(int player);
// kind 1 dismembers, 2 fractures; other kinds only mark the joint.
void crush_joint(int player, int joint, int kind);
void dismember_joint(int player, int joint);
// The hinge part of a fracture. Nothing for player or joint -1.
void fracture_joint(int player, int joint);
// The physics part of a dismemberment: the joint's two parts and its own
// geometry collide as a dismembered row, the hinge holds nothing.
void loosen_joint(int player, int joint);
double get_break_force(int player, int joint, double angle);
double get_fract_force(int player, int joint, double angle);
// Per axis f^2 + t^2 of the hinge's feedback on its first body; returns
// the third value.
double get_joint_feedback(int player, int joint, double *out);
// Restores every player of the match for a new game or a rewind.
void heal_players();
// Takes the figure out of the simulation (bodies and geoms disabled).
void disable_player(int player);
// Destroys the grip joints of the player's body parts.
void remove_player_locks(int player);
void set_replay_version(int version);

// ---- Disqualification and winner

// The action bits of the world triggers fired in this frame.
extern int trigger_action;

// Offline end-of-match test; 1 when the game is over.
int check_winner();
// Online: applies the game server's verdict; 1 when it ends the match in
// this frame.
int check_net_winner();
// Ends the match. winners and losers: four player indices, -1 for an
// empty entry; null for none.
void set_game_over_type(int type, const int *winners, const int *losers);
// A damage-eligible contact offered to the world triggers.
void check_mod_trigger(ent *e1, ent *e2);
// Decides the match from trigger_action; 1 when it ended it.
int trigger_check_winner();
void clear_trigger_actions();
