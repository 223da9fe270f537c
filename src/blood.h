// Blood particles and ground impacts.
#pragma once

#include <cstdint>

// Builds the blood drops of a new physics world.
void create_blood();
// Clears the blood amount and puts every drop away (new game, rewind).
void wipe_blood();
// Zeroes the ground-impact records of every player.
void clear_ground_impacts();
// Draws every live blood drop through the renderer's blood operations.
void draw_blood();


// Where a player touched the ground in a way that matters for
// disqualification.
struct ground_impact_t {
    int32_t frame; // -1 none
    double pos[3];
    int32_t color;
    float fade; // 99 new, counting down; 100 at rest
};

extern ground_impact_t ground_impacts[4];

void bleed_joints(int player);
void blood_damping();
// Blood drops leave and re-enter the simulation around the ghost preview.
void enable_blood();
void disable_blood();
