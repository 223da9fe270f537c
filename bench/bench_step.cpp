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
// for them to close in, grapple and fall.
const int BOUT_FRAMES = 400;
const int TURN_FRAMES = 10;

game_rules_t bench_rules;

void start_bout()
{
    new_game(0, 0, &bench_rules, 0);
    ws->ghost_mode = 0;
    ws->game_paused = 0;
}

void set_turn(int turn)
{
    for (int p = 0; p < 2; p++)
        mussle_run_opener(p, kvbench::moves[turn % 4][p]);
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

double game_time = 0, bare_time = 0;

// Each frame of a running match twice from the same world: first the bare
// engine step, then (the bodies put back) the match frame, which carries
// the world on. The benchmark's time is the match frame's.
void BM_step_game(benchmark::State &state)
{
    ensure_world();
    using clock = std::chrono::steady_clock;
    kvbench::Snapshot snapshot;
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
        kvbench::bare_engine_step();
        clock::time_point t1 = clock::now();
        snapshot.restore();
        clock::time_point t2 = clock::now();
        step_game(0);
        clock::time_point t3 = clock::now();
        bare += kvbench::seconds(t0, t1);
        game += kvbench::seconds(t2, t3);
        state.SetIterationTime(kvbench::seconds(t2, t3));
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
