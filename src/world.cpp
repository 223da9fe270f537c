#include "world.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "blood.h"
#include "collide.h"
#include "damage.h"
#include "environment.h"
#include "figure.h"
#include "kv_game.h"
#include "kv_malloc.h"
#include "kv_math.h"
#include "stance.h"
#include "string_util.h"

// Figures keep their joint spheres in geom transforms, which the engine
// now marks deprecated in favour of geom offsets.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

uint64_t categories_bits[NUM_CATEGORIES];
uint64_t collision_bits[NUM_CATEGORIES];

ent entities[MAX_ENTITIES];
int num_entities;

body_t default_bodies[NUM_BODIES + 1];
joint_t default_joints[NUM_JOINTS + 1];
world_t default_world;
world_t kv_world;

// The default colour scheme: runs of 20 triples (and one dark red).
// clang-format off
#define SCHEME_WHITE {1.0f, 1.0f, 1.0f}
#define SCHEME_RED {0.65f, 0.02f, 0.14f}
#define SCHEME_ORANGE {0.85f, 0.28f, 0.0f}
#define SCHEME_SKIN {0.93f, 0.75f, 0.65f}
#define SCHEME_TAN {0.88f, 0.52f, 0.32f}
#define SCHEME_PALE {0.96f, 0.89f, 0.97f}
#define SCHEME_20(c) c, c, c, c, c, c, c, c, c, c, c, c, c, c, c, c, c, c, c, c

const float default_color_scheme[NUM_COLOR_SCHEME][3] = {
    SCHEME_20(SCHEME_WHITE), SCHEME_RED, SCHEME_20(SCHEME_ORANGE), SCHEME_20(SCHEME_SKIN),
    SCHEME_20(SCHEME_TAN), SCHEME_20(SCHEME_PALE), SCHEME_20(SCHEME_WHITE), SCHEME_WHITE,
};
// clang-format on

