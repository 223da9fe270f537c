#include "kv_draw_util.h"

// The backdrops come with the menu screens; until then the windows stand
// on the cleared frame.
void draw_post_game() {}

void draw_about() {}

void draw_menu() {}

void draw_login_register_menu() {}

void draw_credits() {}
