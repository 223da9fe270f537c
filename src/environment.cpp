/*
 * Builds, resets and removes the ODE objects and hinges defined in kv_world. create_environment
 * turns each defined record into two GeomObj, one in the match's space and one in the ghost space,
 * which share an entity and a world, and then hinges the pairs together. Objects come out without
 * a position and with disabled bodies, so reset_environment has to run before they stand where
 * their definitions put them. After that, envObj_cpy carries the state of the real bodies to the
 * ghosts, and refresh_envobj_from_world overwrites the real bodies with the net_ fields. The
 * global tables own their entries.
 */
#include "environment.h"

#include <cstring>

#include "kv_math.h"
#include "world.h"

// The index is the slot number in kv_world, so an undefined slot stays null and the tables can
// have gaps.
GeomObj *envObj[MAX_ENV_OBJECTS];
GeomObj *envObjGhosts[MAX_ENV_OBJECTS];
GeomJoint *envJoint[MAX_ENV_JOINTS];
GeomObj *envJointObj[MAX_ENV_JOINTS];
GeomJoint *envJointGhosts[MAX_ENV_JOINTS];

namespace
{

// Collide masks of objects (categories in world.h).
const uint64_t MASK_ENV_MOVABLE = 0x3f7f;
// Neither mask has bit 7. The ghost mask also drops bits 0 to 5: 0x3f7f without 0x3f is 0x3f40.
const uint64_t MASK_ENV_GHOST = 0x3f40;

// The marker's body is detached at every reset; its mass is never used.
const double MARKER_MASS = 1.0;

// The total mass is given and ODE derives the inertia from the shape. The cases must match those
// in the GeomObj constructor, or a body would turn with the inertia of a different shape than its
// geom; both take an unlisted shape as a box.
void make_mass(dMass *m, int shape, const double *sides, double total)
{
    switch (shape) {
    case SHAPE_SPHERE:
        dMassSetSphereTotal(m, total, sides[0]);
        break;
    case SHAPE_CCYLINDER:
        // Direction 3 is the z axis, along which ODE lays its capsule geoms. sides[0] is the
        // radius, sides[1] the length without the caps.
        dMassSetCapsuleTotal(m, total, 3, sides[0], sides[1]);
        break;
    default:
        dMassSetBoxTotal(m, total, sides[0], sides[1], sides[2]);
        break;
    }
}

void set_euler_rotation(dGeomID geom, const double *rot)
{
    // The angles are in radians. If the geom is attached to a body, dGeomSetRotation turns that
    // body too.
    dMatrix3 R;
    dRFromEulerAngles(R, rot[0], rot[1], rot[2]);
    dGeomSetRotation(geom, R);
}

bool is_static(int flag)
{
    return (flag & ENV_FLAG_STATIC) != 0;
}

// A quaternion of zero length from the server would stop the engine with
// an assertion: such an orientation is not applied.
void set_quaternion(dBodyID body, const double *q)
{
    if (q[0] != 0 || q[1] != 0 || q[2] != 0 || q[3] != 0)
        dBodySetQuaternion(body, q);
}

// Ties geom to body, with its mass and enabled or not, or to no body; the
// geom takes part in collisions again.
// A mass the engine's own check refuses (a box with a zero side, a
// sphere of radius 0) would end the program in dBodySetMass: the object
// then stands as a static geometry.
void attach_body(dGeomID geom, dBodyID body, dMass *mass, bool enabled)
{
    if (body && dMassCheck(mass)) {
        dGeomSetBody(geom, body);
        dBodySetMass(body, mass);
        if (enabled)
            dBodyEnable(body);
        else
            dBodyDisable(body);
    } else {
        // Only the link is cut. The body still belongs to its GeomObj, so a non-null body there
        // does not prove that the geom is attached to it.
        dGeomSetBody(geom, nullptr);
    }
    dGeomEnable(geom);
}

// An entity of the environment (no player, no limb) with its surface.
ent *env_entity(int kind, int index, double friction, double bounce, double hardness)
{
    ent *e = new_entity();
    e->player = -1;
    e->kind = kind;
    e->index = index;
    e->limb = -1;
    e->friction = friction;
    e->bounce = bounce;
    e->hardness = hardness;
    return e;
}

} // namespace

