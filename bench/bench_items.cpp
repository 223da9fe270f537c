// Reading a player's item file against the bare copy of its lines to a
// ".tmp" file and a rename, and a grappling match frame with both
// fighters' limb trails against the same frames without them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

#include "kv_custom.h"
#include "kv_game.h"
#include "palette.h"
#include "rules.h"
#include "struct.h"
#include "trail_emitter.h"
#include "world.h"

#include "bench_util.h"

namespace
{

std::string item_path, copy_path;

void ensure_file()
{
    if (!item_path.empty())
        return;
    char dir[] = "/tmp/kv_bench_items_XXXXXX";
    if (!mkdtemp(dir)) {
        perror("mkdtemp");
        exit(1);
    }
    item_path = std::string(dir) + "/item.dat";
    copy_path = std::string(dir) + "/copy.dat";
    custom_t rec;
    memset(&rec, 0, sizeof rec);
    // Every row is written; a few carry values so the readers have work.
    const char *lines[] = {
        "ITEM 0;22 48 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 5 0\n", "TRAILCOL 0;0 48 1 48 2 22 3 22\n",
        "FLAME0 0; 0 100 90 0 1 240 120 20 255 0 255 40 10 255\n",
        "HAIR0 0; 1 8 0 0 0 10 5 30 10 4 30 20 50 10 0 50\n", "OBJ3 0;1 0 4 255 1 0 0 0 0\n"};
    for (const char *l : lines)
        parse_custom(l, &rec);
    if (save_customs(item_path, &rec) != 0)
        exit(1);
}

double load_time = 0, copy_time = 0;

void BM_load_customs(benchmark::State &state)
{
    ensure_file();
    custom_t rec;
    double total = 0;
    long n = 0;
    for (auto _ : state) {
        double t0 = kvbench::cpu_seconds();
        benchmark::DoNotOptimize(load_customs(item_path, &rec));
        total += kvbench::cpu_seconds() - t0;
        n++;
    }
    load_time = total / n;
}

// The baseline: the file's lines copied to "<name>.tmp", which is then
// renamed over the copy.
void BM_line_copy(benchmark::State &state)
{
    ensure_file();
    const std::string tmp = copy_path + ".tmp";
    double total = 0;
    long n = 0;
    for (auto _ : state) {
        double t0 = kvbench::cpu_seconds();
        FILE *in = fopen(item_path.c_str(), "r");
        FILE *out = fopen(tmp.c_str(), "w");
        char line[2048];
        while (fgets(line, sizeof line, in))
            fputs(line, out);
        fclose(in);
        fclose(out);
        rename(tmp.c_str(), copy_path.c_str());
        total += kvbench::cpu_seconds() - t0;
        n++;
    }
    copy_time = total / n;
}

BENCHMARK(BM_line_copy)->Unit(benchmark::kMicrosecond)->Iterations(3000);
BENCHMARK(BM_load_customs)->Unit(benchmark::kMicrosecond)->Iterations(3000);

// ---- trails in a grappling match

const int BOUT_FRAMES = 400;
game_rules_t bench_rules;
TrailEmitter *off_set[16], *on_set[16];

void make_set(TrailEmitter **set, bool on)
{
    float rgb[3];
    get_color(48, rgb);
    const float start[4] = {rgb[0], rgb[1], rgb[2], 0.6f}, end[4] = {rgb[0], rgb[1], rgb[2], 0.15f};
    for (int i = 0; i < 16; i++) {
        set[i] = new TrailEmitter(256, 50);
        set[i]->setColors(start, end);
        set[i]->enabled = on;
    }
}

void use_set(TrailEmitter **set)
{
    for (int i = 0; i < 16; i++)
        trail_emitters[i] = set[i];
}

void ensure_world()
{
    static bool built = false;
    if (built)
        return;
    built = true;
    set_num_history(BOUT_FRAMES + 16);
    init_world();
    strcpy(cur_mod, "classic");
    kvbench::bout_rules(&bench_rules, BOUT_FRAMES + 10);
    make_set(off_set, false);
    make_set(on_set, true);
}

double with_trails = 0, without_trails = 0;

// Each frame of a grappling bout is stepped with the trails off (their
// cost then is the early return of every limb); in the same frame the
// trails' own step runs once over a set of 16 enabled trails that follow
// the same limbs and once over disabled ones. A frame with trails costs
// the frame plus the difference, measured beside it under the same load.
void BM_trails_frame(benchmark::State &state)
{
    ensure_world();
    double frame_total = 0, on_total = 0, off_total = 0;
    long frames = 0;
    int turn = 0;
    for (auto _ : state) {
        if (frames % BOUT_FRAMES == 0) {
            new_game(0, 0, &bench_rules, 0);
            for (int i = 0; i < 16; i++) {
                on_set[i]->reset();
                off_set[i]->reset();
            }
            turn = 0;
        }
        kvbench::to_next_frame(&turn);
        use_set(off_set);
        double t0 = kvbench::cpu_seconds();
        step_game(0);
        double t1 = kvbench::cpu_seconds();
        use_set(on_set);
        update_trails();
        double t2 = kvbench::cpu_seconds();
        use_set(off_set);
        update_trails();
        double t3 = kvbench::cpu_seconds();
        frame_total += t1 - t0;
        on_total += t2 - t1;
        off_total += t3 - t2;
        frames++;
        state.SetIterationTime(t1 - t0 + (t2 - t1) - (t3 - t2));
    }
    without_trails = frame_total / frames;
    with_trails = (frame_total + on_total - off_total) / frames;
    state.counters["ratio"] = with_trails / without_trails;
    state.counters["trail_step_us"] = on_total / frames * 1e6;
    int live = 0;
    for (TrailEmitter *t : on_set)
        live += t->num_drawn;
    state.counters["live_segments"] = live;
    for (int i = 0; i < 16; i++)
        trail_emitters[i] = nullptr;
}

BENCHMARK(BM_trails_frame)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(2000);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    if (load_time > 0 && copy_time > 0)
        printf("load_customs %.1f us, line copy and rename %.1f us, ratio %.3f (at most 2)\n",
               load_time * 1e6, copy_time * 1e6, load_time / copy_time);
    if (with_trails > 0 && without_trails > 0)
        printf("frame with trails %.2f us, without %.2f us, ratio %.4f (at most 1.03)\n",
               with_trails * 1e6, without_trails * 1e6, with_trails / without_trails);
    if (!item_path.empty()) {
        unlink(item_path.c_str());
        unlink(copy_path.c_str());
        rmdir(item_path.substr(0, item_path.rfind('/')).c_str());
    }
    benchmark::Shutdown();
    return 0;
}
