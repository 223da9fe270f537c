#include "color.h"

// The palette's colours are palette.cpp's; the text colour row stays here
// until the HUD takes it over.
int cur_color_text = 0;
