#include "blood.h"

// The blood drops arrive with the blood handling: until then a world has
// none to build, wipe or stain the ground with.
void create_blood() {}

void wipe_blood() {}

void clear_ground_impacts() {}

void draw_blood() {}
ground_impact_t ground_impacts[4];

void bleed_joints(int player)
{
    (void)player;
}

void blood_damping() {}

void enable_blood() {}
void disable_blood() {}
