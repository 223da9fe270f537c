// The rigid-body world of a match: the physics world with the match's and
// the ghost preview's collision spaces, the ground, the collision
// categories, every player's figure and the entities that tell the
// contact handling what a geom belongs to.
#pragma once

#include <cstdint>

#include "struct.h"

#define MAX_ENTITIES 3072
#define NUM_CATEGORIES 16
#define NUM_ORBS 4

// Category bits of geoms that are not figures.
#define CAT_ORB 16
#define CAT_ENV_MOVABLE 32
#define CAT_ENV_FIXED 64
#define CAT_BLOOD 128
#define CAT_GROUND 256
#define CAT_ENV_GHOST 8192
// Rows of the category tables.
#define CAT_ROW_PLAYER 1 // 1..4: players 0..3
#define CAT_ROW_BLOOD 8
#define CAT_ROW_GHOST 10       // 10..13: ghosts of players 0..3
#define CAT_ROW_DISMEMBERED 15 // the mask of a dismembered joint's sphere

// Per category row its bit and the bits it is tested against.
extern uint64_t categories_bits[NUM_CATEGORIES];
extern uint64_t collision_bits[NUM_CATEGORIES];

// User data of bodies and geoms; numbered from 0 again with every build.
extern ent entities[MAX_ENTITIES];
extern int num_entities;

// The built-in world and its figure tables, and the world in use.
extern body_t default_bodies[NUM_BODIES + 1];
extern joint_t default_joints[NUM_JOINTS + 1];
extern world_t default_world;
extern world_t kv_world;
extern const float default_color_scheme[NUM_COLOR_SCHEME][3];

// Offset of each player's figure from its definition; a ghost uses its
// fighter's.
extern float players_positions[MAX_FIGHTERS][3];
// Colour index of each player row.
extern const int players_colors[MAX_PLAYERS];

// No orbs are ever created; their records stay zero.
struct orb_t {
    int active;
    dBodyID body;
    dGeomID geom;
};

// Start-up: category tables, the built-in world, the history, the world
// state, and the built-in world built.
void init_world();
// Copies the definition into kv_world and builds the physics world from
// it; must run on a destroyed world. Returns 0.
int load_world(world_t *world);
// Destroys everything load_world built and closes the physics library.
void destroy_ode_world();
// Whether the physics world standing now is what load_world(definition)
// would build: built from it, as many fighters and the same start layout,
// and neither the copy in use nor the figure tables changed since.
bool world_built_from(const world_t *definition);
// The build's colours of the fighter rows and their ghost rows.
void paint_rows(int fighters);

// Builds player row `row`; returns 0, or 1 for a row outside 0..7.
int create_player(body_t *bodies, joint_t *joints, int row, const char *name, dSpaceID space,
                  float x, float y, float z, uint64_t category, uint64_t collide);
// Places the joint spheres of a row into their carrying bodies.
int attach_gjoints(int row, joint_t *joints, float x, float y, float z);
// Masses of the row's bodies from shape and density, total into `mass`.
// 1 when a geom has another shape (or the row is not built).
int set_mass(int row);
// Moves the figure so its head is at (x, y, z), keeping every part's
// offset from the head. 1 and nothing moves for a row that is not built.
int move_player(int row, double x, double y, double z);
// Applies the game server's state of a fighter.
void refresh_from_world(int player);
void create_plane();
orb_t *get_orb(int i); // null outside 0..3

// A fresh entity record, numbered.
ent *new_entity();

// Handles of the built world; null while none is built.
dWorldID get_world();
dSpaceID get_space();
dSpaceID get_ghost_space();
dGeomID get_ray();
dJointGroupID get_contactgroup();
// Figures built: fighters and ghost rows (not the match's player count).
int get_num_built_players();
