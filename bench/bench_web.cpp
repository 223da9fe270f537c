// The frame's share of the web code (the download hand-over, the task and
// purchase polls, the HUD's queue size) while the download thread works
// off a trickled download and checks 100 current files, against the same
// frame step beside an idle download thread. The thread takes the download
// lock only for short steps, so the two should stay within 1.2x.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "../tests/https_peer.h"
#include "bench_report.h"
#include "OVCurl.h"
#include "downloader.h"
#include "lua_network.h"
#include "md5sum.h"
#include "purchase.h"

namespace
{

struct Setup {
    kvtest::TempDir dir;
    kvtest::HttpsPeer *peer = nullptr;
    std::unique_ptr<kvtest::ChangeDir> cd;
    std::atomic<bool> running{true};
    std::thread thread;

    Setup()
    {
        mkdir((dir.path() + "/srv").c_str(), 0777);
        mkdir((dir.path() + "/res").c_str(), 0777);
        peer = new kvtest::HttpsPeer(
            dir.path() + "/srv",
            R"({"/trickle": {"trickle": 0.05, "chunk": 8, "repeat": {"byte": "t", "count": 100000}}})",
            dir.path() + "/res/cacert.pem");
        cd.reset(new kvtest::ChangeDir(dir.path() + "/res"));
        set_web_hosts(peer->base().c_str(), peer->base().c_str(), peer->base().c_str());
        downloader_init();
        lua_network_init();
        purchase_init();
        thread = std::thread([this] {
            while (running)
                downloader_update();
        });
    }
    ~Setup()
    {
        running = false;
        thread.join();
        downloader_delete();
        lua_network_delete();
        purchase_delete();
        cd.reset();
        delete peer;
    }
};

Setup *setup()
{
    static Setup s;
    return &s;
}

double idle_ns = 0, beside_ns = 0;

// Frames in processor time, the median of blocks of 100.
template <class Step> double time_frames(benchmark::State &state, Step step)
{
    std::vector<double> blocks;
    for (auto _ : state) {
        const double t0 = kvbench::thread_cpu_seconds();
        for (int i = 0; i < 100; i++)
            step();
        blocks.push_back((kvbench::thread_cpu_seconds() - t0) / 100 * 1e9);
    }
    return kvbench::median_of(blocks);
}

void frame_step()
{
    downloader_complete_callback_async();
    lua_network_update();
    purchase_update();
    benchmark::DoNotOptimize(downloader_get_queue_size());
}

void BM_FrameIdle(benchmark::State &state)
{
    setup();
    downloader_clear_queue();
    idle_ns = time_frames(state, frame_step);
}
BENCHMARK(BM_FrameIdle);

void BM_FrameBesideDownloads(benchmark::State &state)
{
    Setup *s = setup();
    static bool offered = false;
    if (offered) {
        beside_ns = time_frames(state, frame_step);
        return;
    }
    offered = true;
    // 100 current files (1 MiB each, so the checks take real time) and a
    // download that trickles for the whole run.
    std::string data(1 << 20, 'x');
    char sum[33];
    mdbuf(data.c_str(), sum, sizeof sum);
    mkdir("data", 0777);
    mkdir("data/textures", 0777);
    for (int i = 0; i < 100; i++)
        kvtest::write_file("data/textures/f" + std::to_string(i) + ".tga", data);
    for (int i = 0; i < 100; i++)
        downloader_push_ugc(
            (s->peer->base() + "/x data/textures/f" + std::to_string(i) + ".tga " + sum).c_str());
    downloader_push_ugc((s->peer->base() + "/trickle data/textures/t.tga 0").c_str());
    beside_ns = time_frames(state, [] {
        frame_step();
        if (kvbench::slowed())
            kvbench::burn(idle_ns * 1e-9);
    });
    state.counters["queued"] = downloader_get_queue_size();
}
BENCHMARK(BM_FrameBesideDownloads);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    if (idle_ns > 0 && beside_ns > 0) {
        printf("web services' frame step: idle %.0f ns, beside 101 downloads %.0f ns\n", idle_ns,
               beside_ns);
        kvbench::report_ratio("frame step beside downloads", "the same step with no download "
                              "queued; processor time, median of blocks of 100 frames",
                              beside_ns / idle_ns, 0);
    }
    benchmark::Shutdown();
    return 0;
}
