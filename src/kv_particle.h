// Flame particle effects.
#pragma once

void particle_init();
void particle_destroy();
// Advances the flame particles by one frame, and draws them.
void particle_update();
void particle_draw();

// 1: no flame is stepped or drawn (the particles setting is off).
extern int particle_system_disabled;
void particle_enable();
void particle_disable();
// Sets up the flames of a player's item record (item-loader worker).
void player_load_particles(int player);
