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
// The blood amount of the contacts since the last reset; setting it also
// clears the contact count.
double get_blood_contacts();
void set_blood_contacts(double amount);
