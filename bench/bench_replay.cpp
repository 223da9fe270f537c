// Replay files: writing and reading a long replay that the program wrote
// itself, in MB/s beside a plain read of the same file; and pre-simulating
// it into the replay caches, in frames per second beside the bare engine
// step of the same world.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "beatdown.h"
#include "kv_game.h"
#include "options.h"
#include "player_cache.h"
#include "protocol.h"
#include "replay.h"
#include "replay_play.h"
#include "rules.h"
#include "struct.h"
#include "world.h"

#include "bench_util.h"

namespace
{

// A match long enough for thousands of frames, a new turn every ten (the
// rules' turn frames).
const int MATCH_FRAMES = 4000;
const char REPLAY[] = "replay/bench.rpl";

long file_size = 0;
double presim_fps = 0, bare_fps = 0, read_mbs = 0, plain_mbs = 0;
// What the played match and its pre-simulation show of the fight.
double match_injury = 0, match_hits = 0, presim_contacts = 0;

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

// Plays the match headless and writes it. Once per run.
void ensure_replay()
{
    static bool made = false;
    if (made)
        return;
    made = true;
    enter_temp_folder();
    options[OPT_AUTOSAVE].value = 0;
    set_num_history(MATCH_FRAMES + 16);
    set_num_cache(MATCH_FRAMES + 118);
    options[OPT_REPLAYCACHE].value = 1;
    init_world();
    init_player_cache();
    init_world_cache();
    game_rules_t rules;
    // Decided by points at the end: no disqualification cuts it short.
    kvbench::bout_rules(&rules, MATCH_FRAMES);
    // The built-in world is already in use: its rules are taken as given.
    strcpy(cur_mod, "classic");
    new_game(0, 0, &rules, 0);
    set_player_name(0, "uke");
    set_player_name(1, "kavo");
    // Turn by turn as the game plays it, until the match frames run out.
    int turn = 0;
    for (;;) {
        kvbench::to_next_frame(&turn);
        if (ws->game_over)
            break;
        step_game(0);
    }
    match_injury = get_player(0)->injury + get_player(1)->injury;
    match_hits = kvbench::hit_damage();
    if (save_replay(REPLAY, false) != 0) {
        fprintf(stderr, "the replay could not be written\n");
        exit(1);
    }
    struct stat st;
    stat(REPLAY, &st);
    file_size = (long)st.st_size;
    // Read from now on as a replay, which keeps the file's rules.
    gamestate.replay_mode = 1;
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

// The silent pre-simulation of the whole replay into the caches, as
// loading a replay with the cache on runs it. Each frame is stepped twice
// from the same world: first bare (the bodies put back afterwards), then
// as the pre-simulation, which carries the world on. The benchmark's time
// is the pre-simulation's.
void BM_presimulate(benchmark::State &state)
{
    ensure_replay();
    file_load_history_full(REPLAY);
    using clock = std::chrono::steady_clock;
    kvbench::Snapshot snapshot;
    long frames = 0;
    kvbench::fighter_contacts = 0;
    double presim = 0, bare = 0;
    for (auto _ : state) {
        hit_button_replay(0);
        double run = 0;
        int f;
        do {
            snapshot.save();
            clock::time_point t0 = clock::now();
            kvbench::bare_engine_step();
            clock::time_point t1 = clock::now();
            snapshot.restore();
            clock::time_point t2 = clock::now();
            f = step_game_replaycache(false);
            clock::time_point t3 = clock::now();
            bare += kvbench::seconds(t0, t1);
            run += kvbench::seconds(t2, t3);
            frames++;
        } while (f > 0);
        presim += run;
        state.SetIterationTime(run);
    }
    presim_fps = (double)frames / presim;
    bare_fps = (double)frames / bare;
    state.counters["frames"] = (double)frames / (double)state.iterations();
    state.counters["frames_per_s"] = presim_fps;
    state.counters["bare_frames_per_s"] = bare_fps;
    // The replay holds the fight: contact joints between the fighters as
    // it plays, and the damage of the match that was recorded.
    presim_contacts = (double)kvbench::fighter_contacts / (double)frames;
    state.counters["fighter_contacts_per_frame"] = presim_contacts;
    state.counters["match_injury"] = match_injury;
    state.counters["match_hit_damage"] = match_hits;
}

BENCHMARK(BM_write_replay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_plain_read)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_read_replay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_presimulate)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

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
    if (presim_fps > 0 && bare_fps > 0)
        printf("pre-simulation %.0f frames/s, bare engine step %.0f frames/s, cost ratio %.2f; "
               "fighter contacts %.2f per frame, match injury %.0f (hits %.0f)\n",
               presim_fps, bare_fps, bare_fps / presim_fps, presim_contacts, match_injury,
               match_hits);
    benchmark::Shutdown();
    return 0;
}
