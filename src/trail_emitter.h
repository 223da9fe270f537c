// Limb trails.
#pragma once

void init_trails();
void destroy_trails();
// Clears the segments of all 16 limb trails.
void reset_trails();
// Adds one segment to each limb trail from the current body positions.
void update_trails();
// Draws the limb trails.
void draw_trails();
