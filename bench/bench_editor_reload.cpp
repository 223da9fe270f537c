// One edit in the world editor (an object's mass typed, the working copy
// written and loaded back into the match) beside loading the same world
// once as the console's world load does (read the file, start a new game),
// on the largest shipped world. The ratio shows what the editor adds to a
// plain load.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <guichan/event.hpp>

#include "dirfiles.h"
#include "gui/coregui.h"
#include "gui/modmaker.h"
#include "kv_game.h"
#include "kv_network.h"
#include "options.h"
#include "rules.h"
#include "sdl.h"
#include "struct.h"
#include "world.h"

namespace
{
const char *const WORLD = "pillars.kvm";
double edit_us = 0, load_us = 0;
CoreGui *gui = nullptr;

void BM_edit_against_load(benchmark::State &state)
{
    ModMaker *mm = gui->modmaker;
    double edit = 0, load = 0;
    int i = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        gcn::TextField *f = mm->getObjParam(13);
        mm->focusGained(gcn::Event(f));
        f->setText(std::to_string(1 + (i++ % 5)));
        mm->focusLost(gcn::Event(f));
        auto t1 = std::chrono::steady_clock::now();
        load_mod(WORLD);
        new_client_game();
        auto t2 = std::chrono::steady_clock::now();
        edit += std::chrono::duration<double, std::micro>(t1 - t0).count();
        load += std::chrono::duration<double, std::micro>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    edit_us = edit / (double)state.iterations();
    load_us = load / (double)state.iterations();
    state.counters["ratio"] = edit_us / load_us;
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
    if (edit_us > 0 && load_us > 0)
        printf("editor edit cycle (write + reload) %.0f us, baseline load_mod + new_client_game of "
               "%s %.0f us, ratio %.2f (target 1.5 at most)\n",
               edit_us, WORLD, load_us, edit_us / load_us);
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
