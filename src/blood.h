// Blood particles and ground impacts.
#pragma once

// Builds the blood drops of a new physics world.
void create_blood();
// Clears the blood amount and puts every drop away (new game, rewind).
void wipe_blood();
// Zeroes the ground-impact records of every player.
void clear_ground_impacts();
// Draws every live blood drop through the renderer's blood operations.
void draw_blood();
