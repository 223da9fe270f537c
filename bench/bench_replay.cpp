// Replay files: writing and reading a long replay that the program wrote
// itself, in MB/s beside a plain read of the same file; reading replays of
// 4,000 and 500 frames into the history beside a plain line-and-strtod scan
// of the same file, with the replay cache off and on (medians of
// interleaved runs, in processor time); and pre-simulating the long one into the replay
// caches, in frames per second beside the bare engine step of the same
// world, blood drops included (processor time, frame by frame, the two in
// turns; the cost ratio is the median of the timed passes').
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#endif

#include "beatdown.h"
#include "collide.h"
#include "kv_game.h"
#include "options.h"
#include "player_cache.h"
#include "protocol.h"
#include "replay.h"
#include "replay_play.h"
#include "rules.h"
#include "sdl.h"
#include "sdl_sound.h"
#include "struct.h"
#include "world.h"

#include "bench_report.h"
#include "bench_util.h"

namespace
{

// A match long enough for thousands of frames, a new turn every ten (the
// rules' turn frames).
const int MATCH_FRAMES = 4000;
const int SHORT_FRAMES = 500;
const char REPLAY[] = "replay/bench.rpl";
const char SHORT_REPLAY[] = "replay/bench500.rpl";

long file_size = 0;
double presim_fps = 0, bare_fps = 0, read_mbs = 0, plain_mbs = 0;
// What the played match and its pre-simulation show of the fight.
double match_injury = 0, match_hits = 0, presim_contacts = 0, presim_drops = 0, cold_ratio = 0,
       cost_ratio = 0, before_changes_ratio = 0;

// The files go to a fresh folder: the match writes its automatic saves
// too.
void enter_temp_folder()
{
    char tmpl[] = "/tmp/kvbench.XXXXXX";
    if (!mkdtemp(tmpl) || chdir(tmpl) != 0) {
        fprintf(stderr, "no temporary folder\n");
        exit(1);
    }
    mkdir("replay", 0777);
}

// Plays a match of frames headless, turn by turn as the game plays it,
// and writes it to path.
void play_and_write(int frames, const char *path)
{
    game_rules_t rules;
    // Decided by points at the end: no disqualification cuts it short.
    kvbench::bout_rules(&rules, frames);
    // The built-in world is already in use: its rules are taken as given.
    strcpy(cur_mod, "classic");
    gamestate.replay_mode = 0;
    new_game(0, 0, &rules, 0);
    set_player_name(0, "uke");
    set_player_name(1, "kavo");
    int turn = 0;
    for (;;) {
        kvbench::to_next_frame(&turn);
        if (ws->game_over)
            break;
        step_game(0);
    }
    if (save_replay(path, false) != 0) {
        fprintf(stderr, "the replay %s could not be written\n", path);
        exit(1);
    }
}

long size_of(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 ? (long)st.st_size : 0;
}

// Plays the matches headless and writes them. Once per run. The history
// and caches have the sizes of the default "memsize".
void ensure_replay()
{
    static bool made = false;
    if (made)
        return;
    made = true;
    enter_temp_folder();
    options[OPT_AUTOSAVE].value = 0;
    options[OPT_BLOOD].value = 1;
    int history_frames, cache_frames;
    memsize_frames(1, &history_frames, &cache_frames);
    set_num_history(history_frames);
    set_num_cache(cache_frames);
    options[OPT_REPLAYCACHE].value = 1;
    init_world();
    init_player_cache();
    init_world_cache();
    play_and_write(SHORT_FRAMES, SHORT_REPLAY);
    play_and_write(MATCH_FRAMES, REPLAY);
    match_injury = get_player(0)->injury + get_player(1)->injury;
    match_hits = kvbench::hit_damage();
    file_size = size_of(REPLAY);
    // Read from now on as a replay, which keeps the file's rules.
    gamestate.replay_mode = 1;
}

// The baseline of reading: every line of the file through a buffered
// stream and every number in it through strtod.
double plain_scan(const char *path)
{
    FILE *f = fopen(path, "rb");
    if (!f)
        return 0;
    char *line = nullptr;
    size_t cap = 0;
    double sum = 0;
    ssize_t n;
    while ((n = getline(&line, &cap, f)) > 0) {
        const char *p = line, *end = line + n;
        while (p < end) {
            char *e;
            double v = strtod(p, &e);
            if (e == p) {
                p++;
            } else {
                sum += v;
                p = e;
            }
        }
    }
    free(line);
    fclose(f);
    return sum;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double read_ratio_off = 0, read_ratio_on = 0, short_to_long_off = 0, short_to_long_on = 0,
       short_scan_to_long = 0;
double scan_ms = 0, read_off_ms = 0, read_on_ms = 0, short_off_ms = 0, short_on_ms = 0;

// Rounds of the read comparison; KVBENCH_READS sets fewer for a run under
// a profiler.
int read_runs()
{
    const char *v = getenv("KVBENCH_READS");
    const int n = v ? atoi(v) : 0;
    return n >= 1 ? n : 15;
}

// Reading into the history against the plain scan of the same file, each
// run of one interleaved with a run of the other, for both files and with
// the replay cache off (no cache allocated) and on.
void BM_read_against_scan(benchmark::State &state)
{
    ensure_replay();
    const int runs = read_runs();
    std::vector<double> scan[2], off[2], on[2];
    const char *paths[2] = {REPLAY, SHORT_REPLAY};
    // The deliberate slowing: a fixed cost a read, a tenth of the long
    // file's scan, as a per-read start-up cost that crept in would add.
    double t_extra = 0;
    if (kvbench::slowed()) {
        const double t0 = kvbench::cpu_seconds();
        benchmark::DoNotOptimize(plain_scan(REPLAY));
        t_extra = 0.1 * (kvbench::cpu_seconds() - t0);
    }
    auto read = [t_extra](const char *path) {
        benchmark::DoNotOptimize(file_load_history_full(path));
        if (t_extra > 0)
            kvbench::burn(t_extra);
    };
    for (auto _ : state) {
        for (int r = 0; r < runs; r++) {
            for (int k = 0; k < 2; k++) {
                double t0 = kvbench::cpu_seconds();
                benchmark::DoNotOptimize(plain_scan(paths[k]));
                double t1 = kvbench::cpu_seconds();
                options[OPT_REPLAYCACHE].value = 0;
                delete_player_cache();
                delete_world_cache();
                delete_sound_cache();
                double t2 = kvbench::cpu_seconds();
                {
                    // The instruction counts: the short read with the
                    // cache off (the default) against the long one.
                    kvbench::Counted part(k == 1 ? kvbench::MEASURED : kvbench::BASELINE);
                    read(paths[k]);
                }
                double t3 = kvbench::cpu_seconds();
                options[OPT_REPLAYCACHE].value = 1;
                init_player_cache();
                init_world_cache();
                init_sound_cache();
                double t4 = kvbench::cpu_seconds();
                read(paths[k]);
                double t5 = kvbench::cpu_seconds();
                scan[k].push_back(t1 - t0);
                off[k].push_back(t3 - t2);
                on[k].push_back(t5 - t4);
            }
        }
    }
    scan_ms = median(scan[0]) * 1e3;
    read_off_ms = median(off[0]) * 1e3;
    read_on_ms = median(on[0]) * 1e3;
    short_off_ms = median(off[1]) * 1e3;
    short_on_ms = median(on[1]) * 1e3;
    read_ratio_off = median(off[0]) / median(scan[0]);
    read_ratio_on = median(on[0]) / median(scan[0]);
    short_to_long_off = median(off[1]) / median(off[0]);
    short_to_long_on = median(on[1]) / median(on[0]);
    state.counters["read_to_scan_cache_off"] = read_ratio_off;
    state.counters["read_to_scan_cache_on"] = read_ratio_on;
    state.counters["short_read_to_scan_cache_off"] = median(off[1]) / median(scan[1]);
    short_scan_to_long = median(scan[1]) / median(scan[0]);
    state.counters["short_scan_to_long_scan"] = short_scan_to_long;
    state.counters["short_to_long_cache_off"] = short_to_long_off;
    state.counters["short_to_long_cache_on"] = short_to_long_on;
    state.counters["long_records"] = ws->history_frames;
}

void BM_write_replay(benchmark::State &state)
{
    ensure_replay();
    for (auto _ : state)
        benchmark::DoNotOptimize(save_replay(REPLAY, false));
    state.SetBytesProcessed(state.iterations() * file_size);
    state.counters["records"] = ws->history_frames;
}

void BM_plain_read(benchmark::State &state)
{
    ensure_replay();
    using clock = std::chrono::steady_clock;
    std::vector<char> buf((size_t)file_size);
    double total = 0;
    for (auto _ : state) {
        clock::time_point t0 = clock::now();
        FILE *f = fopen(REPLAY, "rb");
        size_t got = fread(buf.data(), 1, buf.size(), f);
        fclose(f);
        total += kvbench::seconds(t0, clock::now());
        benchmark::DoNotOptimize(got);
    }
    state.SetBytesProcessed(state.iterations() * file_size);
    plain_mbs = (double)file_size * (double)state.iterations() / total / 1e6;
}

// The file through the keyword table's replay handlers into the history,
// the new game of its NEWGAME line included.
void BM_read_replay(benchmark::State &state)
{
    ensure_replay();
    using clock = std::chrono::steady_clock;
    double total = 0;
    for (auto _ : state) {
        clock::time_point t0 = clock::now();
        benchmark::DoNotOptimize(file_load_history_full(REPLAY));
        total += kvbench::seconds(t0, clock::now());
    }
    state.SetBytesProcessed(state.iterations() * file_size);
    state.counters["records"] = ws->history_frames;
    read_mbs = (double)file_size * (double)state.iterations() / total / 1e6;
}

// A digest of what a pre-simulation leaves: the cache frames it wrote, the
// fighters' and the drops' bodies and the drops' ages. Two builds that
// pre-simulate alike print the same digest.
uint64_t presim_digest = 0;

void digest_bytes(uint64_t *h, const void *data, size_t size)
{
    const unsigned char *p = (const unsigned char *)data;
    for (size_t i = 0; i < size; i++)
        *h = (*h ^ p[i]) * 1099511628211ull;
}

void digest_body(uint64_t *h, dBodyID b)
{
    digest_bytes(h, dBodyGetPosition(b), 3 * sizeof(dReal));
    digest_bytes(h, dBodyGetQuaternion(b), 4 * sizeof(dReal));
    digest_bytes(h, dBodyGetLinearVel(b), 3 * sizeof(dReal));
    digest_bytes(h, dBodyGetAngularVel(b), 3 * sizeof(dReal));
    int on = dBodyIsEnabled(b);
    digest_bytes(h, &on, sizeof on);
}

uint64_t digest_presimulation(int frames)
{
    uint64_t h = 14695981039346656037ull;
    if (player_cache && frames <= num_cache)
        digest_bytes(&h, player_cache, sizeof(player_cache_frame) * (size_t)frames);
    for (int row = 0; row < get_num_built_players(); row++) {
        for (int b = 0; b < NUM_BODIES; b++) {
            if (get_player(row)->body_ids[b])
                digest_body(&h, get_player(row)->body_ids[b]);
        }
    }
    for (int i = 0; i < MAX_BLOOD; i++) {
        digest_body(&h, get_blood(i)->body);
        digest_bytes(&h, &get_blood(i)->age, sizeof get_blood(i)->age);
    }
    return h;
}

// Passes over the replay of the pre-simulation benchmark: the first warms
// up, the others are timed. KVBENCH_PASSES sets fewer for a run under a
// profiler.
int presim_passes()
{
    const char *v = getenv("KVBENCH_PASSES");
    int n = v ? atoi(v) : 0;
    return n >= 2 ? n : 4;
}

// Under callgrind started with --instr-atstart=no, only the second pass
// (the first timed one) is instrumented.
void profile_pass(bool on)
{
#if __has_include(<valgrind/callgrind.h>)
    // The counted parts' own collection (bench/count_instructions.sh)
    // needs every pass instrumented.
    if (getenv("KVBENCH_COUNT"))
        return;
    if (on) {
        CALLGRIND_START_INSTRUMENTATION;
    } else {
        CALLGRIND_STOP_INSTRUMENTATION;
    }
#else
    (void)on;
#endif
}

// The pre-simulation's frame, less the bare engine step taken inside it
// (after the frame's own changes, kvbench::InFrameAnchor), which goes to
// *bare. With KVBENCH_SELF_CHECK set, the bare step takes the frame's
// place in the timing, the frame itself run apart after it: the cost ratio
// then shows what the measurement itself favours (1 when fair).
int step_frame(bool self_check, double *seconds, double *bare)
{
    static kvbench::Snapshot start;
    const double bare0 = kvbench::InFrameAnchor::bare, spent0 = kvbench::InFrameAnchor::spent;
    if (self_check) {
        start.save();
        const double t0 = kvbench::cpu_seconds();
        kvbench::bare_engine_step();
        *seconds = kvbench::cpu_seconds() - t0;
        start.restore();
        kvbench::InFrameAnchor::on();
        const int f = step_game_replaycache(false);
        kvbench::InFrameAnchor::off();
        *bare = kvbench::InFrameAnchor::bare - bare0;
        return f;
    }
    kvbench::InFrameAnchor::on();
    const double t0 = kvbench::cpu_seconds();
    int f;
    {
        kvbench::Counted part(kvbench::MEASURED);
        f = step_game_replaycache(false);
        if (kvbench::slowed())
            kvbench::burn(0.2 * (kvbench::InFrameAnchor::bare - bare0));
    }
    *seconds = kvbench::cpu_seconds() - t0 - (kvbench::InFrameAnchor::spent - spent0);
    kvbench::InFrameAnchor::off();
    *bare = kvbench::InFrameAnchor::bare - bare0;
    return f;
}

// The silent pre-simulation of the whole replay into the caches, as
// loading a replay with the cache on runs it. Each frame is stepped twice
// from the same world, bare and as the pre-simulation, which carries the
// world on; the bodies are put back around the bare step. The order turns
// each frame, so that neither side always finds the other's data in the
// processor's caches. The first pass warms up: it writes cache frames the
// process has not written before (the system hands their pages over on
// that first write) and is reported apart. The cost ratio is the median of
// the timed passes' ratios. The benchmark's time is the pre-simulation's.
void BM_presimulate(benchmark::State &state)
{
    ensure_replay();
    file_load_history_full(REPLAY);
    kvbench::Snapshot before, after;
    long frames = 0, timed_frames = 0, live_drops = 0;
    kvbench::fighter_contacts = 0;
    double presim = 0, bare = 0;
    std::vector<double> ratios, before_ratios;
    int pass = 0;
    const bool self_check = getenv("KVBENCH_SELF_CHECK") != nullptr;
    for (auto _ : state) {
        hit_button_replay(0);
        profile_pass(pass == 1);
        double run = 0, run_bare = 0, run_inframe = 0;
        long pass_frames = 0;
        int f;
        do {
            before.save();
            // Each timed step starts right after the bodies were put in
            // place, so that both find the same geoms to update.
            double t0, t1, presim_step, inframe_bare;
            if (pass_frames % 2 == 0) {
                before.restore();
                t0 = kvbench::cpu_seconds();
                kvbench::bare_engine_step();
                t1 = kvbench::cpu_seconds();
                before.restore();
                f = step_frame(self_check, &presim_step, &inframe_bare);
            } else {
                before.restore();
                f = step_frame(self_check, &presim_step, &inframe_bare);
                after.save();
                before.restore();
                t0 = kvbench::cpu_seconds();
                kvbench::bare_engine_step();
                t1 = kvbench::cpu_seconds();
                after.restore();
            }
            run_bare += t1 - t0;
            run += presim_step;
            run_inframe += inframe_bare;
            for (int k = 0; k < MAX_BLOOD; k++)
                live_drops += get_blood(k)->age >= 1;
            pass_frames++;
        } while (f > 0);
        profile_pass(false);
        presim_digest = digest_presimulation(ws->match_frame);
        frames += pass_frames;
        if (pass == 0) {
            cold_ratio = run / run_inframe;
        } else {
            presim += run;
            bare += run_inframe;
            timed_frames += pass_frames;
            ratios.push_back(run / run_inframe);
            before_ratios.push_back(run / run_bare);
        }
        pass++;
        state.SetIterationTime(run);
    }
    cost_ratio = median(ratios);
    before_changes_ratio = median(before_ratios);
    state.counters["ratio_to_step_before_changes"] = before_changes_ratio;
    state.counters["first_pass_ratio"] = cold_ratio;
    state.counters["cost_ratio"] = cost_ratio;
    presim_fps = (double)timed_frames / presim;
    bare_fps = (double)timed_frames / bare;
    state.counters["frames"] = (double)timed_frames / (double)(pass - 1);
    state.counters["frames_per_s"] = presim_fps;
    state.counters["bare_frames_per_s"] = bare_fps;
    // The replay holds the fight: contact joints between the fighters as
    // it plays, and the damage of the match that was recorded.
    presim_contacts = (double)kvbench::fighter_contacts / (double)frames;
    state.counters["fighter_contacts_per_frame"] = presim_contacts;
    presim_drops = (double)live_drops / (double)frames;
    state.counters["live_blood_drops_per_frame"] = presim_drops;
    state.counters["match_injury"] = match_injury;
    state.counters["match_hit_damage"] = match_hits;
}

BENCHMARK(BM_write_replay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_plain_read)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_read_replay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_read_against_scan)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_presimulate)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(presim_passes());

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    if (file_size > 0)
        printf("replay file %.2f MB, %i records of %i frames\n", file_size / 1e6,
               ws->history_frames, MATCH_FRAMES);
    if (read_mbs > 0 && plain_mbs > 0)
        printf("reading into the history %.1f MB/s, plain read %.1f MB/s\n", read_mbs, plain_mbs);
    if (scan_ms > 0)
        printf("4000-frame replay: plain scan %.2f ms, read into the history %.2f ms (%.2fx) "
               "with the replay cache off, %.2f ms (%.2fx) on; the 500-frame replay %.2f ms "
               "off (%.3f of the long one), %.2f ms on (%.3f); its scan %.3f of the long one's, "
               "its file %.3f of the long one's\n",
               scan_ms, read_off_ms, read_ratio_off, read_on_ms, read_ratio_on, short_off_ms,
               short_to_long_off, short_on_ms, short_to_long_on, short_scan_to_long,
               (double)size_of(SHORT_REPLAY) / (double)size_of(REPLAY));
    if (short_to_long_off > 0) {
        // A read's fixed cost (the new game, the items and sounds looked
        // up again) is what keeps a short replay from costing its share.
        const char *how = "the 4000-frame replay read in the same run (the short file is 0.125 of "
                          "it); processor time, medians of 15 interleaved rounds";
        kvbench::report_share("500-frame replay read, cache off", how, short_to_long_off, 0.15);
        kvbench::report_share("500-frame replay read, cache on", how, short_to_long_on, 0.15);
    }
    if (cost_ratio > 0) {
        kvbench::report_ratio("pre-simulation frame",
                              "the bare engine step inside the same "
                              "frames, after the frame's own changes; processor time, median of "
                              "the timed passes",
                              cost_ratio, 1.02);
        printf("  the game's own code is %.1f%% of the frame; against the bare step on the world "
               "before the frame's changes: %.3f\n",
               100 * (1 - 1 / cost_ratio), before_changes_ratio);
    }
    if (presim_fps > 0 && bare_fps > 0)
        printf("pre-simulation %.0f frames/s, bare engine step %.0f frames/s, cost ratio %.3f "
               "(median of the timed passes); "
               "fighter contacts %.2f per frame, live blood drops %.1f per frame, match injury "
               "%.0f (hits %.0f); the first pass after reading %.2f\n",
               presim_fps, bare_fps, cost_ratio, presim_contacts, presim_drops, match_injury,
               match_hits, cold_ratio);
    if (presim_digest)
        printf("pre-simulation digest %016llx\n", (unsigned long long)presim_digest);
    benchmark::Shutdown();
    return 0;
}
