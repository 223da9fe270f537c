// Player controls: key bindings, the game buttons, mouse input, picking
// and selection.
#pragma once

struct worldstate_t;

// The last pick: 0 nothing, 1 a joint, 2 a hand.
extern int mouse_on_player;
// A player that clicks may not select (-1 none); set by scripts.
extern int disable_player_pick;
// Set by scripts: the keyboard does not move the camera.
extern unsigned char disable_camera_input;

// ---- Keys

// The key callback of the platform loop: client_command on the match.
int command(int key, int scancode, int modifiers, int down);
// One key event (down 1 pressed, 0 released). 1 when a script took a key
// press, so that the event loop skips its own handling of it.
int client_command(worldstate_t *ws, int key, int scancode, int modifiers, int down);
// The key number that scripts receive for an SDL key code.
int sdl_to_lua_key(int key);
// Page keys scroll the chat list on key down.
void handle_chat_scroll(int key);

// ---- Game buttons, shared by keys, windows and scripts

void hit_button_newgame();
// Turns the replay being watched into a match continued from this frame.
void hit_button_edit();
// step 0 pauses or resumes, 1 advances one frame and stays paused.
void hit_button_pause(int step);
void hit_button_rewind();
void hit_button_prev_replay();
// The display that close_menu returns to.
void set_prev_display(int id);
int close_menu();
// The shop preview changes player 0's trail lifetimes: it saves them when
// it starts, and the restore puts the saved values back.
void save_rorazuzu_trail();
void reset_rorazuzu_trail();

// ---- Mouse

// The pick callback: from and to are two world points under the pointer,
// the first on the viewer's side. button 0 hovers, 1 is a left press.
void pick(int shift, int button, double *from, double *to, int x, int y);
// The picking itself; button 0 hovers, any other value clicks.
void mouse_pick(int shift, int button, double *from, double *to, int x, int y);
// Button callback; acts on releases only.
void mouse(int type, int button, int x, int y);
void mousewheel(int x, int y);
// Pointer motion without a button held, and with one.
void mouse_move(int x, int y);
void mouse_drag(int buttons, int x, int y);

// Whether the selected player may change joint states now.
bool players_accept_input(bool no_joint_needed, bool ignore_joint_status);
// Selects the figure that the input edits.
void select_player(int player);
// Selects a player and brings the camera within 5 of it.
void zoom_player(int player);
