// The colour palette.
#pragma once

// r, g, b of palette colour id.
void get_color(int id, float *rgb);
// The same with each component above 1.0 taken as 1.0.
void get_color_normalized(int id, float *rgb);
// Row of the text-colour table the texts of the match are drawn in.
extern int cur_color_text;
