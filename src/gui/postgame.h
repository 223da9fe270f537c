// End of match presentation: result texts, the turn alert and the
// post-game windows.
#pragma once

struct worldstate_t;

// The turn alert at the start of a match.
void game_alert_effect();
// The end of a match: result text, sounds and windows.
void game_end_effect(worldstate_t *ws);
// The camera zoom onto the end of the match.
void game_end_zoom(worldstate_t *ws);
// Stops the end-of-match alert.
void game_alert_effect_stop();
// Has the HUD show or hide the matchmaking panel.
void show_match_maker(bool show);
