// Player controls: keys, game buttons, mouse picking and selection.
#pragma once

// Selects the figure that the input edits.
void select_player(int player);

// Whether the selected player may change joint states now.
bool players_accept_input(bool no_joint_needed, bool ignore_joint_status);
// The pause button.
void hit_button_pause(int flag);
// The new-game button.
void hit_button_newgame();
