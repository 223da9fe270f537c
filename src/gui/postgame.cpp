#include "gui/postgame.h"

// The alert sound and the attention request come with the end-of-match
// presentation; until then a new match starts without them.
void game_alert_effect() {}

void game_end_effect(worldstate_t *ws)
{
    (void)ws;
}

void game_alert_effect_stop() {}

void game_end_zoom(worldstate_t *ws)
{
    (void)ws;
}
