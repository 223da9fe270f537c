// The line protocol shared by game-server messages, replay files and the
// server-list stream.
#pragma once

// Zeroes the history records from `from` to the end and sets the count of
// recorded frames and the play position to `from`.
void clear_history(int from);
