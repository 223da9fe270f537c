// Contacts between bodies, and grips: the collision callback decides what
// each touching pair does (contact joints, grips, touch dismemberment,
// world triggers, damage records, blood stains).
#pragma once

#include <cstdint>

#include <ode/ode.h>

#define MAX_DAMAGES 16
#define MAX_CONTACTS 128

// Surface values of the contacts. Every client uses the same ones.
extern const double player_mu; // figure against figure
extern const double player_bounce;
extern const double player_bounce_vel;
extern const double ground_bounce; // ground, static and environment objects
extern const double ground_bounce_vel;
extern const double blood_bounce; // blood drops
extern const double blood_bounce_vel;
extern const double surface_soft_cfm;
extern const double surface_env_cfm; // contacts with an environment object

// What one damaging contact of a frame left for the damage pass.
struct damage_t {
    dJointFeedback feedback; // of the contact joint, filled by the step
    int32_t damage_index[2]; // body part 0..20 or 21 + joint; -1 none
    int32_t player[2];       // -1 none
    double cross[3];         // cross product of the two linear velocities
    double pos[3];
    double impact;
    uint8_t kind; // kind of the entity that is not a figure's part (0 none)
    double extra; // that entity's damage factor
};

extern damage_t damages[MAX_DAMAGES];
extern int num_damages;

// The most contact joints one island of a physics frame holds (the bodies
// that joints and the frame's contacts couple, which the solver takes as
// one system), the same on every client and in every replay; the pairs the
// space collides after an island's share is spent add nothing to it that
// frame. Blood drops are not counted: each makes one joint, in an island of
// its own, and there are at most MAX_BLOOD of them. Islands apart (objects
// lying on the ground, fighters that do not touch) each have their own
// share. Real matches stay below it: two fighters hitting, grappling and
// lying on each other made at most 24 (next to up to 384 of blood), four
// fighters of two teams piled up from the usual start at most 104. Figures
// stacked inside each other by a replay or a server would hand the solver
// thousands and stall the game for minutes.
#define MAX_ISLAND_CONTACTS 128

// The collision callback handed to dSpaceCollide by the match step, the
// ghost preview and the cached replay stepping.
void nearCallback(void *data, dGeomID o1, dGeomID o2);

// Collides a space with nearCallback for one physics frame: the frame's
// count of contact joints starts again at 0.
void collide_frame(dSpaceID space);
// When set, called at the start of every collide_frame with its space: the
// world then stands as the frame's own changes (thrusts, motors, damping,
// released grips) left it, just before the collision and the step. The
// benchmarks time the bare engine step there; the game never sets it.
extern void (*collide_frame_hook)(dSpaceID space);
// Contact joints the last collide_frame made, all of them and those of
// blood drops.
int get_frame_contacts();
int get_frame_blood_contacts();
// The most contact joints one island of the last collide_frame held.
int get_frame_island_contacts();
// Contact joints the last collide_frame made between two different figures.
int get_frame_figure_contacts();
// Of them, those between figure rows a and b.
int get_frame_pair_contacts(int a, int b);

// Makes the hand's grip joint on what it touches. 1 when the hand holds an
// environment object after the call, else 0.
int grip_player(int player, int other_player, int hand, int other_index, const double *pos);

// Tears the hand's grip when it is pulled too hard (ball grips with a tear
// threshold only).
void tear_locks(int player, int hand);

// The dojo test of a contact point by the rules' dojo type and size;
// callers test that "dojosize" is set.
int point_outside_dojo(const double *pos);
