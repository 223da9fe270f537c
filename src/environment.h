// Environment objects of a world: up to 128 rigid objects and 16 hinges
// between them, built twice from the world in use, once in the match's
// space and once as ghost copies in the ghost preview's space.
#pragma once

#include <cstdint>

#include <ode/ode.h>

#include "struct.h"
#include "noncopyable.h"

// What one object is built from.
struct GeomObj_data_t {
    dSpaceID space;
    dWorldID world;
    double pos[3];
    uint8_t shape; // SHAPE_*
    double sides[3];
    uint64_t category;
    uint64_t collide;
    void *data; // the object's entity
    double mass;
    float color[4];
    int visible;
    int material;
    double rot[3];
    int flag; // ENV_FLAG_STATIC: no body
    float force[3];
    int thrust_frames;
    float thrust[3];
    double friction, bounce, hardness;
};

// One environment object: its geom and, unless static, its body.
class GeomObj : private NonCopyable
{
  public:
    explicit GeomObj(const GeomObj_data_t &d);
    ~GeomObj();

    // The body takes the new mass at the next resetPosition.
    void setMass(double mass);
    void resetPosition();
    // Joint markers: placed, detached and disabled.
    void resetJointPosition();
    void resetForce();
    void setForce();
    void setThrust(int frame);

    GeomObj_data_t data;
    dGeomID geom;
    dBodyID body; // null for a static object
    dMass mass;
};

struct GeomJoint_data_t {
    dSpaceID space;
    dWorldID world;
    double anchor[3];
    void *data; // the joint's entity
    float axis[3];
    float hi_stop;
    float lo_stop;
    float strength;
    float velocity;
    int visible;
};

// One hinge between two objects; a static object's side hinges to the
// world.
class GeomJoint : private NonCopyable
{
  public:
    GeomJoint(const GeomJoint_data_t &d, GeomObj *obj1, GeomObj *obj2);
    ~GeomJoint();

    void resetPosition();

    GeomJoint_data_t data;
    dJointID hinge;
};

extern GeomObj *envObj[MAX_ENV_OBJECTS];
extern GeomObj *envObjGhosts[MAX_ENV_OBJECTS];
extern GeomJoint *envJoint[MAX_ENV_JOINTS];
extern GeomObj *envJointObj[MAX_ENV_JOINTS]; // a marker at each joint's anchor
extern GeomJoint *envJointGhosts[MAX_ENV_JOINTS];

// Deletes the current objects and builds new ones, disabled, from kv_world.
void create_environment();
void delete_environment();
// Puts every object back to its definition for the start of a match.
void reset_environment();
void enable_environment();
void disable_environment();
void enable_environment_ghosts();
void disable_environment_ghosts();
// Copies the state of every movable object to its ghost copy.
void envObj_cpy();
// Applies the game server's object state.
void refresh_envobj_from_world();

// Slot i; null for an empty slot or an index past the table.
GeomObj *getEnvObj(unsigned char i);
GeomObj *getEnvObjGhost(int i);
