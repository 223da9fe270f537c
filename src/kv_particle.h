// Flame particle effects.
#pragma once

void particle_init();
void particle_destroy();
// Steps the flames of every player once.
void particle_update();
