// The match step: joint motor states and grips, one physics frame, and the
// freeze and turn cycle that alternates frozen editing with running turns.
#pragma once

struct worldstate_t;
struct player_t;

// Joint states: the same numbers travel in network and replay lines and
// reach the scripts.
enum {
    JOINT_STATE_NONE = 0, // no pending change
    JOINT_STATE_FORWARD = 1,
    JOINT_STATE_BACK = 2,
    JOINT_STATE_HOLD = 3,
    JOINT_STATE_RELAX = 4,
};

// Grip states of a hand.
enum { GRIP_NONE = 0, GRIP_GRIP = 1, GRIP_RELEASE = 2 };

// Time step of every physics frame.
extern float stepsize;

// Height (altimeter) and speed (speedometer) records: this frame's holder
// and value, and the match's best so far.
struct ruler_t {
    int body;
    int player;
    double value;
    int best_body;
    int best_player;
    double best_value;
};

extern ruler_t ruler;
extern ruler_t speedrec;

// 1 in the displayed frame in which an online turn starts: that frame is
// recorded even when nothing changed.
extern int force_event_save;

// ---- Joint states

// Drives the hinge motor at once. 1 for a row that is not built or a joint
// out of range, else 0; a state outside 1..4 changes nothing.
int set_motor_state(int player, int joint, int state);
// The state as the player sees it: the pending one, else the motor's.
int get_motor_state(int player, int joint);
int get_player_mussle(int player, int joint);
// Whether a joint takes a new state: every joint but a fractured one. The
// player's own requests and the relayed JOINT line of the game server both
// ask this, so that every client gives the joint the same state.
bool joint_takes_state(const player_t *p, int joint);
// Requests a state for the next physics frame: -1 refused (no player of
// the match, bad joint, fractured joint), 1 already pending, 0 changed.
int set_mussle_state(int player, int joint, int state);
void set_all_mussle_state(int player, int state);
void set_realtime_mussle_state(int player, int joint, int state);
void set_realtime_mussle_frame(int player, int frame);
void set_realtime_grip(int player, int hand, int state);
bool player_has_realtime_ghost(int player);
float get_fmax(int player, int joint);
float get_vel(int player, int joint);
// The body part that each joint moves; -1 for any other index.
int get_body_from_joint(int joint);
int select_body(int player, int body);

// ---- Grips (hand 11 right, 12 left)

void set_grip(int player, int hand, int state);
void set_body_sides(int player, int body, bool grip);
void refresh_grips();
bool get_left_hand_grip(int player);
bool get_right_hand_grip(int player);
void toggle_grip(int player, int hand);
// True while a match runs: no replay, no ghost preview, not paused, not
// over.
bool game_is_on();
// True in the frozen phase of a match: not a replay, not over, and the
// world not running (ghost preview or paused).
bool match_is_frozen();

// ---- Copies into the ghost rows

void player_cpy(int from, int to);
void player_lock_cpy(int from, int to);
void player_lockhand_cpy(int from, int to, int hand);

// ---- Player commands on the selected player and joint

void mussle_set_force_forward();
void mussle_set_force_back();
void mussle_set_prev();
void mussle_set_next();
void mussle_toggle_force();
void mussle_toggle_hold();
void mussle_undo();
void mussle_toggle_hold_all();
void mussle_toggle_grips();
// 1 when a hand was chosen, else 0.
int mussle_toggle_grip();
// An opener line: "f", "b", "h", "r" for joints 0..19, then "+"/"-" for
// the left and the right hand.
void mussle_run_opener(int player, const char *line);

// ---- Physics step

// One physics frame of the match (every caller passes 0).
void step_game(int pause);
// The world's part of a frame, once the frame counter has moved on: the
// physics step, then the damage, the trails and the sounds it caused.
void step_world(worldstate_t *w);
// Starts a turn of that many frames (below 1: the rules decide).
void run_frame(int frames);
// The length of the next turn plus one; advances the turn counter.
int get_run_frames();
void set_frame_thrust(int frame);
int get_frame();
void handle_player_events();
void world_damping();
void save_record(int frame);

// ---- Freeze and turn cycle

void check_unfreeze();
void check_freeze();
void game_enter_freeze();
// Commits the turn: offline runs n frames at once, online sends the
// local player's changes (n 1 asks for a trial step).
void hit_button_step(int n);
int set_turn_timeout();
bool have_opponent();
void set_player_state(int player, int state);
void clear_step_session(int player);
