#include "kv_particle.h"

// Flames come with the player effects; until then there are no contexts.
void particle_init() {}

void particle_destroy() {}

void particle_update() {}
void particle_draw() {}

int particle_system_disabled = 0;

void particle_enable()
{
    particle_system_disabled = 0;
}

void particle_disable()
{
    particle_system_disabled = 1;
}
