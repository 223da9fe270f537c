// Blood drops and ground impacts. A fixed pool of small spheres lives in
// the physics world; hits, broken joints and stumps take drops from it,
// and their contacts leave stains. A ground impact marks where a fighter
// touched the ground in a way that matters for disqualification.
#pragma once

#include <cstdint>

#include <ode/ode.h>

#define MAX_BLOOD 512
#define MAX_GROUND_IMPACTS 4

struct player_t;
struct worldstate_t;

struct blood_t {
    dGeomID geom;
    dBodyID body;
    int32_t age;         // 200 when spawned, below 1 spent
    int32_t color_index; // 0: the default blood colour for stains
    float color[3];
    int32_t index; // damage index that bled
    int32_t owner; // the player whose blood it is
    float size;
    float base_size; // fixed per drop
};

struct ground_impact_t {
    int32_t frame; // -1 none
    double pos[3];
    int32_t color;
    float fade; // 99 for a new impact, counting down; 100 at rest
};

extern blood_t blood[MAX_BLOOD];
extern int blood_index;
extern ground_impact_t ground_impacts[MAX_GROUND_IMPACTS];

// Null outside 0..511.
blood_t *get_blood(int i);

// Builds the pool when a world is built.
void create_blood();
// Spawns one drop moving along direction x speed.
void player_bleed2(int player, int index, const double *pos, const double *direction, double speed,
                   double size_factor);
// Spawns one drop at rest at (x, y, z); the direction is not used.
void player_bleed(int player, int index, double x, double y, double z, const double *direction);
// The stumps of the dismembered joints bleed.
void bleed_joints(int player);
void joint_bleed(int player, int joint);
void neck_bleed(int player);
// Once a physics frame, before the step: the drops still counted damp
// their motion. A spent drop's damping is kept apart and added to its
// force when it next changes; blood_settle does that now.
void blood_damping();
// Call before setting a drop's velocity, age or switch from outside this
// module (the replay caches): its force gets the damping it has been owed.
void blood_settle(int particle);
// The drop's position and linear velocity in single precision, as a cache
// frame records them; its body must exist. A spent drop's come from a copy
// taken when it was switched off, which spares reading its body each frame.
void blood_motion(int particle, float *pos, float *vel);
// A drop touched something: the blood amount grows and a stain is drawn.
void add_blood_contacts(int particle, double speed);
void blood_decrease_age(int particle, int amount);
double get_blood_contacts();
int get_num_blood_contacts();
// Sets the amount and clears the count.
void set_blood_contacts(double amount);
void set_blood_color(const float *rgb);
void set_blood_color(int index);
// Re-enables the drops still alive, after the ghost preview.
void enable_blood();
void disable_blood();
// Clears the blood amount and puts every drop away as the pool is built
// (new game, rewind), without what the last match left in its motion.
void wipe_blood();
// Once a physics frame, after the step: the spent drops (age below 1) are
// switched off and age on. Done in the frame, not when drawing, so that a
// played match, its replay and a silent pre-simulation do the same work
// and leave the same stains.
void age_blood();
// Draws the live drops.
void draw_blood();

// Null outside 0..3.
ground_impact_t *get_ground_impact(int player);
void set_player_ground_impact(worldstate_t *ws, int player, player_t *p);
void set_player_timed_ground_impact(int player, const double *pos);
void clear_ground_impact(int player);
void clear_ground_impacts();
// Once a frame, in the match and in a replay's pre-simulation: impacts fade
// by one, except the impact of a player whose ground timing runs this
// frame, and an impact at rest (100) except in the frame it was made.
void fade_ground_impacts(int frame);
