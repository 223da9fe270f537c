// The menu screens that the frame drawing draws for displays without a
// window of their own, or behind one.
#pragma once

// Free play: the HUD pass and the post-game backdrop.
void draw_post_game();
void draw_about();
// Backdrop of the four menu panels.
void draw_menu();
void draw_login_register_menu();
void draw_credits();
