#include "color.h"

// The palette arrives with the drawing subsystem; until then every colour
// is black.
void get_color(int id, float *rgb)
{
    (void)id;
    rgb[0] = rgb[1] = rgb[2] = 0.0f;
}

void get_color_normalized(int id, float *rgb)
{
    get_color(id, rgb);
}
// The palette arrives with the scene drawing; the text colour is its
// first row until then.
int cur_color_text = 0;
