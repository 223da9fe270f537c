// The attention request while a turn waits for the user: the desktop
// flashes the game's window until it gets the focus.
#pragma once

// Starts the request unless one is active.
void user_alert_start();
// Cancels an active request; afterwards none is active.
void user_alert_stop();
// Whether a request is outstanding.
bool user_alert_active();
