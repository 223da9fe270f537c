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

// One limb's ribbon trail; lifetime is the number of frames a new segment
// lives.
class TrailEmitter
{
  public:
    int lifetime;
};
// The trail of limb k (left arm, right arm, left leg, right leg) of player
// slot p is entry p * 4 + k; null while no trail exists.
extern TrailEmitter *trail_emitters[16];
