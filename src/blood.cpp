#include "blood.h"

// Blood comes with the match simulation; until then there are no drops.
void draw_blood() {}
