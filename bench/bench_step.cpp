// The cost of one match frame against the cost of the bare physics step of
// the same world: the game's own work per frame is the difference.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include <ode/ode.h>

#include "beatdown.h"
#include "blood.h"
#include "collide.h"
#include "kv_game.h"
#include "rules.h"
#include "struct.h"
#include "world.h"

namespace
{

// Frames of one bout before the fighters are placed again: long enough
// for them to close in, grapple and fall.
const int BOUT_FRAMES = 400;
const int TURN_FRAMES = 10;

game_rules_t bench_rules;

// Joint states of both fighters, changing every turn so that they keep
// moving and touching.
const char *const moves[4][2] = {
    {"ffffffffffffffffffff++", "ffffffffffffffffffff++"},
    {"bbbbbbbbbbffffffffff++", "ffffffffffbbbbbbbbbb++"},
    {"fbfbfbfbfbfbfbfbfbfb--", "bfbfbfbfbfbfbfbfbfbf++"},
    {"hhhhhffffffffffhhhhh++", "hhhhhbbbbbbbbbbhhhhh--"},
};

void start_bout()
{
    new_game(0, 0, &bench_rules, 0);
    ws->ghost_mode = 0;
    ws->game_paused = 0;
}

void set_turn(int turn)
{
    for (int p = 0; p < 2; p++)
        mussle_run_opener(p, moves[turn % 4][p]);
}

void ensure_world()
{
    static bool built = false;
    if (built)
        return;
    built = true;
    set_num_history(BOUT_FRAMES + 16);
    init_world();
    // The built-in world is up: a new game keeps these rules as they are.
    strcpy(cur_mod, "classic");
    init_game_rules(0, &bench_rules);
    bench_rules.numplayers = 2;
    // The bout never ends by itself: no match end, no win point.
    bench_rules.matchframes = 1 << 30;
    bench_rules.winpoint = 0;
}

// The contact joints of the physics engine and nothing else: the same
// surface values as a match, no damage, grips, triggers or blood.
void bare_callback(void *, dGeomID o1, dGeomID o2)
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

// The state of every body, so that the bare step and the match frame can
// both start from the same world.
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
        for (int i = 0; i < 512; i++)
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

void bare_engine_step()
{
    dSpaceCollide(get_space(), nullptr, bare_callback);
    dWorldStep(get_world(), stepsize);
    dJointGroupEmpty(get_contactgroup());
}

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

double game_time = 0, bare_time = 0;

// Each frame of a running match twice from the same world: first the bare
// engine step, then (the bodies put back) the match frame, which carries
// the world on. The benchmark's time is the match frame's.
void BM_step_game(benchmark::State &state)
{
    ensure_world();
    using clock = std::chrono::steady_clock;
    Snapshot snapshot;
    int frame = 0;
    double game = 0, bare = 0, injury = 0;
    for (auto _ : state) {
        if (frame % BOUT_FRAMES == 0) {
            injury += get_player(0)->injury + get_player(1)->injury;
            start_bout();
        }
        if (frame % TURN_FRAMES == 0)
            set_turn(frame / TURN_FRAMES);
        snapshot.save();
        clock::time_point t0 = clock::now();
        bare_engine_step();
        clock::time_point t1 = clock::now();
        snapshot.restore();
        clock::time_point t2 = clock::now();
        step_game(0);
        clock::time_point t3 = clock::now();
        bare += seconds(t0, t1);
        game += seconds(t2, t3);
        state.SetIterationTime(seconds(t2, t3));
        frame++;
    }
    injury += get_player(0)->injury + get_player(1)->injury;
    game_time = game / frame;
    bare_time = bare / frame;
    state.counters["bare_engine_step_us"] = bare_time * 1e6;
    state.counters["ratio"] = game / bare;
    // Damage taken shows that the fighters did touch.
    state.counters["injury_per_frame"] = injury / frame;
}

BENCHMARK(BM_step_game)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(20000);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    if (game_time > 0 && bare_time > 0)
        printf("step_game %.2f us, bare engine step %.2f us, ratio %.3f\n", game_time * 1e6,
               bare_time * 1e6, game_time / bare_time);
    benchmark::Shutdown();
    return 0;
}
