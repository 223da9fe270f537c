// One edit in the world editor (an object's mass typed, the working copy
// written and loaded back into the match) beside loading the same world
// once as the console's /loadmod does (the configured world named, a new
// game that reads it), on the largest shipped world. The ratio shows what
// the editor adds to a plain load. After each load the editor's working
// copy is put back in use, untimed, so that every edit starts from the
// editor's own world and rules.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <guichan/event.hpp>

#include "bench_report.h"
#include "dirfiles.h"
#include "gui/coregui.h"
#include "gui/modmaker.h"
#include "kv_console.h"
#include "kv_game.h"
#include "kv_network.h"
#include "options.h"
#include "player_customs.h"
#include "rules.h"
#include "sdl.h"
#include "struct.h"
#include "world.h"

namespace
{
const char *const WORLD = "pillars.kvm";
double edit_us = 0, load_us = 0, edit_median = 0, load_median = 0;
const double LIMIT = 1.5;
CoreGui *gui = nullptr;

// The two sides as functions of their own, for an instruction count of
// each (callgrind's inclusive cost).
__attribute__((noinline)) void edit_mass(ModMaker *mm, int mass)
{
    gcn::TextField *f = mm->getObjParam(13);
    mm->focusGained(gcn::Event(f));
    f->setText(std::to_string(mass));
    mm->focusLost(gcn::Event(f));
}

__attribute__((noinline)) void console_load(const char *world)
{
    api_load_mod(world);
}

__attribute__((noinline)) void back_to_working_copy()
{
    join_customs_threads();
    api_load_mod("modmaker.kvm");
    join_customs_threads();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_edit_against_load(benchmark::State &state)
{
    ModMaker *mm = gui->modmaker;
    std::vector<double> edits, loads;
    int i = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        edit_mass(mm, 1 + (i++ % 5));
        // The slowed edit carries the limit's multiple of the last load.
        kvbench::slow_down(loads.empty() ? 0 : loads.back() * 1e-6, LIMIT);
        auto t1 = std::chrono::steady_clock::now();
        console_load(WORLD);
        auto t2 = std::chrono::steady_clock::now();
        // Back to the working copy as the console would load it (read, not
        // written again: a modder's edits come seconds apart, not a
        // millisecond after another write of the same file). A new game
        // hands the players' items to worker threads: they end here, so
        // that neither side pays for the other's. Untimed.
        back_to_working_copy();
        edits.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        loads.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    edit_us = std::accumulate(edits.begin(), edits.end(), 0.0) / (double)edits.size();
    load_us = std::accumulate(loads.begin(), loads.end(), 0.0) / (double)loads.size();
    edit_median = median(edits);
    load_median = median(loads);
    state.counters["ratio"] = edit_median / load_median;
}
} // namespace

BENCHMARK(BM_edit_against_load)->Unit(benchmark::kMicrosecond)->UseManualTime()->MinTime(2.0);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    char tmpl[] = "/tmp/kvbench_editor.XXXXXX";
    if (!mkdtemp(tmpl))
        return 1;
    const std::string folder = tmpl;
    mkdir((folder + "/data").c_str(), 0755);
    mkdir((folder + "/data/mod").c_str(), 0755);
    {
        FILE *in = fopen(KV_SOURCE_DIR "/resources/data/mod/pillars.kvm", "rb");
        FILE *out = fopen((folder + "/data/mod/pillars.kvm").c_str(), "wb");
        if (!in || !out)
            return 1;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, in)) > 0)
            fwrite(buf, 1, n, out);
        fclose(in);
        fclose(out);
    }
    if (chdir(folder.c_str()) != 0)
        return 1;
    for (int i = 0; i < 9; i++)
        dirfiles.push_back(new DirFiles());
    options[OPT_WIDTH].value = 1280;
    options[OPT_HEIGHT].value = 720;
    set_num_history(1200);
    get_gamestate()->replay_version = 13;
    init_world();
    init_game_rules(0, get_cfg_game_rules());
    get_gamestate()->game_type = 0;
    new_client_game();
    gui = new CoreGui();
    snprintf(get_cfg_game_rules()->mod, 256, "%s", WORLD);
    gui->modmaker->open();

    benchmark::RunSpecifiedBenchmarks();
    if (edit_us > 0 && load_us > 0) {
        printf("editor edit cycle (write + reload) median %.0f us (mean %.0f), baseline /loadmod "
               "of %s median %.0f us (mean %.0f), ratio of means %.2f\n",
               edit_median, edit_us, WORLD, load_median, load_us, edit_us / load_us);
        kvbench::report_ratio("world editor edit cycle (write and reload)",
                              "the console's /loadmod of the same world, same process; wall "
                              "time, ratio of the medians",
                              edit_median / load_median, LIMIT);
    }
    benchmark::Shutdown();
    gui->modmaker->close();
    delete gui;
    destroy_ode_world();
    for (DirFiles *d : dirfiles)
        delete d;
    dirfiles.clear();
    std::string cmd = "rm -rf '" + folder + "'";
    if (system(cmd.c_str()) != 0)
        fprintf(stderr, "bench_editor_reload: %s left behind\n", folder.c_str());
    return 0;
}
