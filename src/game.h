// Player controls: keys, game buttons, mouse picking and selection.
#pragma once

// Selects the figure that the input edits.
void select_player(int player);
