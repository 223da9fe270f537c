// What the benchmarks that set a match frame beside the bare physics step
// share: rules and moves that make the fighters grapple and hit each
// other, the turn cycle that keeps the match running, the bare engine step,
// a snapshot of the bodies so that both can start from the same world, and
// the counts that show the fighters touched.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

#include <ode/ode.h>

#include "bench_report.h"
#include "beatdown.h"
#include "blood.h"
#include "collide.h"
#include "rules.h"
#include "struct.h"
#include "world.h"

namespace kvbench
{

// Joint states of both fighters, one row a turn, found by trying: with
// these the two hold each other and keep hitting through a bout of 400
// frames, from engage distances of 40 to 70 alike. Punch with both hands
// gripping; pull the arms in and swing a leg; push the arms out and kick
// back, the first letting go; fold against the other's stretch.
const char *const moves[4][2] = {
    {"hhhhbhhbhhhhhhhhhhhh++", "hhhhbhhbhhhhhhhhhhhh++"},
    {"hhhhfhffhfhhffhhhhhh++", "hhhhfhffhfhhhhffhhhh++"},
    {"hhhhbhbbhbhhbbffhhhh--", "hhhhbhbbhbhhffbbhhhh++"},
    {"ffffffffffffffffffff++", "bbbbbbbbbbbbbbbbbbbb--"},
};

// Half the default engage distance: the stomachs start 0.5 apart, close
// enough that the first punch lands and the grips take hold.
const int ENGAGE_DISTANCE = 50;

// Local rules of the built-in world for two fighters that start close;
// no disqualification, no win point: a bout ends only when its frames run
// out.
inline void bout_rules(game_rules_t *rules, int match_frames)
{
    // The default rules leave some fields (rpg, grabmode) as they find them.
    memset(rules, 0, sizeof *rules);
    init_game_rules(0, rules);
    rules->numplayers = 2;
    rules->matchframes = match_frames;
    rules->winpoint = 0;
    rules->flags &= ~RULE_FLAG_DQ;
    rules->dojosize = 0;
    rules->engagedistance = ENGAGE_DISTANCE;
}

// Brings the match to its next physics frame as the game's per-frame step
// does: the freeze checks of a displayed frame and, while the world is
// frozen (the ghost preview is shown, the fighters switched off), both
// fighters' moves of the next turn and the commit, which switches the
// fighters on again. *turn counts the turns committed.
inline void to_next_frame(int *turn)
{
    for (int commits = 0;; commits++) {
        check_unfreeze();
        check_freeze();
        if (get_worldstate()->ghost_mode == 0 || get_worldstate()->game_over)
            return;
        // A commit that leaves the world frozen would loop here for ever.
        if (commits > 0) {
            fprintf(stderr, "a committed turn did not start\n");
            exit(1);
        }
        for (int p = 0; p < 2; p++)
            mussle_run_opener(p, moves[*turn % 4][p]);
        hit_button_step(0);
        (*turn)++;
    }
}

inline double seconds(std::chrono::steady_clock::time_point a,
                      std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// The calling thread's processor time in seconds: what a comparison of two
// pieces of work needs on a machine that other jobs share, where the wall
// clock also counts the time the thread waited for a processor.
inline double cpu_seconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// The median of a list of per-round figures.
inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Contact joints between two different fighters made by the bare step
// since the caller last cleared it.
inline long fighter_contacts = 0;

// The contact joints of the physics engine and nothing else: the surface
// values and joint counts of a match (one joint for a blood drop), no
// damage, grips, triggers or blood stains.
inline void bare_callback(void *, dGeomID o1, dGeomID o2)
{
    dBodyID b1 = dGeomGetBody(o1);
    dBodyID b2 = dGeomGetBody(o2);
    if (b1 && b2 && dAreConnectedExcluding(b1, b2, dJointTypeContact))
        return;
    const ent *e1 = (const ent *)dGeomGetData(o1);
    const ent *e2 = (const ent *)dGeomGetData(o2);
    if (!e1 || !e2)
        return;
    const world_t *w = get_kv_world();
    const bool env = e1->kind == ENT_ENVOBJ || e2->kind == ENT_ENVOBJ;
    const bool blood = e1->kind == ENT_BLOOD || e2->kind == ENT_BLOOD;
    double mu = w->ground_friction, bounce = ground_bounce, bounce_vel = ground_bounce_vel;
    if (b1 && b2 && !env) {
        mu = player_mu;
        bounce = player_bounce;
        bounce_vel = player_bounce_vel;
    } else if (blood) {
        bounce = blood_bounce;
        bounce_vel = blood_bounce_vel;
    } else if (env && w->custom_surface) {
        mu = (e1->friction + e2->friction) / 2;
        bounce = e1->bounce * e2->bounce;
    }
    int n = get_gamerules()->maxcontacts;
    n = n < 8 ? 8 : n > MAX_CONTACTS ? MAX_CONTACTS : n;
    static dContact contact[MAX_CONTACTS];
    for (int i = 0; i < n; i++) {
        contact[i].surface.mode = dContactBounce | dContactSoftCFM;
        contact[i].surface.mu = mu;
        contact[i].surface.bounce = bounce;
        contact[i].surface.bounce_vel = bounce_vel;
        contact[i].surface.soft_cfm = env ? surface_env_cfm : surface_soft_cfm;
    }
    int found = dCollide(o1, o2, n, &contact[0].geom, sizeof(dContact));
    if (blood && found > 1)
        found = 1;
    for (int i = 0; i < found; i++) {
        dJointID j = dJointCreateContact(get_world(), get_contactgroup(), &contact[i]);
        dJointAttach(j, b1, b2);
    }
    if (e1->kind <= ENT_JOINT && e2->kind <= ENT_JOINT && e1->player >= 0 && e2->player >= 0 &&
        e1->player != e2->player)
        fighter_contacts += found;
}

inline void bare_engine_step()
{
    dSpaceCollide(get_space(), nullptr, bare_callback);
    dWorldStep(get_world(), stepsize);
    dJointGroupEmpty(get_contactgroup());
}

// The state of every fighter body and blood drop, whether it and its
// geoms are switched on included: a step from the snapshot must neither
// wake a drop the game has switched off nor leave one off that it woke.
struct Snapshot {
    struct Body {
        dBodyID id;
        dReal pos[3], quat[4], lin[3], ang[3], force[3], torque[3];
        bool enabled;
    };
    std::vector<Body> bodies;
    std::vector<std::pair<dGeomID, bool>> geoms;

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
        s.enabled = dBodyIsEnabled(b) != 0;
        for (dGeomID g = dBodyGetFirstGeom(b); g; g = dBodyGetNextGeom(g))
            geoms.emplace_back(g, dGeomIsEnabled(g) != 0);
        bodies.push_back(s);
    }
    void save()
    {
        bodies.clear();
        geoms.clear();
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
            if (s.enabled)
                dBodyEnable(s.id);
            else
                dBodyDisable(s.id);
        }
        for (const auto &g : geoms) {
            if (g.second)
                dGeomEnable(g.first);
            else
                dGeomDisable(g.first);
        }
    }
};

