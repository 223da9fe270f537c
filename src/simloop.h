// The game's step for each displayed frame: polling of the online
// services, hand-over of worker-thread results, game-server traffic, the
// freeze decisions, the advance of the match, ghost or replay, and the
// scene drawing, in a fixed order.
#pragma once

// The step callback of the platform loop; pause goes on to the match step.
void simLoop(int pause);

// Stamps the world state with this frame's tick and the milliseconds since
// the previous frame (kept within 1..200). The drawing facade calls it
// right before each step.
void update_entropy();

// Held while a new game is being set up.
void lock_step();
void unlock_step();
int get_step_lock();

// Asks the room browser to fetch the room list again.
void browser_refresh();
