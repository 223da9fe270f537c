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

// No flames are set up yet: a player's flame items show nothing.
void player_load_particles(int player)
{
    (void)player;
}
