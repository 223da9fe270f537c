// What the benchmarks that set a match frame beside the bare physics step
// share: the fighters' moves, the bare engine step and a snapshot of the
// bodies so that both can start from the same world.
#pragma once

#include <chrono>
#include <cstring>
#include <vector>

#include <ode/ode.h>

#include "beatdown.h"
#include "blood.h"
#include "collide.h"
#include "struct.h"
#include "world.h"

namespace kvbench
{

// Joint states of both fighters, changing every turn so that they keep
// moving and touching.
const char *const moves[4][2] = {
    {"ffffffffffffffffffff++", "ffffffffffffffffffff++"},
    {"bbbbbbbbbbffffffffff++", "ffffffffffbbbbbbbbbb++"},
    {"fbfbfbfbfbfbfbfbfbfb--", "bfbfbfbfbfbfbfbfbfbf++"},
    {"hhhhhffffffffffhhhhh++", "hhhhhbbbbbbbbbbhhhhh--"},
};

inline double seconds(std::chrono::steady_clock::time_point a,
                      std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// The contact joints of the physics engine and nothing else: the same
// surface values as a match, no damage, grips, triggers or blood.
inline void bare_callback(void *, dGeomID o1, dGeomID o2)
{
    dBodyID b1 = dGeomGetBody(o1);
    dBodyID b2 = dGeomGetBody(o2);
    if (b1 && b2 && dAreConnectedExcluding(b1, b2, dJointTypeContact))
        return;
    const ent *e1 = (const ent *)dGeomGetData(o1);
    const ent *e2 = (const ent *)dGeomGetData(o2);
    bool figures = b1 && b2 && (!e1 || e1->kind != ENT_ENVOBJ) && (!e2 || e2->kind != ENT_ENVOBJ);
    dContact contact[8];
    for (dContact &c : contact) {
        c.surface.mode = dContactBounce | dContactSoftCFM;
        c.surface.mu = figures ? player_mu : get_kv_world()->ground_friction;
        c.surface.bounce = figures ? player_bounce : ground_bounce;
        c.surface.bounce_vel = figures ? player_bounce_vel : ground_bounce_vel;
        c.surface.soft_cfm = surface_soft_cfm;
    }
    int found = dCollide(o1, o2, 8, &contact[0].geom, sizeof(dContact));
    for (int i = 0; i < found; i++) {
        dJointID j = dJointCreateContact(get_world(), get_contactgroup(), &contact[i]);
        dJointAttach(j, b1, b2);
    }
}

inline void bare_engine_step()
{
    dSpaceCollide(get_space(), nullptr, bare_callback);
    dWorldStep(get_world(), stepsize);
    dJointGroupEmpty(get_contactgroup());
}

// The state of every fighter body and blood drop.
struct Snapshot {
    struct Body {
        dBodyID id;
        dReal pos[3], quat[4], lin[3], ang[3], force[3], torque[3];
    };
    std::vector<Body> bodies;

    void add(dBodyID b)
    {
        if (!b)
            return;
        Body s;
        s.id = b;
        memcpy(s.pos, dBodyGetPosition(b), sizeof s.pos);
        memcpy(s.quat, dBodyGetQuaternion(b), sizeof s.quat);
        memcpy(s.lin, dBodyGetLinearVel(b), sizeof s.lin);
        memcpy(s.ang, dBodyGetAngularVel(b), sizeof s.ang);
        memcpy(s.force, dBodyGetForce(b), sizeof s.force);
        memcpy(s.torque, dBodyGetTorque(b), sizeof s.torque);
        bodies.push_back(s);
    }
    void save()
    {
        bodies.clear();
        for (int row = 0; row < get_num_built_players(); row++) {
            for (int b = 0; b < NUM_BODIES; b++)
                add(get_player(row)->body_ids[b]);
        }
        for (int i = 0; i < MAX_BLOOD; i++)
            add(get_blood(i)->body);
    }
    void restore() const
    {
        for (const Body &s : bodies) {
            dBodySetPosition(s.id, s.pos[0], s.pos[1], s.pos[2]);
            dBodySetQuaternion(s.id, s.quat);
            dBodySetLinearVel(s.id, s.lin[0], s.lin[1], s.lin[2]);
            dBodySetAngularVel(s.id, s.ang[0], s.ang[1], s.ang[2]);
            dBodySetForce(s.id, s.force[0], s.force[1], s.force[2]);
            dBodySetTorque(s.id, s.torque[0], s.torque[1], s.torque[2]);
        }
    }
};

} // namespace kvbench
