// Limb trails.
#pragma once

void init_trails();
void destroy_trails();
// Clears the segments of all 16 limb trails.
void reset_trails();
