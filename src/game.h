// Player controls: keys, game buttons, mouse picking and selection.
#pragma once

// Selects the figure that the input edits.
void select_player(int player);

// Whether the selected player may change joint states now.
bool players_accept_input(bool no_joint_needed, bool ignore_joint_status);
// The pause button.
void hit_button_pause(int flag);

struct worldstate_t;

// The callbacks of the platform loop: keys, mouse buttons, wheel, picking.
int command(int key, int scancode, int modifiers, int down);
void mouse(int type, int button, int x, int y);
void mousewheel(int x, int y);
void pick(int modifiers, int state, double *ray_start, double *ray_end, int x, int y);
// Mouse motion with a button held, without one, and the hover pick after a
// camera key moved the view.
void mouse_drag(int state, int x, int y);
void mouse_move(int x, int y);
void mouse_pick(int modifiers, int state, double *ray_start, double *ray_end, int x, int y);
// The game's key handling; 1 when the key was used.
int client_command(worldstate_t *ws, int key, int scancode, int modifiers, int down);
// Starts a new game with the configured rules.
void hit_button_newgame();
