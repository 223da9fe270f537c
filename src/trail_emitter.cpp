#include "trail_emitter.h"

TrailEmitter *trail_emitters[16] = {};

// Trails come with the player effects; until then there are none.
void init_trails() {}

void destroy_trails() {}

void reset_trails() {}

void update_trails() {}

void draw_trails() {}
