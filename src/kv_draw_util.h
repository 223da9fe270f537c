// The menu screens that the frame drawing draws for displays without a
// window of their own, or behind one; the layout helpers they use, the
// word-wrapped text box of the scripts and the two text-colour sets.
#pragma once

#include <functional>
#include <utility>
#include <vector>

// Free play: the HUD pass and the post-game backdrop.
void draw_post_game();
void draw_about();
// Backdrop of the four menu panels.
void draw_menu();
void draw_login_register_menu();
// Gives back the textures the menu backdrops made for themselves; they are
// made again, with the next renderer, when next drawn.
void release_menu_textures();
void draw_credits();

// Screen title in BIG with a shadow, near the top.
void draw_header(const char *text);
// Bottom line, centred.
void draw_footer(const char *text);
// Centred lines of a null-terminated array, each with a shadow.
void draw_list(const char **lines);

// The gamecolors rows of the text colour set (cur_color_text in kv_draw.h).
extern int cur_color_text_bg;
extern int cur_color_text_sel;
extern int cur_color_text_disabled;

// 1 in a network game whose game-server connection is up.
int multi_game_is_on();

// The lines draw_boxed_text prints: (first unit, unit count) of each line
// of text (n units), for a box width wide holding at most max_lines lines;
// measure gives the printed width of count units. The box's own
// breaking rule, apart from the printing.
std::vector<std::pair<int, int>>
boxed_text_lines(const unsigned short *text, int n, int width, int max_lines,
                 const std::function<int(const unsigned short *, int)> &measure);
