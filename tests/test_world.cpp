/*
 * Builds real physics worlds from a definition and compares the engine's objects with the tables
 * they came from. With n fighters, rows 0 to n-1 hold the figures and rows n to 2n-1 their
 * disabled ghosts in a space of their own. The fixture supplies a built world; a test that needs
 * another one destroys it, sets the number of players and loads again, in that order. Later tests
 * cover teardown, repeatable stepping, start stances, moving a figure and taking over the server's
 * state. The world, the players and the entity table are globals, so a test has to put back shared
 * values it changes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "environment.h"
#include "figure.h"
#include "kv_game.h"
#include "kv_malloc.h"
#include "kv_math.h"
#include "match_fixture.h"
#include "stance.h"
#include "struct.h"
#include "world.h"

namespace
{

// The start-up build of the built-in world, torn down after each test.
class WorldTest : public kvtest::BuiltInWorldTest
{
  protected:
    // Rebuilds the world with n fighters from a definition.
    void rebuild(int n, world_t *definition)
    {
        // The old world goes first, while the player rows still refer to its objects. The count
        // must be set before load_world, which takes the number of fighters from it and builds
        // twice as many rows.
        destroy_ode_world();
        ws->num_players = n;
        load_world(definition);
    }
};

// Indexed by the shape number of a body definition: 0 is a sphere, 1 a box and 2 a capsule.
const int SHAPE_CLASS[3] = {dSphereClass, dBoxClass, dCapsuleClass};

// These four bodies get a wider collision category than the rest of the figure.
bool is_hand_or_foot(int k)
{
    return k == 11 || k == 12 || k == 19 || k == 20;
}

TEST_F(WorldTest, FiguresAndGhostRowsAreBuilt)
{
    ASSERT_NE(get_world(), nullptr);
    ASSERT_NE(get_space(), nullptr);
    ASSERT_NE(get_ghost_space(), nullptr);
    EXPECT_NE(get_contactgroup(), nullptr);
    // Two fighters and one ghost for each of them.
    EXPECT_EQ(get_num_built_players(), 4);

    const char *names[4] = {"kavo", "uke", "kavo", "uke"};
    const int colors[4] = {3, 5, 3, 5};
    for (int row = 0; row < 4; row++) {
        const player_t *p = get_player(row);
        const bool ghost = row >= 2;
        EXPECT_EQ(p->index, row);
        EXPECT_STREQ(p->name, names[row]);
        EXPECT_STREQ(p->nick, names[row]);
        EXPECT_EQ(p->color, colors[row]);
        EXPECT_EQ(p->default_color, colors[row]);
        EXPECT_EQ(p->ghost_row, ghost ? 1 : 0);
        EXPECT_EQ(p->disabled, ghost ? 1 : 0);
        // Ghosts sit in a separate space, so colliding the main space never visits them.
        dSpaceID want_space = ghost ? get_ghost_space() : get_space();
        for (int k = 0; k < NUM_BODIES; k++) {
            ASSERT_NE(p->body_ids[k], nullptr);
            ASSERT_NE(p->body_geoms[k], nullptr);
            EXPECT_EQ(dGeomGetClass(p->body_geoms[k]), SHAPE_CLASS[bodies[k].shape]) << k;
            EXPECT_EQ(dGeomGetBody(p->body_geoms[k]), p->body_ids[k]);
            EXPECT_EQ(dGeomGetSpace(p->body_geoms[k]), want_space);
            // A ghost is fully built but switched off, both its bodies and its geoms, so the
            // engine neither steps nor collides it until it is enabled.
            EXPECT_EQ(dBodyIsEnabled(p->body_ids[k]), ghost ? 0 : 1);
            EXPECT_EQ(dGeomIsEnabled(p->body_geoms[k]), ghost ? 0 : 1);
        }
        for (int j = 0; j < NUM_JOINTS; j++) {
            ASSERT_NE(p->hinges[j], nullptr);
            EXPECT_EQ(dJointGetType(p->hinges[j]), dJointTypeHinge);
            // The order of the two bodies matters: the hinge angle is measured between them, and
            // swapping them would turn its sign and so the meaning of the stops.
            EXPECT_EQ(dJointGetBody(p->hinges[j], 0), p->body_ids[joints[j].body1]) << j;
            EXPECT_EQ(dJointGetBody(p->hinges[j], 1), p->body_ids[joints[j].body2]) << j;
            // The engine writes the joint's forces straight into the player's row, so that row
            // must stay in place as long as the hinge exists.
            EXPECT_EQ(dJointGetFeedback(p->hinges[j]), &p->feedback[j]);
            // The definition lists the high stop first: range[0] is the upper limit and range[1]
            // the lower one. fract_range follows the same order.
            EXPECT_DOUBLE_EQ(dJointGetHingeParam(p->hinges[j], dParamHiStop), joints[j].range[0]);
            EXPECT_DOUBLE_EQ(dJointGetHingeParam(p->hinges[j], dParamLoStop), joints[j].range[1]);
            EXPECT_DOUBLE_EQ(dJointGetHingeParam(p->hinges[j], dParamFudgeFactor), 0.05);
            EXPECT_DOUBLE_EQ(dJointGetHingeParam(p->hinges[j], dParamCFM), 0.5);
            EXPECT_DOUBLE_EQ(dJointGetHingeParam(p->hinges[j], dParamStopCFM), 0.5);
            EXPECT_DOUBLE_EQ(p->joint_info[j].hi_stop, joints[j].range[0]);
            EXPECT_DOUBLE_EQ(p->joint_info[j].lo_stop, joints[j].range[1]);
            EXPECT_DOUBLE_EQ(p->joint_info[j].fract_hi_stop, joints[j].fract_range[0]);
            EXPECT_DOUBLE_EQ(p->joint_info[j].fract_lo_stop, joints[j].fract_range[1]);
            EXPECT_EQ(dGeomGetSpace(p->joint_geoms[j]), want_space);
            EXPECT_EQ(dGeomIsEnabled(p->joint_geoms[j]), ghost ? 0 : 1);
        }
    }
    // Rows past the built ones stay empty.
    EXPECT_EQ(get_player(4)->body_ids[0], nullptr);
    // The ghost figures, their joint spheres and the ghost ground.
    EXPECT_EQ(dSpaceGetNumGeoms(get_ghost_space()), 2 * 41 + 1);
}

TEST_F(WorldTest, BuiltInWorldDefinition)
{
    // Every slot shares one pair of tables, so a change to a default table shows in all players.
    for (int s = 0; s < MAX_PLAYERS; s++) {
        EXPECT_EQ(default_world.body_tables[s], default_bodies);
        EXPECT_EQ(default_world.joint_tables[s], default_joints);
    }
    EXPECT_EQ(memcmp(default_bodies, bodies, sizeof(default_bodies)), 0);
    EXPECT_EQ(memcmp(default_joints, joints, sizeof(default_joints)), 0);
    struct Row {
        int index;
        float r, g, b;
    };
    // The rows pick both sides of the places where the colour changes, such as 20 and 21, and the
    // ends of longer runs, such as 21 and 40, to catch a run that is off by one.
    const Row rows[] = {{0, 1, 1, 1},
                        {19, 1, 1, 1},
                        {20, 0.65f, 0.02f, 0.14f},
                        {21, 0.85f, 0.28f, 0},
                        {40, 0.85f, 0.28f, 0},
                        {41, 0.93f, 0.75f, 0.65f},
                        {61, 0.88f, 0.52f, 0.32f},
                        {81, 0.96f, 0.89f, 0.97f},
                        {100, 0.96f, 0.89f, 0.97f},
                        {101, 1, 1, 1},
                        {121, 1, 1, 1}};
    for (const Row &r : rows) {
        EXPECT_EQ(default_world.color_scheme[r.index][0], r.r) << r.index;
        EXPECT_EQ(default_world.color_scheme[r.index][1], r.g) << r.index;
        EXPECT_EQ(default_world.color_scheme[r.index][2], r.b) << r.index;
    }
    EXPECT_EQ(default_world.ground_friction, 10000.0f);
    EXPECT_EQ(default_world.ground_hardness, 1.0f);

    // Both ground planes carry the world's ground values.
    int planes = 0;
    for (int i = 0; i < num_entities; i++) {
        if (entities[i].kind != ENT_GROUND)
            continue;
        planes++;
        // A ground plane belongs to no player, which is marked by -1.
        EXPECT_EQ(entities[i].player, -1);
        EXPECT_DOUBLE_EQ(entities[i].friction, 10000.0);
        EXPECT_DOUBLE_EQ(entities[i].bounce, 0.1);
        EXPECT_DOUBLE_EQ(entities[i].hardness, 1.0);
    }
    // One plane for the figures' space and one for the ghosts' space.
    EXPECT_EQ(planes, 2);
}

TEST_F(WorldTest, BodiesJointsAndSpheresSitWhereTheDefinitionSays)
{
    // Player 0 is lowered by 0.05; so is player 1 from replay version 12 on.
    for (int row = 0; row < 2; row++) {
        // The offsets are float constants on purpose. -0.05f differs from -0.05 by about 7e-10,
        // far more than EXPECT_DOUBLE_EQ lets pass, so the expected sum has to use the same
        // constant as the build.
        const player_t *p = get_player(row);
        for (int k = 0; k < NUM_BODIES; k++) {
            const dReal *pos = dBodyGetPosition(p->body_ids[k]);
            EXPECT_DOUBLE_EQ(pos[0], bodies[k].pos[0] + 0.0f);
            EXPECT_DOUBLE_EQ(pos[1], bodies[k].pos[1] + 0.0f);
            EXPECT_DOUBLE_EQ(pos[2], bodies[k].pos[2] + -0.05f);
        }
        for (int j = 0; j < NUM_JOINTS; j++) {
            dVector3 anchor;
            dJointGetHingeAnchor(p->hinges[j], anchor);
            EXPECT_NEAR(anchor[2], joints[j].pos[2] + -0.05f, 1e-9) << j;
            double sphere[3], R[12];
            // A joint's geom is a transform around a sphere. The call returns the inner sphere and
            // fills in its place in the world, which is what has to match the joint's position.
            dGeomID inner = dGeomTransGet(p->joint_geoms[j], sphere, R);
            EXPECT_EQ(dGeomGetClass(inner), dSphereClass);
            EXPECT_DOUBLE_EQ(dGeomSphereGetRadius(inner), joints[j].radius);
            EXPECT_NEAR(sphere[0], joints[j].pos[0], 1e-9) << j;
            EXPECT_NEAR(sphere[1], joints[j].pos[1], 1e-9) << j;
            EXPECT_NEAR(sphere[2], joints[j].pos[2] + -0.05f, 1e-9) << j;
        }
    }
}

TEST_F(WorldTest, OldReplaysPlacePlayerOneBackAndLevel)
{
    // The version is read while the figures are placed, so it must be set before the rebuild; a
    // later change would move nothing.
    gamestate.replay_version = 11;
    rebuild(2, &default_world);
    const player_t *p = get_player(1);
    for (int k = 0; k < NUM_BODIES; k++) {
        const dReal *pos = dBodyGetPosition(p->body_ids[k]);
        EXPECT_DOUBLE_EQ(pos[1], bodies[k].pos[1] + -1.0f) << k;
        EXPECT_DOUBLE_EQ(pos[2], bodies[k].pos[2] + 0.0f) << k;
    }
    // Player 0 and the ghost of player 1 follow their own offsets.
    EXPECT_DOUBLE_EQ(dBodyGetPosition(get_player(0)->body_ids[0])[2], bodies[0].pos[2] + -0.05f);
    // Row 3 is the ghost of player 1, since two fighters come first. It has to stand where its
    // fighter stands, one unit back.
    EXPECT_DOUBLE_EQ(dBodyGetPosition(get_player(3)->body_ids[0])[1], bodies[0].pos[1] + -1.0f);
}

TEST_F(WorldTest, MassesFollowShapesAndDensity)
{
    for (int row = 0; row < 4; row++) {
        const player_t *p = get_player(row);
        // The sum is taken from the engine's own masses, so it shows that the player's total
        // agrees with what is really simulated.
        double sum = 0;
        for (int k = 0; k < NUM_BODIES; k++) {
            dMass m;
            dBodyGetMass(p->body_ids[k], &m);
            sum += m.mass;
        }
        EXPECT_DOUBLE_EQ(p->mass, sum);
    }
    dMass head;
    dBodyGetMass(get_player(0)->body_ids[0], &head);
    // Volume of a ball times density: with radius 0.2 that is 0.25 * 0.03351, about 0.00838. The
    // sizes are float constants widened to double, because the tolerance of 1e-12 would notice the
    // difference.
    EXPECT_NEAR(head.mass, 0.25 * 4.0 / 3.0 * M_PI * std::pow((double)0.2f, 3), 1e-12);
    dMass chest;
    dBodyGetMass(get_player(0)->body_ids[2], &chest);
    // A box of 0.5 by 0.15 by 0.2 has the volume 0.015, which gives a mass of 0.00375.
    EXPECT_NEAR(chest.mass, 0.25 * (double)0.5f * (double)0.15f * (double)0.2f, 1e-12);
    dMass thigh;
    dBodyGetMass(get_player(0)->body_ids[15], &thigh);
    const double r = 0.12f, l = 0.3f;
    // A capsule is a cylinder of length l with half a ball at each end, so l leaves out the caps.
    // With r = 0.12 and l = 0.3 the mass is about 0.0052.
    EXPECT_NEAR(thigh.mass, 0.25 * M_PI * r * r * (l + 4.0 / 3.0 * r), 1e-12);

    EXPECT_EQ(set_mass(0), 0);
    EXPECT_EQ(set_mass(MAX_PLAYERS), 1);
}

// A density the engine's mass check refuses (it ended the program in
// dBodySetMass): that body keeps the mass it had, the others take theirs.
TEST_F(WorldTest, AMassTheEngineRefusesKeepsTheLastOne)
{
    // This is the table the world itself uses, not a copy, and by default all player slots share
    // it.
    body_t *table = get_kv_world()->body_tables[0];
    const float saved[2] = {table[0].density, table[2].density};
    dMass before;
    dBodyGetMass(get_player(0)->body_ids[0], &before);
    table[0].density = 0;
    table[2].density = 2;
    testing::internal::CaptureStderr();
    EXPECT_EQ(set_mass(0), 0);
    std::string err = testing::internal::GetCapturedStderr();
    // The densities are put back before anything is checked, as later builds read the same table.
    table[0].density = saved[0];
    table[2].density = saved[1];
    EXPECT_NE(err.find("body 0 of player 0: its mass is refused"), std::string::npos) << err;
    dMass head, chest;
    dBodyGetMass(get_player(0)->body_ids[0], &head);
    dBodyGetMass(get_player(0)->body_ids[2], &chest);
    // Density 0 would give mass 0, which the engine does not accept, so the head still weighs what
    // it did. The chest, handled after it, shows that the loop goes on past the refused body.
    EXPECT_DOUBLE_EQ(head.mass, before.mass);
    EXPECT_NEAR(chest.mass, 2 * (double)0.5f * (double)0.15f * (double)0.2f, 1e-12);
    // Computes the masses again from the restored densities, since changing the table alone does
    // not reach the engine.
    set_mass(0);
}

TEST_F(WorldTest, CollisionCategories)
{
    struct Row {
        int row;
        uint64_t category, mask;
    };
    // A mask leaves out the row's own category: 0x6e lacks bit 1 but has bit 2, so figure 0 meets
    // figure 1 and not itself. The ghost masks contain neither 1 nor 2, but do contain the other
    // ghost's bit.
    const Row rows[] = {{0, 1, 0x6e}, {1, 2, 0x6d}, {2, 512, 0x3c40}, {3, 1024, 0x3a40}};
    for (const Row &r : rows) {
        const player_t *p = get_player(r.row);
        EXPECT_EQ(p->collide_bits, r.mask);
        for (int k = 0; k < NUM_BODIES; k++) {
            // Hands and feet also carry the mask bits as categories. For row 0 that is 1 | 0x6e =
            // 0x6f, which overlaps the figure's own mask 0x6e, so they can meet other parts of
            // their own figure too.
            const uint64_t cat = is_hand_or_foot(k) ? (r.category | r.mask) : r.category;
            // Bit 256 stands for the ground and is added only to bodies that may touch it. Joint
            // spheres have it without exception.
            const uint64_t mask = bodies[k].ground_collide ? (r.mask | 256) : r.mask;
            EXPECT_EQ(dGeomGetCategoryBits(p->body_geoms[k]), cat) << r.row << " " << k;
            EXPECT_EQ(dGeomGetCollideBits(p->body_geoms[k]), mask) << r.row << " " << k;
        }
        for (int j = 0; j < NUM_JOINTS; j++) {
            EXPECT_EQ(dGeomGetCategoryBits(p->joint_geoms[j]), r.category);
            EXPECT_EQ(dGeomGetCollideBits(p->joint_geoms[j]), r.mask | 256);
        }
    }
    EXPECT_EQ(categories_bits[4], 8u);
    EXPECT_EQ(collision_bits[4], 0x67u);
    EXPECT_EQ(categories_bits[13], 4096u);
    EXPECT_EQ(collision_bits[13], 0x2e40u);
    EXPECT_EQ(categories_bits[8], 128u);
    EXPECT_EQ(collision_bits[8], 256u);
    EXPECT_EQ(categories_bits[15], 383u);
    // With no bits on either side, the ray takes part in no pair that the spaces find by
    // themselves.
    EXPECT_EQ(dGeomGetCategoryBits(get_ray()), 0u);
    EXPECT_EQ(dGeomGetCollideBits(get_ray()), 0u);
}

// Called by the engine for each pair that passes the bounds and category tests. Either geom may be
// the plane, so both orders are handled, and the set drops repeated pairs. No contact points are
// computed here.
void collect_ground_pairs(void *data, dGeomID a, dGeomID b)
{
    auto *found = static_cast<std::set<dGeomID> *>(data);
    if (dGeomGetClass(a) == dPlaneClass)
        found->insert(b);
    else if (dGeomGetClass(b) == dPlaneClass)
        found->insert(a);
}

TEST_F(WorldTest, OnlyHeadHandsFeetAndJointSpheresMeetTheGround)
{
    // Sink both figures into the ground so that every part's bounds meet
    // the plane's; only the categories can keep a pair apart.
    move_player(0, 1.0, 0.0, -0.5);
    move_player(1, 3.0, 0.0, -0.5);
    std::set<dGeomID> found;
    dSpaceCollide(get_space(), &found, collect_ground_pairs);
    std::set<dGeomID> want;
    for (int row = 0; row < 2; row++) {
        const player_t *p = get_player(row);
        for (int k = 0; k < NUM_BODIES; k++) {
            if (bodies[k].ground_collide)
                want.insert(p->body_geoms[k]);
        }
        for (int j = 0; j < NUM_JOINTS; j++)
            want.insert(p->joint_geoms[j]);
    }
    EXPECT_EQ(found, want);
    EXPECT_EQ(found.size(), 2u * (5 + 20)); // head, hands, feet and every joint
}

TEST_F(WorldTest, Entities)
{
    // Counts the entities per kind, while the loop also checks that an entity's number is its
    // index in the table.
    int kinds[8] = {0};
    for (int i = 0; i < num_entities; i++) {
        EXPECT_EQ(entities[i].number, i);
        kinds[entities[i].kind]++;
    }
    EXPECT_EQ(kinds[ENT_BODY], 4 * 21);
    EXPECT_EQ(kinds[ENT_JOINT], 4 * 20);
    EXPECT_EQ(kinds[ENT_GROUND], 2);

    // The joint belonging to each body. It is not simply k - 1: bodies 0 and 1 share joint 0, and
    // bodies 17 and 18 belong to joints 17 and 16, in crossed order.
    const int body_joint[NUM_BODIES] = {0,  0,  3,  1,  2,  4,  5,  6,  7,  8, 9,
                                        10, 11, 12, 13, 14, 15, 17, 16, 18, 19};
    for (int row = 0; row < 4; row++) {
        player_t *p = get_player(row);
        for (int k = 0; k < NUM_BODIES; k++) {
            const ent *e = (const ent *)dGeomGetData(p->body_geoms[k]);
            ASSERT_NE(e, nullptr);
            // Body and geom point to the same entity, so code that starts from either one finds
            // the same owner and the same surface values.
            EXPECT_EQ(dBodyGetData(p->body_ids[k]), e);
            EXPECT_EQ(e->player_ptr, p);
            EXPECT_EQ(e->player, row);
            EXPECT_EQ(e->kind, ENT_BODY);
            EXPECT_EQ(e->index, k);
            EXPECT_EQ(e->joint, body_joint[k]);
            // Limb numbers run through both kinds: bodies take 0 to 20, and joint spheres follow
            // from 21 to 40.
            EXPECT_EQ(e->limb, k);
            EXPECT_DOUBLE_EQ(e->friction, 0.3);
            EXPECT_DOUBLE_EQ(e->bounce, 0.1);
            EXPECT_DOUBLE_EQ(e->hardness, 1.0);
        }
        for (int j = 0; j < NUM_JOINTS; j++) {
            const ent *e = (const ent *)dGeomGetData(p->joint_geoms[j]);
            ASSERT_NE(e, nullptr);
            double pos[3], R[12];
            // The wrapper and the sphere inside it carry the same entity, so it does not matter
            // which of the two a collision reports.
            EXPECT_EQ(dGeomGetData(dGeomTransGet(p->joint_geoms[j], pos, R)), e);
            EXPECT_EQ(e->kind, ENT_JOINT);
            EXPECT_EQ(e->joint, j);
            EXPECT_EQ(e->limb, 21 + j);
            // For a joint sphere, index names the body that carries it, not the joint. It must be
            // the body the geom is attached to, or the sphere would follow the wrong part.
            EXPECT_EQ(dGeomGetBody(p->joint_geoms[j]), p->body_ids[e->index]);
        }
    }
    // The carrying body of a few joint spheres.
    EXPECT_EQ(((const ent *)dGeomGetData(get_player(0)->joint_geoms[13]))->index, 14);
    // The carrying body cannot be had by turning body_joint round: body 20 belongs to joint 19,
    // yet that joint's sphere rides on body 17.
    EXPECT_EQ(((const ent *)dGeomGetData(get_player(0)->joint_geoms[19]))->index, 17);
    EXPECT_EQ(((const ent *)dGeomGetData(get_player(0)->joint_geoms[10]))->index, 11);
}

TEST_F(WorldTest, TeardownLeavesNothing)
{
    destroy_ode_world();
    EXPECT_EQ(get_world(), nullptr);
    EXPECT_EQ(get_space(), nullptr);
    EXPECT_EQ(get_ghost_space(), nullptr);
    EXPECT_EQ(get_contactgroup(), nullptr);
    EXPECT_EQ(get_ray(), nullptr);
    EXPECT_EQ(num_entities, 0);
    EXPECT_EQ(get_num_built_players(), 0);
    // Every row is checked, not just the built ones: a pointer left behind would refer to an
    // object that the engine has already freed.
    for (int row = 0; row < MAX_PLAYERS; row++) {
        EXPECT_EQ(players[row].body_ids[0], nullptr) << row;
        EXPECT_EQ(players[row].hinges[0], nullptr) << row;
        EXPECT_EQ(players[row].joint_geoms[0], nullptr) << row;
    }
    for (int i = 0; i < MAX_ENV_OBJECTS; i++)
        EXPECT_EQ(envObj[i], nullptr);

    // A full build and teardown gives back every block the physics engine
    // took.
    const int allocs = mem_stats[0].allocs, frees = mem_stats[0].frees;
    ws->num_players = 4;
    load_world(&default_world);
    EXPECT_EQ(get_num_built_players(), 8);
    EXPECT_GT(mem_stats[0].allocs - allocs, 0);
    destroy_ode_world();
    EXPECT_EQ(mem_stats[0].allocs - allocs, mem_stats[0].frees - frees);
    EXPECT_EQ(num_entities, 0);
    // The next build numbers its entities from 0 again.
    load_world(&default_world);
    // Two entities are made before the first body and take the numbers 0 and 1. A counter that was
    // not reset by the teardown would give a much larger number here.
    EXPECT_EQ(((const ent *)dGeomGetData(get_player(0)->body_geoms[0]))->number, 2);
}

// Thirteen doubles without padding, so whole records can be compared with memcmp. A member of
// another size could bring in padding bytes with undefined content.
struct BodyState {
    double pos[3], quat[4], linvel[3], angvel[3];
};

// Records are ordered by row and then by body, so body k of a row is at row * NUM_BODIES + k. The
// byte copies need an engine built with double precision, where dReal is a double.
std::vector<BodyState> snapshot(int rows)
{
    std::vector<BodyState> out;
    for (int row = 0; row < rows; row++) {
        for (int k = 0; k < NUM_BODIES; k++) {
            dBodyID b = get_player(row)->body_ids[k];
            BodyState s;
            memcpy(s.pos, dBodyGetPosition(b), sizeof(s.pos));
            memcpy(s.quat, dBodyGetQuaternion(b), sizeof(s.quat));
            memcpy(s.linvel, dBodyGetLinearVel(b), sizeof(s.linvel));
            memcpy(s.angvel, dBodyGetAngularVel(b), sizeof(s.angvel));
            out.push_back(s);
        }
    }
    return out;
}

// Returns two snapshots in one vector: the first half is the state right after the build, the
// second half the state after the steps. Both cover 2n rows, ghosts included.
std::vector<BodyState> build_and_run(int n)
{
    destroy_ode_world();
    ws->num_players = n;
    load_world(&default_world);
    // Hinge motors pulling, gravity on: every frame exercises the hinges and
    // the masses.
    dWorldSetGravity(get_world(), 0, 0, -9.81);
    for (int row = 0; row < n; row++) {
        for (int j = 0; j < NUM_JOINTS; j++) {
            // A hinge motor does nothing while its maximum force is 0, so the force has to be set
            // along with the speed.
            dJointSetHingeParam(get_player(row)->hinges[j], dParamFMax, joints[j].strength);
            dJointSetHingeParam(get_player(row)->hinges[j], dParamVel, joints[j].velocity);
        }
    }
    std::vector<BodyState> states = snapshot(2 * n);
    // 60 steps of 0.006 make 0.36 seconds of simulated time.
    for (int frame = 0; frame < 60; frame++)
        dWorldStep(get_world(), 0.006);
    std::vector<BodyState> after = snapshot(2 * n);
    states.insert(states.end(), after.begin(), after.end());
    return states;
}

TEST_F(WorldTest, TwoBuildsGiveBitIdenticalBodies)
{
    for (int n : {2, 4}) {
        const std::vector<BodyState> first = build_and_run(n);
        const std::vector<BodyState> second = build_and_run(n);
        ASSERT_EQ(first.size(), second.size());
        // Bytes are compared, with no tolerance: in a simulation even a difference in the last bit
        // grows with each step, and two runs would drift apart.
        EXPECT_EQ(memcmp(first.data(), second.data(), first.size() * sizeof(BodyState)), 0)
            << n << " players";
        // The run moved the figures: the comparison covers stepped states.
        const size_t half = first.size() / 2;
        // Compares the height of body 0 in row 0 before and after. With two fighters the vector
        // has 168 records, so its second snapshot starts at 84. Without movement the comparison
        // above would say little.
        EXPECT_NE(first[0].pos[2], first[half].pos[2]);
    }
}

TEST_F(WorldTest, FourPlayers)
{
    rebuild(4, &default_world);
    EXPECT_EQ(get_num_built_players(), 8);
    for (int row = 0; row < 8; row++) {
        const player_t *p = get_player(row);
        const int fighter = row % 4;
        const bool ghost = row >= 4;
        EXPECT_EQ(p->ghost_row, ghost ? 1 : 0);
        EXPECT_EQ(p->disabled, ghost ? 1 : 0);
        EXPECT_EQ(p->color, players_colors[fighter]);
        EXPECT_STREQ(p->name, players_names[fighter]);
        // Body 2 is neither hand nor foot, so it carries the plain category. The bit moves up with
        // the fighter: fighter 3 has 8, and its ghost has 512 << 3 = 4096.
        const uint64_t cat = ghost ? (512u << fighter) : (1u << fighter);
        EXPECT_EQ(dGeomGetCategoryBits(p->body_geoms[2]), cat) << row;
    }
    // Players 2 and 3 stand where their definition says.
    EXPECT_DOUBLE_EQ(dBodyGetPosition(get_player(2)->body_ids[0])[2], bodies[0].pos[2] + 0.0f);
}

TEST_F(WorldTest, StartStances)
{
    auto find = [](const char *name) {
        for (int i = 0; i < MAX_STANCES; i++) {
            if (strcmp(stances[i].name, name) == 0)
                return i;
        }
        return -1;
    };
    const int init = find("INIT");
    ASSERT_GE(init, 0);
    // The stored pose contains player 0's offset, so it is the pose as placed in the world and not
    // the raw definition.
    EXPECT_DOUBLE_EQ(stances[init].position[0][2], bodies[0].pos[2] + -0.05f);
    EXPECT_EQ(find("INIT0"), -1);

    // A world with a table per player keeps one start pose per player.
    static body_t own[2][NUM_BODIES + 1];
    memcpy(own[0], default_bodies, sizeof(own[0]));
    memcpy(own[1], default_bodies, sizeof(own[1]));
    world_t w = default_world;
    // Slots alternate between the two tables: even players use the first, odd ones the second.
    for (int s = 0; s < MAX_PLAYERS; s++)
        w.body_tables[s] = own[s % 2];
    rebuild(2, &w);
    // The rebuild has to remove the shared pose of the previous world; otherwise a search by name
    // would still find it.
    EXPECT_EQ(find("INIT"), -1);
    EXPECT_GE(find("INIT0"), 0);
    ASSERT_GE(find("INIT1"), 0);
    EXPECT_EQ(get_player(0)->stance, 0);
    EXPECT_EQ(get_player(1)->stance, 1);
}

TEST_F(WorldTest, RotatedPartsTurnAboutTheirJointSphere)
{
    static body_t turned[NUM_BODIES + 1];
    memcpy(turned, default_bodies, sizeof(turned));
    // Turns one part by 0.3 radians about the vertical axis and leaves the rest as it was.
    turned[2].rot[2] = 0.3f;
    world_t w = default_world;
    for (int s = 0; s < MAX_PLAYERS; s++)
        w.body_tables[s] = turned;
    rebuild(2, &w);

    const player_t *p = get_player(0);
    dMatrix3 R;
    dRFromEulerAngles(R, 0, 0, 0.3f);
    const dReal *got = dBodyGetRotation(p->body_ids[2]);
    // The engine stores a rotation as three rows of four values, so twelve are compared, including
    // the unused fourth column.
    for (int i = 0; i < 12; i++)
        EXPECT_NEAR(got[i], R[i], 1e-12) << i;
    // The lumbar sphere stays on its anchor, so the chest box has moved.
    double sphere[3], Rs[12];
    dGeomTransGet(p->joint_geoms[2], sphere, Rs);
    EXPECT_NEAR(sphere[0], joints[2].pos[0], 1e-9);
    EXPECT_NEAR(sphere[1], joints[2].pos[1], 1e-9);
    EXPECT_NEAR(sphere[2], joints[2].pos[2] + -0.05f, 1e-9);
    EXPECT_GT(std::fabs(dBodyGetPosition(p->body_ids[2])[0] - bodies[2].pos[0]), 1e-3);
    // An untouched part keeps the identity.
    EXPECT_DOUBLE_EQ(dBodyGetRotation(p->body_ids[3])[0], 1.0);
}

TEST_F(WorldTest, MovePlayerKeepsTheShape)
{
    const player_t *p = get_player(1);
    std::vector<double> offsets;
    // This points into the engine's own storage and follows the body. The offsets are therefore
    // stored as numbers before the move, three per body.
    const dReal *head = dBodyGetPosition(p->body_ids[0]);
    for (int k = 0; k < NUM_BODIES; k++) {
        for (int i = 0; i < 3; i++)
            offsets.push_back(dBodyGetPosition(p->body_ids[k])[i] - head[i]);
    }
    // The target is absolute and names where body 0 ends up; the other bodies are shifted by the
    // same distance.
    EXPECT_EQ(move_player(1, 4.0, -2.0, 3.0), 0);
    head = dBodyGetPosition(p->body_ids[0]);
    EXPECT_DOUBLE_EQ(head[0], 4.0);
    EXPECT_DOUBLE_EQ(head[1], -2.0);
    EXPECT_DOUBLE_EQ(head[2], 3.0);
    for (int k = 0; k < NUM_BODIES; k++) {
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(dBodyGetPosition(p->body_ids[k])[i] - head[i], offsets[k * 3 + i], 1e-12);
    }
    // Only built rows move: with 2 fighters rows 0..3.
    EXPECT_EQ(move_player(3, 0, 0, 0), 0);
    EXPECT_EQ(move_player(4, 0, 0, 0), 1);
    EXPECT_EQ(move_player(-1, 0, 0, 0), 1);
}

TEST_F(WorldTest, RefreshFromTheServer)
{
    player_t *p = get_player(1);
    for (int k = 0; k < NUM_BODIES; k++) {
        // The real part comes first, so this is half a turn about the x axis. It already has
        // length 1, and the engine's normalising leaves it unchanged.
        const double q[4] = {0, 1, 0, 0};
        memcpy(p->net_qat[k], q, sizeof(q));
        for (int i = 0; i < 3; i++) {
            p->net_pos[k][i] = k + i * 0.5;
            p->net_linvel[k][i] = -k - i;
            p->net_angvel[k][i] = 0.25 * i;
        }
    }
    // A body whose orientation the server never filled keeps its own.
    memset(p->net_qat[5], 0, sizeof(p->net_qat[5]));
    // Marks the state of this player as completely received. The refresh clears the mask once it
    // has used the data, so the same packet is not applied twice.
    p->net_state_mask = NET_STATE_COMPLETE;
    net_gameinfo.frame = 120;
    net_gameinfo.game_over = 1;
    net_gameinfo.injury[1] = 4000;
    net_gameinfo.score[1] = 1234;

    refresh_from_world(1);
    EXPECT_EQ(ws->match_frame, 120);
    EXPECT_EQ(ws->game_over, 1);
    EXPECT_FLOAT_EQ(p->injury, 4000.0f);
    EXPECT_FLOAT_EQ(p->score, 1234.0f);
    EXPECT_EQ(p->net_state_mask, 0);
    for (int k = 0; k < NUM_BODIES; k++) {
        dBodyID b = p->body_ids[k];
        // The turned bodies have their 1 at index 1. Body 5 received only zeros and still has the
        // identity from the build, with its 1 at index 0.
        EXPECT_DOUBLE_EQ(dBodyGetQuaternion(b)[k == 5 ? 0 : 1], 1.0) << k;
        for (int i = 0; i < 3; i++) {
            EXPECT_DOUBLE_EQ(dBodyGetPosition(b)[i], k + i * 0.5);
            EXPECT_DOUBLE_EQ(dBodyGetLinearVel(b)[i], -k - i);
            EXPECT_DOUBLE_EQ(dBodyGetAngularVel(b)[i], 0.25 * i);
        }
    }
    // Only fighters the server's tables hold.
    ws->match_frame = 5;
    refresh_from_world(MAX_FIGHTERS);
    refresh_from_world(-1);
    EXPECT_EQ(ws->match_frame, 5);
    // The server data and the end-of-game flag are globals that outlive this test, so they are
    // cleared for the ones after it.
    memset(&net_gameinfo, 0, sizeof(net_gameinfo));
    ws->game_over = 0;
}

// Runs without the fixture, since the orb table exists without a world. A valid index gives an
// entry even when nothing is in it; only an index outside the table gives null.
TEST(World, OrbsStayEmpty)
{
    for (int i = 0; i < NUM_ORBS; i++) {
        ASSERT_NE(get_orb(i), nullptr);
        EXPECT_EQ(get_orb(i)->body, nullptr);
        EXPECT_EQ(get_orb(i)->active, 0);
    }
    EXPECT_EQ(get_orb(NUM_ORBS), nullptr);
    EXPECT_EQ(get_orb(-1), nullptr);
}

// Rows just past either end of the table are refused with 1, before anything could be written
// outside it.
TEST(World, CreatePlayerRefusesRowsPastTheTable)
{
    EXPECT_EQ(
        create_player(default_bodies, default_joints, MAX_PLAYERS, "x", nullptr, 0, 0, 0, 1, 0), 1);
    EXPECT_EQ(create_player(default_bodies, default_joints, -1, "x", nullptr, 0, 0, 0, 1, 0), 1);
}

} // namespace
