#include "blood.h"

// The blood drops arrive with the blood handling: until then a world has
// none to build, wipe or stain the ground with.
void create_blood() {}

void wipe_blood() {}

void clear_ground_impacts() {}

void draw_blood() {}

double get_blood_contacts()
{
    return 0;
}

void set_blood_contacts(double amount)
{
    (void)amount;
}
