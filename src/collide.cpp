#include "collide.h"

// The contact handling that fills these arrives with the physics step.
damage_t damages[MAX_DAMAGES];
int num_damages = 0;