// Sets no position and leaves the body disabled; resetPosition does the placing and enabling.
GeomObj::GeomObj(const GeomObj_data_t &d) : data(d), geom(nullptr), body(nullptr)
{
    if (!is_static(data.flag))
        body = dBodyCreate(data.world);
    switch (data.shape) {
    case SHAPE_SPHERE:
        geom = dCreateSphere(data.space, data.sides[0]);
        break;
    case SHAPE_CCYLINDER:
        geom = dCreateCapsule(data.space, data.sides[0], data.sides[1]);
        break;
    default:
        geom = dCreateBox(data.space, data.sides[0], data.sides[1], data.sides[2]);
        break;
    }
    make_mass(&mass, data.shape, data.sides, data.mass);
    set_euler_rotation(geom, data.rot);
    if (body) {
        dBodySetLinearVel(body, 0, 0, 0);
        dBodySetAngularVel(body, 0, 0, 0);
    }
    dGeomSetCategoryBits(geom, data.category);
    dGeomSetCollideBits(geom, data.collide);
    dGeomSetData(geom, data.data);
    if (body)
        dBodySetData(body, data.data);
    attach_body(geom, body, &mass, false);
}

GeomObj::~GeomObj()
{
    // Destroying a body does not destroy its geoms, and the geom may have been detached by now, so
    // each is released on its own.
    dGeomDestroy(geom);
    if (body)
        dBodyDestroy(body);
}

void GeomObj::setMass(double m)
{
    // Only the stored values change here; attach_body hands them to the body. A mass of 0 fails
    // dMassCheck, so the next reset would detach the geom.
    data.mass = m;
    make_mass(&mass, data.shape, data.sides, m);
}

void GeomObj::resetPosition()
{
    // While the geom is attached, ODE moves its body along with it, so this call places both.
    dGeomSetPosition(geom, data.pos[0], data.pos[1], data.pos[2]);
    set_euler_rotation(geom, data.rot);
    if (body) {
        // Speed left from earlier simulation would otherwise carry the body away from its start as
        // soon as it is enabled.
        dBodySetLinearVel(body, 0, 0, 0);
        dBodySetAngularVel(body, 0, 0, 0);
    }
    attach_body(geom, body, &mass, true);
}

void GeomObj::resetJointPosition()
{
    // The position is set before the detaching: a geom that loses its body keeps the pose it had
    // with it, so the marker stays at the anchor.
    dGeomSetPosition(geom, data.pos[0], data.pos[1], data.pos[2]);
    dGeomSetBody(geom, nullptr);
    dGeomDisable(geom);
}

void GeomObj::resetForce()
{
    // The stored force is cleared as well, so setForce applies zero until data.force is written
    // again.
    data.force[0] = data.force[1] = data.force[2] = 0.0f;
    if (body)
        dBodySetForce(body, 0, 0, 0);
}

void GeomObj::setForce()
{
    // ODE clears a body's force after each world step, so this has to be called again for every
    // step in which the force should act.
    if (body)
        dBodySetForce(body, data.force[0], data.force[1], data.force[2]);
}

void GeomObj::setThrust(int frame)
{
    // With thrust_frames 10 the push comes at frames 0, 10, 20 and so on. The test for more than 0
    // also keeps the modulo from dividing by zero. dBodySetForce replaces the force rather than
    // adding to it, so the thrust overrides an earlier setForce in the same step.
    if (body && data.thrust_frames > 0 && frame % data.thrust_frames == 0)
        dBodySetForce(body, data.thrust[0], data.thrust[1], data.thrust[2]);
}

GeomJoint::GeomJoint(const GeomJoint_data_t &d, GeomObj *obj1, GeomObj *obj2) : data(d)
{
    hinge = dJointCreateHinge(data.world, 0);
    // ODE takes a null body as the fixed world. If both objects are static, both bodies are null
    // and the hinge has no effect.
    dJointAttach(hinge, obj1 ? obj1->body : nullptr, obj2 ? obj2->body : nullptr);
    dJointSetHingeAnchor(hinge, data.anchor[0], data.anchor[1], data.anchor[2]);
    dJointSetHingeAxis(hinge, data.axis[0], data.axis[1], data.axis[2]);
    dJointSetHingeParam(hinge, dParamLoStop, data.lo_stop);
    dJointSetHingeParam(hinge, dParamHiStop, data.hi_stop);
    // FMax and Vel form the hinge's motor: it drives towards velocity with at most strength as
    // torque. With velocity 0 and strength above 0 it acts as friction.
    dJointSetHingeParam(hinge, dParamFMax, data.strength);
    dJointSetHingeParam(hinge, dParamVel, data.velocity);
    dJointSetHingeParam(hinge, dParamFudgeFactor, 0.05);
    dJointSetHingeParam(hinge, dParamStopERP, 0.1);
    dJointSetHingeParam(hinge, dParamCFM, 0.9);
    dJointSetHingeParam(hinge, dParamStopCFM, 0.9);
}

