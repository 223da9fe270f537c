// End of match presentation: result texts, the turn alert and the
// post-game windows.
#pragma once

// The turn alert at the start of a match.
void game_alert_effect();
