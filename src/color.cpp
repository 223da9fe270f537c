#include "color.h"

// The palette arrives with the scene drawing; the text colour is its
// first row until then.
int cur_color_text = 0;
