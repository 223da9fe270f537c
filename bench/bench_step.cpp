// The cost of one match frame against the cost of the bare physics step of
// the same world: the game's own work per frame is the difference. The
// anchor is the bare step taken inside the frame, after the frame's own
// changes to the bodies and joints (thrusts, a turn's motors, damping,
// released grips), so that the engine solves the same problem in both; the
// bare step on the world as the previous frame left it is reported beside
// it, with the share of the frame the engine's own step takes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "beatdown.h"
#include "collide.h"
#include "kv_game.h"
#include "rules.h"
#include "struct.h"
#include "world.h"

#include "bench_report.h"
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

double game_time = 0, bare_time = 0, before_time = 0, contacts_per_frame = 0, injury_per_frame = 0,
       hits_per_frame = 0;

// Each frame of a running match: first the bare engine step on the world
// as the previous frame left it (the bodies put back after it), then the
// match frame, which takes the anchor's bare step inside it and carries the
// world on. The benchmark's time is the match frame's, less what the
// anchor inside it cost. Between frames the turns run out, freeze and are
// committed as in the game; that is no part of either time.
void BM_step_game(benchmark::State &state)
{
    ensure_world();
    kvbench::Snapshot snapshot;
    long frame = 0, grips = 0, touching = 0;
    int turn = 0;
    double game = 0, before = 0, injury = 0, hits = 0;
    kvbench::fighter_contacts = 0;
    kvbench::InFrameAnchor::bare = 0;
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
        long contacts = kvbench::fighter_contacts;
        const double t0 = kvbench::cpu_seconds();
        kvbench::bare_engine_step();
        const double t1 = kvbench::cpu_seconds();
        snapshot.restore();
        touching += kvbench::fighter_contacts > contacts;
        const double hook_before = kvbench::InFrameAnchor::spent;
        kvbench::InFrameAnchor::on();
        const double t2 = kvbench::cpu_seconds();
        {
            // The anchor inside marks its own bare step as the baseline.
            kvbench::Counted part(kvbench::MEASURED);
            step_game(0);
            if (kvbench::slowed())
                kvbench::burn(t1 - t0);
        }
        const double t3 = kvbench::cpu_seconds();
        kvbench::InFrameAnchor::off();
        const double spent = (t3 - t2) - (kvbench::InFrameAnchor::spent - hook_before);
        before += t1 - t0;
        game += spent;
        state.SetIterationTime(spent);
        grips += kvbench::opponent_grips();
        frame++;
    }
    injury += get_player(0)->injury + get_player(1)->injury;
    hits += kvbench::hit_damage();
    game_time = game / frame;
    bare_time = kvbench::InFrameAnchor::bare / frame;
    before_time = before / frame;
    contacts_per_frame = (double)kvbench::fighter_contacts / frame;
    injury_per_frame = injury / frame;
    hits_per_frame = hits / frame;
    state.counters["bare_engine_step_us"] = bare_time * 1e6;
    state.counters["bare_step_before_changes_us"] = before_time * 1e6;
    state.counters["ratio"] = game_time / bare_time;
    // What shows that the fighters did touch: contact joints between the
    // two, the share of frames with any, hands holding the other fighter,
    // and the damage (all of it, and that of the hits alone).
    state.counters["fighter_contacts_per_frame"] = contacts_per_frame;
    state.counters["touching_frames"] = (double)touching / frame;
    state.counters["opponent_grips_per_frame"] = (double)grips / frame;
    state.counters["injury_per_frame"] = injury_per_frame;
    state.counters["hit_damage_per_frame"] = hits_per_frame;
}

BENCHMARK(BM_step_game)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(kvbench::frames_or(4000));

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    if (game_time > 0 && bare_time > 0) {
        printf("step_game %.2f us, bare engine step %.2f us inside the frame (%.2f us on the world "
               "before the frame's changes); fighter contacts %.2f per frame, injury %.1f per "
               "frame (hits %.1f)\n",
               game_time * 1e6, bare_time * 1e6, before_time * 1e6, contacts_per_frame,
               injury_per_frame, hits_per_frame);
        kvbench::report_ratio("step_game",
                              "the bare engine step inside the same frames, after "
                              "the frame's own changes; processor time, totals over the frames",
                              game_time / bare_time, 1.02);
        printf("  the game's own code is %.1f%% of the frame, the engine's step %.1f%%; the "
               "anchor before the frame's changes would give %.3f\n",
               100 * (game_time - bare_time) / game_time, 100 * bare_time / game_time,
               game_time / before_time);
    }
    benchmark::Shutdown();
    return 0;
}
