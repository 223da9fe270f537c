// Loading a 2,000-line world file against a bare scan of the same file
// (each line read with fgets, its first word skipped and every number
// after it read with strtod): what the ratio shows is the parser's keyword
// search, section handling and what it stores, held to twice the scan.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench_report.h"
#include "figure.h"
#include "load_mod.h"
#include "struct.h"
#include "world.h"

namespace
{

// Writes the world file on the first call and hands back the same path afterwards, so the scan and
// the load read identical bytes. The static path doubles as the flag: empty means not written yet.
std::string world_path()
{
    static std::string path;
    if (!path.empty())
        return path;
    char tmpl[] = "/tmp/kvbench_world.XXXXXX";
    int fd = mkstemp(tmpl);
    if (fd < 0)
        abort();
    close(fd);
    path = tmpl;
    FILE *f = fopen(path.c_str(), "w");
    int lines = 0;
    fprintf(f, "version 13\nmessage a world of many objects\ngamerule\n   matchframes 600\n");
    lines += 4;
    for (int i = 1; i <= 120; i++) {
        // Each object is exactly 15 lines, which the count below relies on: 120 objects make 1800,
        // or 1804 with the four header lines.
        fprintf(f,
                "env_obj %d\n   shape box\n   pos %f %f %f\n   rot 0 %d 0\n   sides 0.4 0.4 0.4\n"
                "   mass 0.5\n   color 0.2 0.3 0.4 1\n   visible 1\n   force 0 0 0\n"
                "   material steel\n   flag %d\n   bounce 0.2\n   friction 100\n"
                "   hardness 2\n   trig_id 1\n",
                i, i * 0.1, i * 0.2, 0.25 + i * 0.01, i % 90, i > 17 ? 8 : 0);
        lines += 15;
    }
    const char *parts[] = {"head", "chest", "r_hand", "l_hand", "r_foot", "l_foot"};
    for (int p = 0; p < 2 && lines < 2000; p++) {
        fprintf(f, "player %d\n", p);
        lines++;
        // The limit is tested before each four-line block, so the total can pass 2000 slightly:
        // player 0 ends at 1965, and player 1 stops after nine blocks at 2002.
        for (int r = 0; r < 40 && lines < 2000; r++) {
            fprintf(f, "   body %s\n      density 1.5\n      pos 1 %d 1\n      force 0 0 0\n",
                    parts[r % 6], r % 3);
            lines += 4;
        }
    }
    while (lines < 2000) {
        fprintf(f, "   # padding\n");
        lines++;
    }
    fclose(f);
    return path;
}

// Median seconds of each benchmark, 0 until it has run. BM_LoadWorld reads scan_s, and main needs
// both for the ratio.
double load_s = 0, scan_s = 0;
const double LIMIT = 2.0;

// The floor: every line read, its keyword passed over and its numbers
// read, nothing looked up or stored.
__attribute__((noinline)) double scan_numbers(const char *path)
{
    FILE *f = fopen(path, "r");
    if (!f)
        return 0;
    char buf[2048];
    double sum = 0;
    while (fgets(buf, sizeof buf, f)) {
        char *p = buf;
        while (*p == ' ' || *p == '\t')
            p++;
        // Stopping at the newline as well keeps a lone keyword from running on past its line.
        while (*p && *p != ' ' && *p != '\t' && *p != '\n')
            p++;
        // Reads numbers until strtod consumes nothing: "pos 0.1 0.2 0.26" gives three, "shape box"
        // none. The sum is returned so that the caller can keep the compiler from dropping the
        // reads.
        for (;;) {
            char *end;
            const double v = strtod(p, &end);
            if (end == p)
                break;
            sum += v;
            p = end;
        }
    }
    fclose(f);
    return sum;
}

void BM_LoadWorld(benchmark::State &state)
{
    // Copied before the timed loop, like the writing of the file, so neither counts towards the
    // load.
    memcpy(default_bodies, bodies, sizeof(default_bodies));
    memcpy(default_joints, joints, sizeof(default_joints));
    std::string path = world_path();
    std::vector<double> each;
    for (auto _ : state) {
        const double t0 = kvbench::thread_cpu_seconds();
        {
            kvbench::Counted part(kvbench::MEASURED);
            int r = file_load_mod(path.c_str(), true);
            benchmark::DoNotOptimize(r);
            kvbench::slow_down(scan_s, LIMIT);
        }
        each.push_back(kvbench::thread_cpu_seconds() - t0);
    }
    // The library may call this function several times with growing iteration counts; the last
    // call's median is the one that stays.
    load_s = kvbench::median_of(each);
}
void BM_BareScan(benchmark::State &state)
{
    std::string path = world_path();
    std::vector<double> each;
    for (auto _ : state) {
        const double t0 = kvbench::thread_cpu_seconds();
        {
            kvbench::Counted part(kvbench::BASELINE);
            benchmark::DoNotOptimize(scan_numbers(path.c_str()));
        }
        each.push_back(kvbench::thread_cpu_seconds() - t0);
    }
    scan_s = kvbench::median_of(each);
}

// The scan first: the slowed load adds its time.
BENCHMARK(BM_BareScan);
BENCHMARK(BM_LoadWorld);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    // A command-line filter can leave one benchmark out; its median is then 0 and no ratio is
    // formed, which also avoids dividing by zero.
    if (load_s > 0 && scan_s > 0) {
        printf("world load %.2f ms, fgets and strtod scan %.2f ms\n", load_s * 1e3,
               scan_s * 1e3);
        kvbench::report_ratio("world load", "the same file read with fgets, every number read "
                              "with strtod; processor time, medians", load_s / scan_s, LIMIT);
    }
    benchmark::Shutdown();
    return 0;
}
