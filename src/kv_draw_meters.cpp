#include "kv_draw_hud_parts.h"

// The clock and the meters arrive with the HUD; until then they draw nothing.
void draw_timex(worldstate_t *, game_rules_t *) {}
void draw_speedometer() {}
void draw_damagemeter(worldstate_t *) {}
void draw_scoringmeter(worldstate_t *) {}
void draw_altimeter() {}

int damagerec[8];
