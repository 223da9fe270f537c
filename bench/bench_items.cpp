// Reading a player's item file against reading its lines and nothing
// more, and a grappling match frame with both
// fighters' limb trails against the same frames without them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "kv_custom.h"
#include "kv_game.h"
#include "palette.h"
#include "rules.h"
#include "struct.h"
#include "trail_emitter.h"
#include "world.h"

#include "bench_report.h"
#include "bench_util.h"

namespace
{

// Item files of 1, 10 and 100 lines, each line one the reader takes: the
// first lines of a player's full file, its rows repeated past its end.
const int LINE_COUNTS[] = {1, 10, 100};
// The reader is held to twice the read-only floor at every length.
const double LOAD_LIMITS[] = {2.0, 2.0, 2.0};
std::string item_dir, item_paths[3];

void ensure_files()
{
    if (!item_dir.empty())
        return;
    char dir[] = "/tmp/kv_bench_items_XXXXXX";
    if (!mkdtemp(dir)) {
        perror("mkdtemp");
        exit(1);
    }
    item_dir = dir;
    custom_t rec;
    memset(&rec, 0, sizeof rec);
    // Every row is written; a few carry values so the readers have work.
    const char *lines[] = {
        "ITEM 0;22 48 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 5 0\n", "TRAILCOL 0;0 48 1 48 2 22 3 22\n",
        "FLAME0 0; 0 100 90 0 1 240 120 20 255 0 255 40 10 255\n",
        "HAIR0 0; 1 8 0 0 0 10 5 30 10 4 30 20 50 10 0 50\n", "OBJ3 0;1 0 4 255 1 0 0 0 0\n"};
    for (const char *l : lines)
        parse_custom(l, &rec);
    const std::string full = item_dir + "/full.dat";
    if (save_customs(full, &rec) != 0)
        exit(1);
    std::vector<std::string> rows;
    FILE *in = fopen(full.c_str(), "r");
    char line[2048];
    while (fgets(line, sizeof line, in))
        if (line[0] != '#')
            rows.push_back(line);
    fclose(in);
    unlink(full.c_str());
    for (int i = 0; i < 3; i++) {
        item_paths[i] = item_dir + "/item" + std::to_string(LINE_COUNTS[i]) + ".dat";
        FILE *out = fopen(item_paths[i].c_str(), "w");
        for (int k = 0; k < LINE_COUNTS[i]; k++)
            fputs(rows[k % rows.size()].c_str(), out);
        fclose(out);
    }
}

// The floor: the same file opened and its lines read, nothing parsed,
// nothing written (a file whose every line reads is left as it was).
__attribute__((noinline)) size_t read_lines(const char *path)
{
    FILE *in = fopen(path, "r");
    if (!in)
        return 0;
    char line[2048];
    size_t bytes = 0;
    while (fgets(line, sizeof line, in))
        bytes += strlen(line);
    fclose(in);
    return bytes;
}

double load_ratio[3] = {0, 0, 0}, load_us[3] = {0, 0, 0};

void BM_load_customs(benchmark::State &state)
{
    ensure_files();
    const int which = (int)state.range(0);
    const char *path = item_paths[which].c_str();
    custom_t *rec = new custom_t;
    benchmark::DoNotOptimize(load_customs(path, rec));
    benchmark::DoNotOptimize(read_lines(path));
    std::vector<double> ratios, spent;
    for (auto _ : state) {
        const double t0 = kvbench::cpu_seconds();
        {
            kvbench::Counted part(kvbench::BASELINE);
            benchmark::DoNotOptimize(read_lines(path));
        }
        const double t1 = kvbench::cpu_seconds();
        {
            kvbench::Counted part(kvbench::MEASURED);
            benchmark::DoNotOptimize(load_customs(path, rec));
            if (kvbench::slowed())
                kvbench::burn(LOAD_LIMITS[which] * (t1 - t0));
        }
        const double t2 = kvbench::cpu_seconds();
        ratios.push_back((t2 - t1) / (t1 - t0));
        spent.push_back(t2 - t1);
        state.SetIterationTime(t2 - t1);
    }
    delete rec;
    load_ratio[which] = kvbench::median_of(ratios);
    load_us[which] = kvbench::median_of(spent) * 1e6;
    state.counters["ratio"] = load_ratio[which];
}
BENCHMARK(BM_load_customs)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(3000);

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
        if (kvbench::slowed())
            kvbench::burn(0.05 * (t1 - t0));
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
    for (int i = 0; i < 3; i++) {
        if (load_ratio[i] == 0)
            continue;
        const std::string what = "load_customs, " + std::to_string(LINE_COUNTS[i]) +
                                 (LINE_COUNTS[i] == 1 ? " line (" : " lines (") +
                                 std::to_string(load_us[i]).substr(0, 5) + " us)";
        kvbench::report_ratio(what.c_str(),
                              "fgets over the same file, read only; median of 3000 alternating "
                              "rounds, processor time",
                              load_ratio[i], LOAD_LIMITS[i]);
    }
    if (with_trails > 0 && without_trails > 0) {
        printf("frame with trails %.2f us, without %.2f us\n", with_trails * 1e6,
               without_trails * 1e6);
        kvbench::report_ratio("grappling frame with 16 trails",
                              "the same frames without them; the trails' step timed beside "
                              "the frame, processor time, totals over 2000 frames",
                              with_trails / without_trails, 1.03);
    }
    if (!item_dir.empty()) {
        for (const std::string &p : item_paths)
            unlink(p.c_str());
        rmdir(item_dir.c_str());
    }
    benchmark::Shutdown();
    return 0;
}
