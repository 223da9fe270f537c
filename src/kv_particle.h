// Flame particle effects: up to five flames per player slot, each a group
// of particles streaming from one body part, stepped once per drawn frame
// and drawn as textured squares facing the camera.
#pragma once

#include "papi/papi.h"

class Texture2;

// One context per flame: player p's flame k is p * 5 + k.
extern PAPI::ParticleContext_t *particles;
// The flame texture of each player slot (all five flames share it).
extern Texture2 *particle_textures[4];
// 1: no flame is stepped or drawn (the particles setting is off).
extern int particle_system_disabled;
// Set as soon as one flame ran in the last stepping.
extern int have_active_particles;

void particle_init();
void particle_destroy();
// Hands the player's flame texture to the asynchronous loader (any thread).
void player_load_particles(int player);
void player_load_particles_texture(int player, const char *folder, const char *name);
// Steps every flame of every playing player once.
void particle_update();
// One step of player's flame slot (0..4).
void particle_effect_flame(PAPI::ParticleContext_t &context, int player, int flame);
void particle_draw();
void draw_quads(PAPI::ParticleContext_t &context);

void particle_enable();
void particle_disable();