float players_positions[MAX_FIGHTERS][3] = {
    {0.0f, 0.0f, -0.05f}, {0.0f, 0.0f, -0.05f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};

const int players_colors[MAX_PLAYERS] = {3, 5, 51, 115, 3, 5, 51, 115};

namespace
{

dWorldID world;
dSpaceID space;
dSpaceID ghost_space;
dJointGroupID contactgroup;
dGeomID ray;
dGeomID plane[2];
// Figures built: fighters and ghost rows.
int num_players;
orb_t orbs[NUM_ORBS];

// Friction of the ground plane in the built-in world.
const float GROUND_FRICTION = 10000.0f;

// What the physics world standing now was built from: the definition and
// a copy of it, the figure tables of every built row as they were, how
// many fighters and which start layout. A world built again from the same
// inputs would be this one.
struct build_record_t {
    const world_t *definition = nullptr;
    world_t world;
    std::vector<body_t> bodies;
    std::vector<joint_t> joints;
    int fighters = -1;
    bool old_layout = false;
};
build_record_t built;

// Replays before version 12 start player 1 elsewhere.
bool old_start_layout()
{
    return gamestate.replay_version < 12;
}

// The figure tables of rows 0 .. rows-1, one after the other.
void table_contents(const world_t &w, int rows, std::vector<body_t> *bodies,
                    std::vector<joint_t> *joints)
{
    bodies->clear();
    joints->clear();
    for (int row = 0; row < rows; row++) {
        if (const body_t *b = w.body_tables[row])
            bodies->insert(bodies->end(), b, b + NUM_BODIES);
        if (const joint_t *j = w.joint_tables[row])
            joints->insert(joints->end(), j, j + NUM_JOINTS);
    }
}

template <typename T> bool same_bytes(const std::vector<T> &a, const std::vector<T> &b)
{
    return a.size() == b.size() && memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// The joint that moves each body part.
const int body_joint[NUM_BODIES] = {0,  0,  3,  1,  2,  4,  5,  6,  7,  8, 9,
                                    10, 11, 12, 13, 14, 15, 17, 16, 18, 19};

// Joint sphere -> carrying body part, in the order of attachment.
const int gjoint_body[NUM_JOINTS][2] = {
    {0, 0},   {1, 1},   {2, 2}, {3, 3}, {13, 14}, {12, 13}, {15, 16}, {14, 15}, {18, 18}, {19, 17},
    {16, 15}, {17, 16}, {7, 8}, {4, 5}, {8, 9},   {5, 6},   {9, 10},  {6, 7},   {11, 12}, {10, 11}};

bool rot_is_zero(const float *rot)
{
    return rot[0] == 0 && rot[1] == 0 && rot[2] == 0;
}

void rotate_body_euler(dBodyID body, dGeomID transform, const float *rot)
{
    dMatrix3 R;
    dRFromEulerAngles(R, rot[0], rot[1], rot[2]);
    rotateBodyAroundTransGeom(body, transform, R);
}

// A quaternion of zero length from the server would stop the engine with
// an assertion: such an orientation is not applied.
void set_quaternion(dBodyID body, const double *q)
{
    if (q[0] != 0 || q[1] != 0 || q[2] != 0 || q[3] != 0)
        dBodySetQuaternion(body, q);
}

ent *figure_entity(int row, int kind, int index, int joint, int limb, double hardness)
{
    ent *e = new_entity();
    e->player_ptr = &players[row];
    e->player = row;
    e->kind = kind;
    e->index = index;
    e->joint = joint;
    e->limb = limb;
    e->friction = player_mu;
    e->bounce = player_bounce;
    e->hardness = hardness;
    return e;
}

} // namespace

ent *new_entity()
{
    ent *e = &entities[num_entities];
    memset(e, 0, sizeof(ent));
    e->number = num_entities;
    num_entities++;
    return e;
}

dWorldID get_world()
{
    return world;
}
dSpaceID get_space()
{
    return space;
}
dSpaceID get_ghost_space()
{
    return ghost_space;
}
dGeomID get_ray()
{
    return ray;
}
dJointGroupID get_contactgroup()
{
    return contactgroup;
}
int get_num_built_players()
{
    return num_players;
}

orb_t *get_orb(int i)
{
    if (i < 0 || i >= NUM_ORBS)
        return nullptr;
    return &orbs[i];
}

void init_world()
{
    categories_bits[0] = 0;
    collision_bits[0] = 0;
    const uint64_t player_masks[4] = {0x6e, 0x6d, 0x6b, 0x67};
    const uint64_t ghost_masks[4] = {0x3c40, 0x3a40, 0x3640, 0x2e40};
    for (int i = 0; i < 4; i++) {
        categories_bits[CAT_ROW_PLAYER + i] = 1u << i;
        collision_bits[CAT_ROW_PLAYER + i] = player_masks[i];
        categories_bits[CAT_ROW_GHOST + i] = 512u << i;
        collision_bits[CAT_ROW_GHOST + i] = ghost_masks[i];
    }
    categories_bits[5] = CAT_ORB;
    collision_bits[5] = 0x1e0f;
    categories_bits[6] = CAT_ENV_MOVABLE;
    collision_bits[6] = 0x3f7f;
    categories_bits[7] = CAT_ENV_FIXED;
    collision_bits[7] = 0;
    categories_bits[CAT_ROW_BLOOD] = CAT_BLOOD;
    collision_bits[CAT_ROW_BLOOD] = CAT_GROUND;
    categories_bits[9] = CAT_GROUND;
    collision_bits[9] = 0;
    categories_bits[14] = CAT_ENV_GHOST;
    collision_bits[14] = 0x3f40;
    categories_bits[CAT_ROW_DISMEMBERED] = 383;
    collision_bits[CAT_ROW_DISMEMBERED] = 0;

    memset(&default_world, 0, sizeof(world_t));
    // Start-up runs this once; a second run (tests) must not leak the
    // first history.
    if (history)
        kv_unmap(history, 2);
    const int count = get_num_history();
    // Zeroed by the system: the records take memory as a match reaches them.
    history = (history_event *)kv_map_zeroed(sizeof(history_event) * (unsigned long)count, 2,
                                             "kv history");
    if (!history) {
        fprintf(stderr, "Unable to allocate the match history (%i frames)\n", count);
        exit(1);
    }
    history_touched = 0;
    history_stale_from = history_stale_to = 0;

    memcpy(default_joints, joints, sizeof(default_joints));
    memcpy(default_bodies, bodies, sizeof(default_bodies));
    for (int i = 0; i < MAX_PLAYERS; i++) {
        default_world.body_tables[i] = default_bodies;
        default_world.joint_tables[i] = default_joints;
    }
    memcpy(default_world.color_scheme, default_color_scheme, sizeof(default_color_scheme));
    default_world.ground_friction = GROUND_FRICTION;
    default_world.ground_hardness = 1.0f;

    init_worldstate();
    for (int i = 0; i < 2; i++) {
        players[i].dq_first_frame = 0;
        players[i].dq_last_frame = 0;
        players[i].dq_ground_frames = 0;
    }

    load_world(&default_world);
}

void create_plane()
{
    dSpaceID spaces[2] = {space, ghost_space};
    for (int i = 0; i < 2; i++) {
        plane[i] = dCreatePlane(spaces[i], 0, 0, 1, 0);
        ent *e = new_entity();
        e->player = -1;
        e->kind = ENT_GROUND;
        e->limb = -1;
        e->friction = kv_world.ground_friction;
        e->bounce = ground_bounce;
        e->hardness = kv_world.ground_hardness;
        dGeomSetData(plane[i], e);
        dGeomSetCategoryBits(plane[i], CAT_GROUND);
        dGeomSetCollideBits(plane[i], 0);
    }
}

int load_world(world_t *definition)
{
    if (definition != &kv_world)
        memcpy(&kv_world, definition, sizeof(world_t));

    dSetAllocHandler(kv_malloc_ode);
    dSetReallocHandler(kv_realloc_ode);
    dSetFreeHandler(kv_free_ode);
    dInitODE2(0);
    world = dWorldCreate();
    space = dHashSpaceCreate(0);
    ghost_space = dHashSpaceCreate(0);
    contactgroup = dJointGroupCreate(0);
    dWorldSetCFM(world, 0.2);
    dWorldSetERP(world, 0.1);

    create_plane();

    if (old_start_layout()) {
        players_positions[1][0] = 0.0f;
        players_positions[1][1] = -1.0f;
        players_positions[1][2] = 0.0f;
    } else {
        players_positions[1][0] = 0.0f;
        players_positions[1][1] = 0.0f;
        players_positions[1][2] = -0.05f;
    }

    // The rows of fighters and ghosts must fit the player table.
    const int n = std::clamp(ws->num_players, 0, MAX_FIGHTERS);

    for (int i = 0; i < n; i++) {
        const float *p = players_positions[i];
        create_player(kv_world.body_tables[i], kv_world.joint_tables[i], i, players_names[i], space,
                      p[0], p[1], p[2], categories_bits[CAT_ROW_PLAYER + i],
                      collision_bits[CAT_ROW_PLAYER + i]);
    }
    for (int j = 0; j < n; j++) {
        const int row = n + j;
        const float *p = players_positions[j];
        create_player(kv_world.body_tables[row], kv_world.joint_tables[row], row, players_names[j],
                      ghost_space, p[0], p[1], p[2], categories_bits[CAT_ROW_GHOST + j],
                      collision_bits[CAT_ROW_GHOST + j]);
        players[row].ghost_row = 1;
        disable_player(row);
    }

    paint_rows(n);
    clear_stances();
    create_environment();
    create_blood();

    ray = dCreateRay(space, 100);
    dGeomRaySet(ray, 3, 0.2, 2, 1, 1, 1);
    dGeomSetCategoryBits(ray, 0);
    dGeomSetCollideBits(ray, 0);

    const body_t *first = kv_world.body_tables[0];
    if (kv_world.body_tables[1] == first && kv_world.body_tables[2] == first &&
        kv_world.body_tables[3] == first) {
        save_stance(0, "INIT");
    } else {
        for (int i = 0; i < n; i++) {
            save_stance(i, va("INIT%d", i));
            players[i].stance = i;
        }
    }

    built.definition = definition == &kv_world ? nullptr : definition;
    memcpy(&built.world, &kv_world, sizeof(world_t));
    table_contents(kv_world, 2 * n, &built.bodies, &built.joints);
    built.fighters = ws->num_players;
    built.old_layout = old_start_layout();
    return 0;
}

void paint_rows(int fighters)
{
    const int n = std::clamp(fighters, 0, MAX_FIGHTERS);
    for (int i = 0; i < n; i++) {
        for (int row : {i, n + i}) {
            players[row].color = players_colors[i];
            players[row].default_color = players_colors[i];
        }
    }
}

bool world_built_from(const world_t *definition)
{
    if (!world || !definition || built.definition != definition)
        return false;
    if (ws->num_players != built.fighters || old_start_layout() != built.old_layout)
        return false;
    // A script may have changed the copy in use or the tables the
    // definition shares with it; either is another build.
    if (memcmp(&kv_world, definition, sizeof(world_t)) != 0 ||
        memcmp(&built.world, definition, sizeof(world_t)) != 0)
        return false;
    std::vector<body_t> bodies;
    std::vector<joint_t> joints;
    table_contents(*definition, 2 * std::clamp(built.fighters, 0, MAX_FIGHTERS), &bodies, &joints);
    return same_bytes(bodies, built.bodies) && same_bytes(joints, built.joints);
}

void destroy_ode_world()
{
    delete_environment();
    for (int i = 0; i < MAX_FIGHTERS; i++) {
        for (int k = 0; k < NUM_BODIES; k++) {
            if (players[i].body_ids[k])
                dBodyDestroy(players[i].body_ids[k]);
        }
    }
    if (contactgroup)
        dJointGroupDestroy(contactgroup);
    if (space)
        dSpaceDestroy(space);
    if (ghost_space)
        dSpaceDestroy(ghost_space);
    if (world) {
        dWorldDestroy(world);
        dCloseODE();
    }
    world = nullptr;
    built.definition = nullptr;
    space = nullptr;
    ghost_space = nullptr;
    contactgroup = nullptr;
    ray = nullptr;
    plane[0] = plane[1] = nullptr;
    num_entities = 0;
    num_players = 0;
    num_damages = 0;
    // Every row: the ghost rows 4..7 would otherwise keep handles of the
    // destroyed world.
    memset(players, 0, sizeof(players));
}

int create_player(body_t *bodies, joint_t *joints, int row, const char *name, dSpaceID space,
                  float x, float y, float z, uint64_t category, uint64_t collide)
{
    if (row < 0 || row >= MAX_PLAYERS || !bodies || !joints)
        return 1;
    player_t *p = &players[row];

    memset(p, 0, sizeof(player_t));
    p->index = row;
    p->collide_bits = collide;
    if (name && strcmp(name, p->name) != 0) {
        n_strncpyz(p->name, name, sizeof(p->name));
        char clan[32];
        split_nick_lower(p->name, sizeof(p->nick), clan, p->nick);
    }

    for (int j = 0; j < NUM_BODIES; j++) {
        const body_t *def = &bodies[j];
        dBodyID body = dBodyCreate(world);
        p->body_ids[j] = body;
        ent *e = figure_entity(row, ENT_BODY, j, body_joint[j], j, def->hardness);
        dBodySetData(body, e);
        dBodySetPosition(body, def->pos[0] + x, def->pos[1] + y, def->pos[2] + z);

        dGeomID geom = nullptr;
        switch (def->shape) {
        case SHAPE_SPHERE:
            geom = dCreateSphere(space, def->sides[0]);
            break;
        case SHAPE_BOX:
            geom = dCreateBox(space, def->sides[0], def->sides[1], def->sides[2]);
            break;
        case SHAPE_CCYLINDER:
            geom = dCreateCapsule(space, def->sides[0], def->sides[1]);
            break;
        default:
            break;
        }
        p->body_geoms[j] = geom;
        if (!geom)
            continue;
        uint64_t mask = collide;
        if (::bodies[j].ground_collide)
            mask |= CAT_GROUND;
        dGeomSetCollideBits(geom, mask);
        // Hands and feet may touch the figure's own other parts.
        const bool touches_self = j == BODY_R_HAND || j == BODY_L_HAND || j == 19 || j == 20;
        dGeomSetCategoryBits(geom, touches_self ? (category | collide) : category);
        dGeomSetBody(geom, body);
        dGeomSetData(geom, e);
    }

    for (int j = 0; j < NUM_JOINTS; j++) {
        p->joint_geoms[j] = dCreateGeomTransform(space);
        dGeomSetCollideBits(p->joint_geoms[j], CAT_GROUND | collide);
        dGeomSetCategoryBits(p->joint_geoms[j], category);
        dJointID hinge = dJointCreateHinge(world, 0);
        p->hinges[j] = hinge;
        dJointSetFeedback(hinge, &p->feedback[j]);
        dJointSetHingeParam(hinge, dParamFudgeFactor, 0.05);
        dJointSetHingeParam(hinge, dParamStopERP, 0.1);
        dJointSetHingeParam(hinge, dParamCFM, 0.5);
        dJointSetHingeParam(hinge, dParamStopCFM, 0.5);
    }

    attach_gjoints(row, joints, x, y, z);

    for (int j = 0; j < NUM_JOINTS; j++)
        dJointAttach(p->hinges[j], p->body_ids[::joints[j].body1], p->body_ids[::joints[j].body2]);

    // The built-in figure stands with its knees exactly on their low stops
    // and its elbows 0.05 past theirs. In a match's first frame, at rest
    // with the chest or left pecs held, the knee rows reach the solver
    // with no error ahead of the elbow rows, the pivot step is zero, and
    // ODE reports "LCP internal error, s <= 0" and leaves that figure
    // without joint forces for the frame. Every client and replay
    // computes the same, so the pose and stops stay as they are.
    for (int j = 0; j < NUM_JOINTS; j++) {
        const joint_t *def = &joints[j];
        dJointID hinge = p->hinges[j];
        // The physics engine aborts on a hinge without an axis: a figure
        // record left without one (a half-built world) takes the built-in
        // figure's axis for that joint.
        const double ax = def->axis[0], ay = def->axis[1], az = def->axis[2];
        const double len = ax * ax + ay * ay + az * az;
        if (len > 1e-12 && std::isfinite(len)) {
            dJointSetHingeAxis(hinge, ax, ay, az);
        } else {
            fprintf(stderr, "Joint %i has no axis: the built-in one is used\n", j);
            dJointSetHingeAxis(hinge, ::joints[j].axis[0], ::joints[j].axis[1], ::joints[j].axis[2]);
        }
        dJointSetHingeParam(hinge, dParamHiStop, def->range[0]);
        dJointSetHingeParam(hinge, dParamLoStop, def->range[1]);
        dJointSetHingeAnchor(hinge, def->pos[0] + x, def->pos[1] + y, def->pos[2] + z);
        p->joint_info[j].hi_stop = def->range[0];
        p->joint_info[j].lo_stop = def->range[1];
        p->joint_info[j].fract_hi_stop = def->fract_range[0];
        p->joint_info[j].fract_lo_stop = def->fract_range[1];
        p->joint_info[j].status = 0;
        p->joint_info[j].hit = 0;
    }

    set_mass(row);
    num_players++;
    for (int k = 0; k < 4; k++)
        p->grips[k] = 0;
    return 0;
}

int attach_gjoints(int row, joint_t *joints, float x, float y, float z)
{
    if (row < 0 || row >= MAX_PLAYERS || !joints)
        return 1;
    player_t *p = &players[row];
    const joint_t *row_joints = kv_world.joint_tables[row] ? kv_world.joint_tables[row] : joints;
    const body_t *row_bodies = kv_world.body_tables[row];

    for (const auto &pair : gjoint_body) {
        const int d = pair[0];
        const int b = pair[1];
        dBodyID body = p->body_ids[b];
        const double anchor[3] = {joints[d].pos[0] + x, joints[d].pos[1] + y, joints[d].pos[2] + z};
        const dReal *P = dBodyGetPosition(body);

        dGeomID transform = p->joint_geoms[d];
        dGeomTransformSetCleanup(transform, 1);
        dGeomTransformSetInfo(transform, 1);
        dGeomID sphere = dCreateSphere(0, row_joints[d].radius);
        dGeomSetPosition(sphere, anchor[0] - P[0], anchor[1] - P[1], anchor[2] - P[2]);
        dGeomTransformSetGeom(transform, sphere);
        dGeomSetBody(transform, body);

        if (row_bodies && !rot_is_zero(row_bodies[b].rot))
            rotate_body_euler(body, transform, row_bodies[b].rot);

        ent *e = figure_entity(row, ENT_JOINT, b, d, NUM_BODIES + d, joints[d].hardness);
        dGeomSetData(transform, e);
        dGeomSetData(sphere, e);
    }

    if (row_bodies && !rot_is_zero(row_bodies[20].rot))
        rotate_body_euler(p->body_ids[20], p->joint_geoms[19], row_bodies[20].rot);
    if (row_bodies && !rot_is_zero(row_bodies[19].rot))
        rotate_body_euler(p->body_ids[19], p->joint_geoms[18], row_bodies[19].rot);
    return 0;
}

int set_mass(int row)
{
    if (row < 0 || row >= MAX_PLAYERS || !kv_world.body_tables[row])
        return 1;
    player_t *p = &players[row];
    const body_t *table = kv_world.body_tables[row];
    double sum = 0.0;
    for (int k = 0; k < NUM_BODIES; k++) {
        const double density = table[k].density;
        dGeomID geom = p->body_geoms[k];
        if (!geom || !p->body_ids[k])
            return 1;
        dMass m;
        switch (dGeomGetClass(geom)) {
        case dSphereClass:
            dMassSetSphere(&m, density, dGeomSphereGetRadius(geom));
            break;
        case dBoxClass: {
            dVector3 lengths;
            dGeomBoxGetLengths(geom, lengths);
            dMassSetBox(&m, density, lengths[0], lengths[1], lengths[2]);
            break;
        }
        case dCapsuleClass: {
            dReal radius, length;
            dGeomCapsuleGetParams(geom, &radius, &length);
            dMassSetCapsule(&m, density, 3, radius, length);
            break;
        }
        default:
            return 1;
        }
        // A density and sizes the loader takes one by one can still make
        // a mass the engine's own check refuses (and ends the program
        // on): the body then keeps the mass it was made with.
        if (!dMassCheck(&m)) {
            fprintf(stderr, "body %i of player %i: its mass is refused, the last one kept\n", k,
                    row);
            continue;
        }
        sum += m.mass;
        dBodySetMass(p->body_ids[k], &m);
    }
    p->mass = sum;
    return 0;
}

int move_player(int row, double x, double y, double z)
{
    if (row < 0 || row >= num_players)
        return 1;
    player_t *p = &players[row];
    const dReal *h = dBodyGetPosition(p->body_ids[0]);
    const double head[3] = {h[0], h[1], h[2]};
    for (int k = 0; k < NUM_BODIES; k++) {
        const dReal *pos = dBodyGetPosition(p->body_ids[k]);
        dBodySetPosition(p->body_ids[k], x + (pos[0] - head[0]), y + (pos[1] - head[1]),
                         z + (pos[2] - head[2]));
    }
    return 0;
}

void refresh_from_world(int player)
{
    // The server's tables hold four fighters.
    if (player < 0 || player >= MAX_FIGHTERS || player >= num_players)
        return;
    ws->match_frame = net_gameinfo.frame;
    ws->game_over = net_gameinfo.game_over;
    player_t *p = &players[player];
    p->injury = (float)net_gameinfo.injury[player];
    p->score = (float)net_gameinfo.score[player];
    for (int k = 0; k < NUM_BODIES; k++) {
        dBodyID body = p->body_ids[k];
        set_quaternion(body, p->net_qat[k]);
        dBodySetPosition(body, p->net_pos[k][0], p->net_pos[k][1], p->net_pos[k][2]);
        dBodySetLinearVel(body, p->net_linvel[k][0], p->net_linvel[k][1], p->net_linvel[k][2]);
        dBodySetAngularVel(body, p->net_angvel[k][0], p->net_angvel[k][1], p->net_angvel[k][2]);
    }
    p->net_state_mask = 0;
}