GeomJoint::~GeomJoint()
{
    dJointDestroy(hinge);
}

void GeomJoint::resetPosition()
{
    // ODE stores the anchor relative to the bodies as they lie at this moment, so both objects
    // must be back in place first.
    dJointSetHingeAnchor(hinge, data.anchor[0], data.anchor[1], data.anchor[2]);
}

// A zeroed record of an object or a joint in the match's space and world.
template <class D> static D match_record()
{
    D d;
    // The joint markers rely on the zeros: flag 0 gives them a body, and rot stays without a turn.
    memset(&d, 0, sizeof(d));
    d.space = get_space();
    d.world = get_world();
    return d;
}

void create_environment()
{
    // The slots are filled anew below; without this, the old objects would leak and remain in the
    // spaces.
    delete_environment();

    // One record serves every object: a shape outside 0..2 keeps the one
    // before it.
    GeomObj_data_t d;
    memset(&d, 0, sizeof(d));
    for (int i = 0; i < MAX_ENV_OBJECTS; i++) {
        const envObj_data_t *def = &kv_world.env_objects[i];
        if (!def->defined)
            continue;
        ent *e = env_entity(ENT_ENVOBJ, i, def->friction, def->bounce, def->hardness);

        d.space = get_space();
        d.world = get_world();
        memcpy(d.pos, def->pos, sizeof(d.pos));
        if (def->shape <= SHAPE_CCYLINDER)
            d.shape = def->shape;
        memcpy(d.sides, def->sides, sizeof(d.sides));
        const bool fixed = is_static(def->flag);
        d.category = fixed ? CAT_ENV_FIXED : CAT_ENV_MOVABLE;
        // ODE lets a pair collide if either geom's mask holds the other's category. A fixed object
        // with mask 0 is therefore still hit by geoms that look for CAT_ENV_FIXED.
        d.collide = fixed ? 0 : MASK_ENV_MOVABLE;
        d.data = e;
        d.mass = def->mass;
        memcpy(d.color, def->color, sizeof(d.color));
        d.visible = def->visible;
        d.material = def->material;
        memcpy(d.rot, def->rot, sizeof(d.rot));
        d.flag = def->flag;
        memcpy(d.force, def->force, sizeof(d.force));
        d.thrust_frames = def->thrust_frames;
        memcpy(d.thrust, def->thrust, sizeof(d.thrust));
        d.friction = def->friction;
        d.bounce = def->bounce;
        d.hardness = def->hardness;
        envObj[i] = new GeomObj(d);

        // The ghost goes into the same world and shares the entity; what differs is the space and,
        // for a movable object, the category and mask.
        d.space = get_ghost_space();
        if (!fixed) {
            d.category = CAT_ENV_GHOST;
            d.collide = MASK_ENV_GHOST;
        }
        envObjGhosts[i] = new GeomObj(d);
    }

    for (int j = 0; j < MAX_ENV_JOINTS; j++) {
        const envJoint_data_t *def = &kv_world.env_joints[j];
        if (!def->defined)
            continue;
        // The object indices come from a world file: a joint naming a slot
        // past the table or an empty one is not built.
        if (def->object1 < 0 || def->object1 >= MAX_ENV_OBJECTS || def->object2 < 0 ||
            def->object2 >= MAX_ENV_OBJECTS || !envObj[def->object1] || !envObj[def->object2])
            continue;
        ent *e = env_entity(ENT_ENVJOINT, j, 0.0, 0.0, 1.0);

        GeomObj_data_t m = match_record<GeomObj_data_t>();
        for (int k = 0; k < 3; k++) {
            m.pos[k] = def->pos[k];
            m.sides[k] = 0.1;
        }
        m.shape = SHAPE_SPHERE;
        m.category = 0;
        m.collide = 0;
        m.data = e;
        m.mass = MARKER_MASS;
        m.visible = def->visible;
        envJointObj[j] = new GeomObj(m);

        GeomJoint_data_t jd = match_record<GeomJoint_data_t>();
        for (int k = 0; k < 3; k++) {
            jd.anchor[k] = def->pos[k];
            jd.axis[k] = def->axis[k];
        }
        jd.data = e;
        // The upper stop comes first in range: {1.5, -0.5} gives hi_stop 1.5 and lo_stop -0.5.
        jd.hi_stop = def->range[0];
        jd.lo_stop = def->range[1];
        jd.strength = def->strength;
        jd.velocity = def->velocity;
        jd.visible = def->visible;
        envJoint[j] = new GeomJoint(jd, envObj[def->object1], envObj[def->object2]);
        jd.space = get_ghost_space();
        envJointGhosts[j] =
            new GeomJoint(jd, envObjGhosts[def->object1], envObjGhosts[def->object2]);
    }
}

