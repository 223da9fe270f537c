/*
 * Loads a small world of three objects and two hinges and checks the ODE bodies, geoms and joints
 * that come of it. The fixture rebuilds the world before each test, so a test starts from the same
 * objects; one that needs other definitions edits w and loads again. The tests then drive the
 * global tables envObj, envObjGhosts, envJoint and their kin through reset, enabling, forces,
 * ghost frames, received server state and deletion. Real objects and ghosts sit in parallel tables
 * under the same slot number, so most checks compare the two sides of one slot.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "beatdown.h"
#include "environment.h"
#include "kv_game.h"
#include "match_fixture.h"
#include "player_cache.h"
#include "struct.h"
#include "world.h"

namespace
{

// A world with a movable box, a static sphere and a movable capsule, a
// hinge between the static sphere and the box, and one between the two
// movable objects.
class EnvironmentTest : public kvtest::BuiltInWorldTest
{
  protected:
    void SetUp() override
    {
        kvtest::BuiltInWorldTest::SetUp();

        // This is a copy, so the edits below leave default_world as it was for other tests.
        w = default_world;
        envObj_data_t *box = &w.env_objects[BOX];
        box->defined = 1;
        box->shape = SHAPE_BOX;
        set3(box->pos, 1, 2, 3);
        set3(box->sides, 0.5, 0.6, 0.7);
        set3(box->rot, 0, 0, 0.5);
        box->mass = 2.0;
        box->friction = 7;
        box->bounce = 0.5;
        box->hardness = 3;
        // The constant force acts along z and the thrust along x, so a test can read the two apart
        // in one force vector.
        box->force[2] = 4.0f;
        box->thrust_frames = 5;
        box->thrust[0] = 9.0f;

        envObj_data_t *ball = &w.env_objects[BALL];
        ball->defined = 1;
        ball->flag = ENV_FLAG_STATIC;
        ball->shape = SHAPE_SPHERE;
        set3(ball->pos, -1, 0, 1);
        ball->sides[0] = 0.4;
        ball->mass = 1.0;

        envObj_data_t *pole = &w.env_objects[POLE];
        pole->defined = 1;
        pole->shape = SHAPE_CCYLINDER;
        set3(pole->pos, 0, 0, 5);
        pole->sides[0] = 0.1;
        pole->sides[1] = 2.0;
        pole->mass = 0.5;

        // This hinge has a static end and the one in slot 3 has two movable ends, which take
        // different paths when the joint is attached.
        envJoint_data_t *hinge = &w.env_joints[0];
        hinge->defined = 1;
        hinge->object1 = BALL;
        hinge->object2 = BOX;
        hinge->pos[0] = 0.5f;
        hinge->axis[2] = 1.0f;
        hinge->range[0] = 1.0f;
        hinge->range[1] = -1.0f;
        hinge->strength = 3.0f;
        hinge->velocity = 2.0f;

        // Slot 3 leaves a gap after slot 0, so the tests also see that a joint keeps its slot
        // instead of being packed to the front.
        envJoint_data_t *link = &w.env_joints[3];
        link->defined = 1;
        link->object1 = BOX;
        link->object2 = POLE;
        link->axis[0] = 1.0f;

        // Up to here only w has changed. The world that is already standing must go first, then
        // load_world builds the objects from the finished definitions.
        destroy_ode_world();
        load_world(&w);
    }
    static void set3(double *v, double x, double y, double z)
    {
        v[0] = x;
        v[1] = y;
        v[2] = z;
    }

    // The slots are the first, one in the middle and the last of the table, so a loop that stops
    // at a gap or one slot early is noticed.
    static const int BOX = 0, BALL = 5, POLE = 127;
    world_t w;
};

TEST_F(EnvironmentTest, ObjectsAndGhostCopies)
{
    struct Case {
        int slot;
        int geom_class;
        bool fixed;
    };
    const Case cases[] = {
        {BOX, dBoxClass, false}, {BALL, dSphereClass, true}, {POLE, dCapsuleClass, false}};
    for (const Case &c : cases) {
        GeomObj *o = getEnvObj((unsigned char)c.slot);
        GeomObj *g = getEnvObjGhost(c.slot);
        ASSERT_NE(o, nullptr) << c.slot;
        ASSERT_NE(g, nullptr) << c.slot;
        EXPECT_EQ(dGeomGetClass(o->geom), c.geom_class);
        EXPECT_EQ(dGeomGetSpace(o->geom), get_space());
        EXPECT_EQ(dGeomGetSpace(g->geom), get_ghost_space());
        if (c.fixed) {
            EXPECT_EQ(o->body, nullptr);
            EXPECT_EQ(g->body, nullptr);
            // A static object stays in the fixed category in both spaces.
            EXPECT_EQ(dGeomGetCategoryBits(o->geom), 64u);
            // ODE pairs two geoms when the category of either one is in the collide mask of the
            // other. With a zero mask two static objects never pair, while a movable one still
            // meets them because its own mask contains 64.
            EXPECT_EQ(dGeomGetCollideBits(o->geom), 0u);
            EXPECT_EQ(dGeomGetCategoryBits(g->geom), 64u);
            EXPECT_EQ(dGeomGetCollideBits(g->geom), 0u);
        } else {
            ASSERT_NE(o->body, nullptr);
            ASSERT_NE(g->body, nullptr);
            EXPECT_EQ(dGeomGetBody(o->geom), o->body);
            EXPECT_EQ(dGeomGetCategoryBits(o->geom), 32u);
            EXPECT_EQ(dGeomGetCollideBits(o->geom), 0x3f7fu);
            EXPECT_EQ(dGeomGetCategoryBits(g->geom), 8192u);
            // The mask contains 64 and 8192 but not 32, so a ghost looks for static objects and
            // other ghosts. The masks alone do not part ghosts from real objects, since 0x3f7f
            // contains 8192; they are also kept in separate spaces.
            EXPECT_EQ(dGeomGetCollideBits(g->geom), 0x3f40u);
            // Built disabled; the new game's reset enables them.
            EXPECT_FALSE(dBodyIsEnabled(o->body));
            EXPECT_FALSE(dBodyIsEnabled(g->body));
            dMass m;
            dBodyGetMass(o->body, &m);
            EXPECT_DOUBLE_EQ(m.mass, w.env_objects[c.slot].mass);
        }
        // The real object and its ghost share one entity.
        const ent *e = (const ent *)dGeomGetData(o->geom);
        // The pointers themselves are compared, not the contents: a change made to the entity
        // through one geom shows through the other, and it must not be released once for each.
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(dGeomGetData(g->geom), e);
        EXPECT_EQ(e->kind, ENT_ENVOBJ);
        EXPECT_EQ(e->index, c.slot);
        EXPECT_EQ(e->player, -1);
        EXPECT_EQ(e->limb, -1);
        EXPECT_DOUBLE_EQ(e->friction, w.env_objects[c.slot].friction);
    }
    const ent *box = (const ent *)dGeomGetData(envObj[BOX]->geom);
    EXPECT_DOUBLE_EQ(box->bounce, 0.5);
    EXPECT_DOUBLE_EQ(box->hardness, 3.0);
    for (int i = 0; i < MAX_ENV_OBJECTS; i++) {
        if (i != BOX && i != BALL && i != POLE) {
            EXPECT_EQ(envObj[i], nullptr) << i;
        }
    }
    // 200 fits in an unsigned char but lies past the 128 slots, so the lookup has to check the
    // range itself. The ghost lookup must also turn away a negative slot.
    EXPECT_EQ(getEnvObj(200), nullptr);
    EXPECT_EQ(getEnvObjGhost(MAX_ENV_OBJECTS), nullptr);
    EXPECT_EQ(getEnvObjGhost(-1), nullptr);
}

TEST_F(EnvironmentTest, JointsAndMarkers)
{
    ASSERT_NE(envJoint[0], nullptr);
    ASSERT_NE(envJointGhosts[0], nullptr);
    ASSERT_NE(envJointObj[0], nullptr);
    // A hinge to a static object holds the movable one to the world.
    EXPECT_EQ(dJointGetBody(envJoint[0]->hinge, 0), nullptr);
    // ODE reports a null body for an end that is fixed to the world. The box stays at end 1, where
    // the definition put it, although it is the only body of the joint.
    EXPECT_EQ(dJointGetBody(envJoint[0]->hinge, 1), envObj[BOX]->body);
    EXPECT_EQ(dJointGetBody(envJointGhosts[0]->hinge, 1), envObjGhosts[BOX]->body);
    // The first range value is the upper stop and the second the lower one. Strength becomes the
    // greatest force of the hinge motor, and velocity the speed it aims for.
    EXPECT_DOUBLE_EQ(dJointGetHingeParam(envJoint[0]->hinge, dParamHiStop), 1.0);
    EXPECT_DOUBLE_EQ(dJointGetHingeParam(envJoint[0]->hinge, dParamLoStop), -1.0);
    EXPECT_DOUBLE_EQ(dJointGetHingeParam(envJoint[0]->hinge, dParamFMax), 3.0);
    EXPECT_DOUBLE_EQ(dJointGetHingeParam(envJoint[0]->hinge, dParamVel), 2.0);
    EXPECT_DOUBLE_EQ(dJointGetHingeParam(envJoint[0]->hinge, dParamCFM), 0.9);
    EXPECT_DOUBLE_EQ(dJointGetHingeParam(envJoint[0]->hinge, dParamStopCFM), 0.9);

    EXPECT_EQ(dJointGetBody(envJoint[3]->hinge, 0), envObj[BOX]->body);
    EXPECT_EQ(dJointGetBody(envJoint[3]->hinge, 1), envObj[POLE]->body);
    // The ghost hinge joins ghost bodies, so stepping the ghosts does not pull on the real
    // objects.
    EXPECT_EQ(dJointGetBody(envJointGhosts[3]->hinge, 1), envObjGhosts[POLE]->body);

    GeomObj *marker = envJointObj[0];
    EXPECT_EQ(dGeomGetClass(marker->geom), dSphereClass);
    // With both masks zero the marker pairs with nothing, whatever the other geom's mask holds.
    EXPECT_EQ(dGeomGetCategoryBits(marker->geom), 0u);
    EXPECT_EQ(dGeomGetCollideBits(marker->geom), 0u);
    const ent *e = (const ent *)dGeomGetData(marker->geom);
    EXPECT_EQ(e->kind, ENT_ENVJOINT);
    EXPECT_EQ(e->index, 0);
    EXPECT_DOUBLE_EQ(e->hardness, 1.0);
    EXPECT_EQ(envJoint[1], nullptr);

    reset_environment();
    // Without a body the marker's geom holds its own position, which is the anchor from the
    // definition, 0.5 on x.
    EXPECT_EQ(dGeomGetBody(marker->geom), nullptr);
    EXPECT_FALSE(dGeomIsEnabled(marker->geom));
    EXPECT_DOUBLE_EQ(dGeomGetPosition(marker->geom)[0], 0.5);
}

TEST_F(EnvironmentTest, JointToAMissingObjectIsNotBuilt)
{
    w.env_joints[5].defined = 1;
    w.env_joints[5].object1 = BOX;
    // The index is in range but the slot is empty, so the object must be looked up before its body
    // is used.
    w.env_joints[5].object2 = 3; // no object there
    w.env_joints[6].defined = 1;
    w.env_joints[6].object1 = BOX;
    // Valid indexes end at 127, so 128 must be refused before the table is read.
    w.env_joints[6].object2 = MAX_ENV_OBJECTS; // past the table
    destroy_ode_world();
    load_world(&w);
    EXPECT_EQ(envJoint[5], nullptr);
    EXPECT_EQ(envJoint[6], nullptr);
    // A refused joint is skipped by itself and does not stop the others from being built.
    EXPECT_NE(envJoint[0], nullptr);
}

TEST_F(EnvironmentTest, ResetPutsObjectsBackAndEnablesThem)
{
    kv_world.env_state_ready = 1;
    // The trigger fields are set to nonzero values first, so that the checks after the reset can
    // tell cleared fields from kept ones.
    kv_world.env_objects[BOX].trigger.sound_played = 1;
    kv_world.env_objects[BOX].trigger.color_active = 1;
    kv_world.env_objects[BOX].trigger.trig_id = 6;
    // The handle is used again after the reset, which moves the existing body and does not build a
    // new one.
    dBodyID body = envObj[BOX]->body;
    dBodySetPosition(body, 9, 9, 9);
    dBodySetLinearVel(body, 1, 1, 1);

    reset_environment();
    const dReal *pos = dBodyGetPosition(body);
    EXPECT_DOUBLE_EQ(pos[0], 1.0);
    EXPECT_DOUBLE_EQ(pos[1], 2.0);
    EXPECT_DOUBLE_EQ(pos[2], 3.0);
    dMatrix3 R;
    dRFromEulerAngles(R, 0, 0, 0.5);
    // A dMatrix3 holds three rows of four values, the fourth being padding, hence 12. The small
    // tolerance leaves room for rounding when the body takes over the rotation.
    for (int i = 0; i < 12; i++)
        EXPECT_NEAR(dBodyGetRotation(body)[i], R[i], 1e-12);
    EXPECT_DOUBLE_EQ(dBodyGetLinearVel(body)[0], 0.0);
    EXPECT_TRUE(dBodyIsEnabled(body));
    EXPECT_TRUE(dBodyIsEnabled(envObjGhosts[BOX]->body));
    EXPECT_DOUBLE_EQ(dGeomGetPosition(envObj[BALL]->geom)[0], -1.0);
    EXPECT_EQ(kv_world.env_state_ready, 0);
    EXPECT_EQ(kv_world.env_objects[BOX].trigger.sound_played, 0);
    EXPECT_EQ(kv_world.env_objects[BOX].trigger.color_active, 0);
    // Only the running state of the trigger is cleared; its id belongs to the definition and has
    // to survive.
    EXPECT_EQ(kv_world.env_objects[BOX].trigger.trig_id, 6);
    // The stored constant force is gone until a new game stores it again.
    EXPECT_EQ(envObj[BOX]->data.force[2], 0.0f);
    EXPECT_DOUBLE_EQ(dBodyGetForce(body)[2], 0.0);

    // Real objects and ghosts are switched separately: each call here must leave the other set as
    // it was.
    disable_environment();
    EXPECT_FALSE(dBodyIsEnabled(body));
    EXPECT_TRUE(dBodyIsEnabled(envObjGhosts[BOX]->body));
    disable_environment_ghosts();
    EXPECT_FALSE(dBodyIsEnabled(envObjGhosts[BOX]->body));
    enable_environment();
    enable_environment_ghosts();
    EXPECT_TRUE(dBodyIsEnabled(body));
    EXPECT_TRUE(dBodyIsEnabled(envObjGhosts[BOX]->body));
}

TEST_F(EnvironmentTest, ForceAndThrust)
{
    GeomObj *box = envObj[BOX];
    // ODE adds forces up until the next step clears them. No step runs in this test, so the sums
    // can be read back directly.
    box->setForce();
    EXPECT_DOUBLE_EQ(dBodyGetForce(box->body)[2], 4.0);
    // Frame 0 is a multiple of every thrust period.
    box->setThrust(0);
    EXPECT_DOUBLE_EQ(dBodyGetForce(box->body)[0], 9.0);
    // The 9 from frame 0 is still in the sum and would spoil the next check. With a period of 5,
    // frame 3 leaves a remainder and adds nothing, while frame 10 divides evenly and pushes once.
    box->resetForce();
    box->setThrust(3);
    EXPECT_DOUBLE_EQ(dBodyGetForce(box->body)[0], 0.0);
    box->setThrust(10);
    EXPECT_DOUBLE_EQ(dBodyGetForce(box->body)[0], 9.0);

    // Without a thrust period nothing is ever pushed.
    GeomObj *pole = envObj[POLE];
    // A period of zero must be ruled out before a remainder is taken, because integer division by
    // zero is undefined.
    pole->setThrust(0);
    EXPECT_DOUBLE_EQ(dBodyGetForce(pole->body)[0], 0.0);

    // A static object has no body to push.
    GeomObj *ball = envObj[BALL];
    // The ball gets a force and a thrust period so that the missing body is the only thing left to
    // stop the calls.
    ball->data.force[0] = 1.0f;
    ball->data.thrust_frames = 1;
    ball->setForce();
    ball->setThrust(0);
    ball->resetForce();
    EXPECT_EQ(ball->body, nullptr);

    box->setMass(8.0);
    // Putting the object back must keep the new mass and not return to the 2.0 it was loaded with.
    box->resetPosition();
    dMass m;
    dBodyGetMass(box->body, &m);
    EXPECT_DOUBLE_EQ(m.mass, 8.0);
}

// An object's constant force pushes on every frame of the match, not only
// on the first after the new game; its ghost copy is pushed alike.
TEST_F(EnvironmentTest, ConstantForceActsOnEveryFrame)
{
    const float force = 2.0f;
    w.env_objects[POLE].force[1] = force;
    // Without its hinge to the box only its own force moves it.
    w.env_joints[3].defined = 0;
    destroy_ode_world();
    load_world(&w);
    // As a new game does: objects back in place and switched on, then the
    // start forces.
    reset_environment();
    // This has to follow the reset, which zeroes the stored constant force.
    set_newgame_forces();
    // Without gravity the pole's speed comes from its own force alone.
    dWorldSetGravity(get_world(), 0, 0, 0);
    GeomObj *pole = envObj[POLE];
    const int frames = 10;
    for (int frame = 0; frame < frames; frame++) {
        // The thrust call comes before each step because ODE clears a body's force sum once the
        // step is done.
        set_frame_thrust(frame);
        dWorldStep(get_world(), stepsize);
    }
    dMass m;
    dBodyGetMass(pole->body, &m);
    // Ten frames of force 2 on mass 0.5 give a speed of 40 times stepsize; a push on the first
    // frame alone would give 4 times stepsize.
    EXPECT_NEAR(dBodyGetLinearVel(pole->body)[1], frames * force / m.mass * stepsize, 1e-9);

    // ghost_mode makes the same call push the ghosts. It is put back before the assertion below,
    // which could leave the test early.
    ws->ghost_mode = 1;
    set_frame_thrust(1);
    ws->ghost_mode = 0;
    ASSERT_NE(envObjGhosts[POLE], nullptr);
    EXPECT_DOUBLE_EQ(dBodyGetForce(envObjGhosts[POLE]->body)[1], force);
}

// A ghost frame keeps every one of the 128 object slots, the last one too.
TEST_F(EnvironmentTest, GhostFramesKeepEveryObjectSlot)
{
    for (int slot : {BOX, POLE}) {
        GeomObj *ghost = envObjGhosts[slot];
        ASSERT_NE(ghost, nullptr) << slot;
        ghost->data.visible = 1;
        // Each slot gets its own x, 0.25 and 127.25, so mixed-up slots would show. Both values are
        // exact in a float.
        dGeomSetPosition(ghost->geom, 0.25 + slot, -3.5, 7.0);
    }
    save_ghost_frame(3);
    for (int slot : {BOX, POLE}) {
        const ghost_geom_t &g = get_ghost_cache(3)->env[slot];
        EXPECT_FLOAT_EQ(g.pos[0], 0.25f + slot) << slot;
        EXPECT_FLOAT_EQ(g.pos[1], -3.5f) << slot;
        EXPECT_FLOAT_EQ(g.pos[2], 7.0f) << slot;
        EXPECT_EQ(g.geom_class, dGeomGetClass(envObjGhosts[slot]->geom)) << slot;
    }
    // This counter is global and outlives the test, so it goes back to 0 for the tests that
    // follow.
    last_ghost_cache_frame = 0;
}

TEST_F(EnvironmentTest, GhostCopyAndServerState)
{
    reset_environment();
    dBodyID box = envObj[BOX]->body;
    dBodySetPosition(box, 4, 5, 6);
    dBodySetLinearVel(box, 1, 2, 3);
    dBodySetAngularVel(box, 0.1, 0.2, 0.3);
    dBodyAddForce(box, 7, 0, 0);
    dBodyAddTorque(box, 0, 8, 0);
    // ODE orders a quaternion w, x, y, z, so this is a half turn about y. It already has unit
    // length, so normalising leaves it unchanged.
    const dReal q[4] = {0, 0, 1, 0};
    dBodySetQuaternion(box, q);

    // Force and torque sums are copied along with position and speed, so the ghost's next step
    // starts from the same load as the real object's.
    envObj_cpy();
    dBodyID ghost = envObjGhosts[BOX]->body;
    for (int i = 0; i < 3; i++) {
        EXPECT_DOUBLE_EQ(dBodyGetPosition(ghost)[i], dBodyGetPosition(box)[i]);
        EXPECT_DOUBLE_EQ(dBodyGetLinearVel(ghost)[i], dBodyGetLinearVel(box)[i]);
        EXPECT_DOUBLE_EQ(dBodyGetAngularVel(ghost)[i], dBodyGetAngularVel(box)[i]);
        EXPECT_DOUBLE_EQ(dBodyGetForce(ghost)[i], dBodyGetForce(box)[i]);
        EXPECT_DOUBLE_EQ(dBodyGetTorque(ghost)[i], dBodyGetTorque(box)[i]);
    }
    EXPECT_DOUBLE_EQ(dBodyGetQuaternion(ghost)[2], 1.0);

    envObj_data_t *def = &kv_world.env_objects[BOX];
    const double pos[3] = {-3, -2, -1}, qat[4] = {0, 1, 0, 0}, lin[3] = {5, 5, 5},
                 ang[3] = {1, 0, 0};
    // The net_ arrays are filled byte by byte, so the local arrays must have the same element
    // type, double.
    memcpy(def->net_pos, pos, sizeof(pos));
    memcpy(def->net_qat, qat, sizeof(qat));
    memcpy(def->net_linvel, lin, sizeof(lin));
    memcpy(def->net_angvel, ang, sizeof(ang));
    // A quaternion the server never filled is not applied (the engine
    // cannot normalise it).
    memset(kv_world.env_objects[POLE].net_qat, 0, sizeof(double) * 4);
    // The static object has no body: its received state is ignored.
    memcpy(kv_world.env_objects[BALL].net_pos, pos, sizeof(pos));
    kv_world.env_state_ready = 1;

    refresh_envobj_from_world();
    EXPECT_DOUBLE_EQ(dBodyGetPosition(box)[0], -3.0);
    EXPECT_DOUBLE_EQ(dBodyGetQuaternion(box)[1], 1.0);
    EXPECT_DOUBLE_EQ(dBodyGetLinearVel(box)[2], 5.0);
    EXPECT_DOUBLE_EQ(dBodyGetAngularVel(box)[0], 1.0);
    // The ball was sent -3 but stays at -1, where its definition put it.
    EXPECT_DOUBLE_EQ(dGeomGetPosition(envObj[BALL]->geom)[0], -1.0);
    // The pole keeps the identity rotation it was built with, as the all-zero quaternion was
    // passed over.
    EXPECT_DOUBLE_EQ(dBodyGetQuaternion(envObj[POLE]->body)[0], 1.0);
    EXPECT_EQ(kv_world.env_state_ready, 0);
}

TEST_F(EnvironmentTest, DeleteEmptiesEverySlot)
{
    delete_environment();
    for (int i = 0; i < MAX_ENV_OBJECTS; i++) {
        EXPECT_EQ(envObj[i], nullptr);
        EXPECT_EQ(envObjGhosts[i], nullptr);
    }
    for (int j = 0; j < MAX_ENV_JOINTS; j++) {
        EXPECT_EQ(envJoint[j], nullptr);
        EXPECT_EQ(envJointObj[j], nullptr);
        EXPECT_EQ(envJointGhosts[j], nullptr);
    }
    // Functions over the table skip empty slots.
    reset_environment();
    // No checks follow: these calls only have to return without following a null slot.
    envObj_cpy();
    refresh_envobj_from_world();
}

} // namespace
