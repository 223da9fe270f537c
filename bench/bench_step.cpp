// The cost of one match frame against the cost of the bare physics step of
// the same world: the game's own work per frame is the difference.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "beatdown.h"
#include "kv_game.h"
#include "rules.h"
#include "struct.h"
#include "world.h"

#include "bench_util.h"

namespace
{

// Frames of one bout before the fighters are placed again: long enough
// for them to grapple, hit and fall, 40 turns of the rules' 10 frames.
const int BOUT_FRAMES = 400;

game_rules_t bench_rules;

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
    // The match would end after the bout; the bout is over first.
    kvbench::bout_rules(&bench_rules, BOUT_FRAMES + 10);
}

double game_time = 0, bare_time = 0, contacts_per_frame = 0, injury_per_frame = 0,
       hits_per_frame = 0;

// Each frame of a running match twice from the same world: first the bare
// engine step, then (the bodies put back) the match frame, which carries
// the world on. The benchmark's time is the match frame's. Between frames
// the turns run out, freeze and are committed as in the game; that is no
// part of either time.
void BM_step_game(benchmark::State &state)
{
    ensure_world();
    using clock = std::chrono::steady_clock;
    kvbench::Snapshot snapshot;
    long frame = 0, grips = 0, touching = 0;
    int turn = 0;
    double game = 0, bare = 0, injury = 0, hits = 0;
    kvbench::fighter_contacts = 0;
    for (auto _ : state) {
        if (frame % BOUT_FRAMES == 0) {
            if (frame > 0) {
                injury += get_player(0)->injury + get_player(1)->injury;
                hits += kvbench::hit_damage();
            }
            new_game(0, 0, &bench_rules, 0);
            turn = 0;
        }
        kvbench::to_next_frame(&turn);
        snapshot.save();
        long before = kvbench::fighter_contacts;
        clock::time_point t0 = clock::now();
        kvbench::bare_engine_step();
        clock::time_point t1 = clock::now();
        snapshot.restore();
        touching += kvbench::fighter_contacts > before;
        clock::time_point t2 = clock::now();
        step_game(0);
        clock::time_point t3 = clock::now();
        bare += kvbench::seconds(t0, t1);
        game += kvbench::seconds(t2, t3);
        state.SetIterationTime(kvbench::seconds(t2, t3));
        grips += kvbench::opponent_grips();
        frame++;
    }
    injury += get_player(0)->injury + get_player(1)->injury;
    hits += kvbench::hit_damage();
    game_time = game / frame;
    bare_time = bare / frame;
    contacts_per_frame = (double)kvbench::fighter_contacts / frame;
    injury_per_frame = injury / frame;
    hits_per_frame = hits / frame;
    state.counters["bare_engine_step_us"] = bare_time * 1e6;
    state.counters["ratio"] = game / bare;
    // What shows that the fighters did touch: contact joints between the
    // two, the share of frames with any, hands holding the other fighter,
    // and the damage (all of it, and that of the hits alone).
    state.counters["fighter_contacts_per_frame"] = contacts_per_frame;
    state.counters["touching_frames"] = (double)touching / frame;
    state.counters["opponent_grips_per_frame"] = (double)grips / frame;
    state.counters["injury_per_frame"] = injury_per_frame;
    state.counters["hit_damage_per_frame"] = hits_per_frame;
}

BENCHMARK(BM_step_game)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(4000);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    if (game_time > 0 && bare_time > 0)
        printf("step_game %.2f us, bare engine step %.2f us, ratio %.3f; fighter contacts %.2f "
               "per frame, injury %.1f per frame (hits %.1f)\n",
               game_time * 1e6, bare_time * 1e6, game_time / bare_time, contacts_per_frame,
               injury_per_frame, hits_per_frame);
    benchmark::Shutdown();
    return 0;
}
