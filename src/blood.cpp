#include "blood.h"

// The blood drops arrive with the blood handling: until then a world has
// none to build, wipe or stain the ground with.
void create_blood() {}

void wipe_blood() {}

void clear_ground_impacts() {}

void draw_blood() {}
