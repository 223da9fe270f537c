#include "color.h"

// The palette arrives with the drawing subsystem; until then every colour
// is black and the text colour is the palette's first row.
int cur_color_text = 0;

void get_color(int id, float *rgb)
{
    (void)id;
    rgb[0] = rgb[1] = rgb[2] = 0.0f;
}

void get_color_normalized(int id, float *rgb)
{
    get_color(id, rgb);
}
