// Contacts between bodies, and grips.
#pragma once

#include <cstdint>

#include <ode/ode.h>

#define MAX_DAMAGES 16

// What one damaging contact of a frame left for the damage pass.
struct damage_t {
    dJointFeedback feedback;
    int32_t damage_index[2];
    int32_t player[2]; // -1 none
    double cross[3];   // cross product of the two linear velocities
    double pos[3];
    double impact;
    uint8_t kind; // kind of the entity that is not a figure's part
    double extra;
};

extern damage_t damages[MAX_DAMAGES];
extern int num_damages;

// Surface values of the contact handling.
extern const double player_mu;
extern const double player_bounce;
extern const double player_bounce_vel;
extern const double ground_bounce;
extern const double ground_bounce_vel;
extern const double blood_bounce;
extern const double blood_bounce_vel;
extern const double surface_soft_cfm;
extern const double surface_env_cfm;

// The collision callback of the match and the ghost (dSpaceCollide).
void nearCallback(void *data, dGeomID o1, dGeomID o2);
// Tears a grip that is pulled too hard (hand 11 or 12).
void tear_locks(int player, int hand);
