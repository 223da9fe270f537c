// Flame particle effects.
#pragma once

void particle_init();
void particle_destroy();
