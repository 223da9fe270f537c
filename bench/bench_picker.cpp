// The file picker's search over a replay folder of 10,000 files beside a
// bare case-insensitive scan of the same names: searchFile adds the
// result copies and their folder flags; the ratio shows what that costs.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench_report.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "dirfiles.h"
#include "gui/filelistmodel.h"
#include "options.h"

namespace
{
const int FILES = 10000;
// Every generated name is lower case, so this capital letter matches only because the comparison
// ignores case.
const char *const PATTERN = "Ab";
double search_us = 0, bare_us = 0;
const double LIMIT = 2.0;
std::string folder;

// A scratch resources folder whose replay/ holds FILES replays with names
// of random letters; about one in a hundred holds the pattern.
bool make_folder()
{
    char tmpl[] = "/tmp/kvbench.XXXXXX";
    if (!mkdtemp(tmpl))
        return false;
    folder = tmpl;
    if (chdir(tmpl) != 0 || mkdir("replay", 0777) != 0)
        return false;
    // The fixed seed gives the same names on each run with the same C library, so the number of
    // matches stays put between runs.
    srand(7);
    for (int i = 0; i < FILES; i++) {
        char name[64];
        char word[9];
        // Eight letters hold seven adjacent pairs, each matching with chance 1/676: 10,000 * 7 /
        // 676 is about 104 names.
        for (int k = 0; k < 8; k++)
            word[k] = (char)('a' + rand() % 26);
        word[8] = 0;
        // The index keeps names distinct when two random words coincide; a repeated name would
        // reopen an existing file and leave the folder short of FILES.
        snprintf(name, sizeof name, "replay/%s_%05d.rpl", word, i);
        FILE *f = fopen(name, "w");
        if (!f)
            return false;
        fclose(f);
    }
    for (int i = 0; i < 9; i++)
        dirfiles.push_back(new DirFiles());
    // Setup succeeds only if the listing counts exactly FILES entries, so a partial list is never
    // timed.
    return refresh_dir_list(0, "", true) == FILES;
}

int bare_scan(kv_vector<char *> *names)
{
    int found = 0;
    for (int i = 0; i < names->size(); i++)
        if (strcasestr((*names)[i], PATTERN))
            found++;
    return found;
}

void BM_search_file(benchmark::State &state)
{
    FileListModel model(0);
    kv_vector<char *> *names = get_dir_files(0);
    double search = 0, bare = 0, last_bare = 0;
    int found = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        model.searchFile(PATTERN, "");
        benchmark::DoNotOptimize(model.getNumberOfElements());
        // This sits inside the timed span and takes the previous round's scan time, since this
        // round's scan has not run yet; in the first round it is 0.
        kvbench::slow_down(last_bare, LIMIT);
        auto t1 = std::chrono::steady_clock::now();
        // The scan runs after t1, so it stays out of the search's time, and alternating the two in
        // each round exposes both to similar machine load.
        found = bare_scan(names);
        benchmark::DoNotOptimize(found);
        auto t2 = std::chrono::steady_clock::now();
        // Kept in seconds, while the two running sums are in microseconds.
        last_bare = std::chrono::duration<double>(t2 - t1).count();
        search += std::chrono::duration<double, std::micro>(t1 - t0).count();
        bare += std::chrono::duration<double, std::micro>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    search_us = search / (double)state.iterations();
    bare_us = bare / (double)state.iterations();
    state.counters["ratio"] = search_us / bare_us;
    state.counters["results"] = model.getNumberOfElements();
    state.counters["scan_matches"] = found;
}
} // namespace

BENCHMARK(BM_search_file)->Unit(benchmark::kMicrosecond)->UseManualTime()->MinTime(2.0);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!make_folder()) {
        fprintf(stderr, "bench_picker: cannot make the replay folder\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    // Both stay 0 when a command-line filter skips the benchmark, which also keeps the division
    // below from running on zero.
    if (search_us > 0 && bare_us > 0)
    {
        printf("searchFile %.1f us, bare scan %.1f us over %d names\n", search_us, bare_us, FILES);
        kvbench::report_ratio("file picker search", "a bare case-insensitive scan of the same "
                              "names", search_us / bare_us, LIMIT);
    }
    benchmark::Shutdown();
    for (DirFiles *d : dirfiles)
        delete d;
    dirfiles.clear();
    // The path is absolute, so the removal works although the process is still inside that folder.
    std::string cmd = "rm -rf '" + folder + "'";
    if (system(cmd.c_str()) != 0)
        fprintf(stderr, "bench_picker: %s left behind\n", folder.c_str());
    return 0;
}
