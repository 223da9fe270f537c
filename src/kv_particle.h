// Flame particle effects.
#pragma once

void particle_init();
void particle_destroy();
// Advances the flame particles by one frame, and draws them.
void particle_update();
void particle_draw();