void delete_environment()
{
    // Objects can go before the joints because dBodyDestroy only detaches a joint, which leaves
    // the hinge valid for its GeomJoint to destroy. Deleting null does nothing, so empty slots and
    // repeated calls are fine.
    for (int i = 0; i < MAX_ENV_OBJECTS; i++) {
        delete envObj[i];
        envObj[i] = nullptr;
        delete envObjGhosts[i];
        envObjGhosts[i] = nullptr;
    }
    for (int j = 0; j < MAX_ENV_JOINTS; j++) {
        delete envJointObj[j];
        envJointObj[j] = nullptr;
        delete envJoint[j];
        envJoint[j] = nullptr;
        delete envJointGhosts[j];
        envJointGhosts[j] = nullptr;
    }
}

void reset_environment()
{
    for (int i = 0; i < MAX_ENV_OBJECTS; i++) {
        if (!envObj[i])
            continue;
        envObj[i]->resetPosition();
        envObj[i]->resetForce();
        trigger_t *t = &kv_world.env_objects[i].trigger;
        t->sound_played = 0;
        t->spare = 0;
        t->color_active = 0;
        if (envObjGhosts[i]) {
            envObjGhosts[i]->resetPosition();
            envObjGhosts[i]->resetForce();
        }
    }
    // This loop must follow the one over the objects, since the anchors are taken from the bodies'
    // current poses. A slot with a hinge also has its marker and ghost hinge, as
    // create_environment fills the three together, so one null test is enough.
    for (int j = 0; j < MAX_ENV_JOINTS; j++) {
        if (!envJoint[j])
            continue;
        envJointObj[j]->resetJointPosition();
        envJoint[j]->resetPosition();
        envJointGhosts[j]->resetPosition();
    }
    kv_world.env_state_ready = 0;
}

namespace
{

void set_bodies_enabled(GeomObj *const *table, bool enabled)
{
    for (int i = 0; i < MAX_ENV_OBJECTS; i++) {
        if (!table[i] || !table[i]->body)
            continue;
        if (enabled)
            dBodyEnable(table[i]->body);
        else
            dBodyDisable(table[i]->body);
    }
}

} // namespace

void enable_environment()
{
    set_bodies_enabled(envObj, true);
}
void disable_environment()
{
    set_bodies_enabled(envObj, false);
}
void enable_environment_ghosts()
{
    set_bodies_enabled(envObjGhosts, true);
}
void disable_environment_ghosts()
{
    set_bodies_enabled(envObjGhosts, false);
}

void envObj_cpy()
{
    for (int i = 0; i < MAX_ENV_OBJECTS; i++) {
        if (!envObj[i] || !envObj[i]->body || !envObjGhosts[i] || !envObjGhosts[i]->body)
            continue;
        copy_body_state(envObj[i]->body, envObjGhosts[i]->body);
    }
}

void refresh_envobj_from_world()
{
    for (int i = 0; i < MAX_ENV_OBJECTS; i++) {
        const envObj_data_t *def = &kv_world.env_objects[i];
        if (!def->defined || is_static(def->flag) || !envObj[i] || !envObj[i]->body)
            continue;
        dBodyID body = envObj[i]->body;
        // Only the real bodies are written; the ghosts take over this state at the next
        // envObj_cpy.
        dBodySetPosition(body, def->net_pos[0], def->net_pos[1], def->net_pos[2]);
        set_quaternion(body, def->net_qat);
        dBodySetAngularVel(body, def->net_angvel[0], def->net_angvel[1], def->net_angvel[2]);
        dBodySetLinearVel(body, def->net_linvel[0], def->net_linvel[1], def->net_linvel[2]);
    }
    kv_world.env_state_ready = 0;
}

GeomObj *getEnvObj(unsigned char i)
{
    // An index of -1 arrives here as 255, which is past the table of 128 and gives null.
    if (i >= MAX_ENV_OBJECTS)
        return nullptr;
    return envObj[i];
}

GeomObj *getEnvObjGhost(int i)
{
    if (i < 0 || i >= MAX_ENV_OBJECTS)
        return nullptr;
    return envObjGhosts[i];
}