// The bare engine step taken inside the game's own frame, at the start of
// its collision (collide_frame_hook): the bodies then carry the frame's
// thrusts, motors and damping and the grips it released, so the engine
// solves the problem the game's own step solves. The bodies are put back
// before the game goes on; what the hook itself costs (the snapshot and
// its restore) is counted apart so the caller can take it out of the
// game's time.
struct InFrameAnchor {
    static inline Snapshot snapshot;
    static inline double bare = 0, spent = 0;
    static inline long steps = 0;

    static void hook(dSpaceID space)
    {
        if (space != get_space())
            return;
        // Neither the frame's count nor the baseline's takes the snapshot.
        Counted hook_part(OTHER);
        const double t0 = cpu_seconds();
        snapshot.save();
        const long contacts = fighter_contacts;
        const double t1 = cpu_seconds();
        {
            Counted part(BASELINE);
            bare_engine_step();
        }
        const double t2 = cpu_seconds();
        snapshot.restore();
        fighter_contacts = contacts;
        bare += t2 - t1;
        spent += cpu_seconds() - t0;
        steps++;
    }
    static void on() { collide_frame_hook = hook; }
    static void off() { collide_frame_hook = nullptr; }
};

// Hands of the fighters that hold a body part of the other fighter.
inline int opponent_grips()
{
    int n = 0;
    for (int p = 0; p < 2; p++) {
        for (int hand : {BODY_R_HAND, BODY_L_HAND}) {
            dJointID lock = get_player(p)->locks[hand];
            if (!lock)
                continue;
            dBodyID held = dJointGetBody(lock, 1);
            for (int b = 0; b < NUM_BODIES; b++)
                n += held && get_player(1 - p)->body_ids[b] == held;
        }
    }
    return n;
}

// The damage the two fighters dealt each other so far. A hit adds the
// same amount to one's injury and the other's score; a fall, a self hit or
// a broken joint adds to injury what it takes from the own score. So
// injury plus score, summed over both, is twice the damage of the hits.
inline double hit_damage()
{
    double sum = 0;
    for (int p = 0; p < 2; p++)
        sum += get_player(p)->injury + get_player(p)->score;
    return sum / 2;
}

} // namespace kvbench
