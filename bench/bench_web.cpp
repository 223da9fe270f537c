// The frame's share of the web code (the download hand-over, the task and
// purchase polls, the HUD's queue size) while the download thread works
// off a download from a slow local peer (8 bytes every 50 ms) and checks
// 100 current files, against the same frame step beside an idle download
// thread. Wall time: a frame that waits for the lock the download thread
// holds spends no processor time, only time. The frame never waits for
// that lock, so the two stay within 1.2x. Run it on two cores (taskset -c
// A,B): on one, the download thread's own work would fall on the frame.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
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
const double LIMIT = 1.2;

// Frames in wall time, the median of blocks of 100.
template <class Step>
double time_frames(benchmark::State &state, Step step, kvbench::Part part)
{
    using clock = std::chrono::steady_clock;
    std::vector<double> blocks;
    for (auto _ : state) {
        const clock::time_point t0 = clock::now();
        {
            kvbench::Counted counted(part);
            for (int i = 0; i < 100; i++)
                step();
        }
        blocks.push_back(std::chrono::duration<double, std::nano>(clock::now() - t0).count() /
                         100);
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
    idle_ns = time_frames(state, frame_step, kvbench::BASELINE);
}
BENCHMARK(BM_FrameIdle);

void BM_FrameBesideDownloads(benchmark::State &state)
{
    Setup *s = setup();
    static bool offered = false;
    auto beside = [] {
        frame_step();
        kvbench::slow_down(idle_ns * 1e-9, LIMIT);
    };
    if (offered) {
        beside_ns = time_frames(state, beside, kvbench::MEASURED);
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
    beside_ns = time_frames(state, beside, kvbench::MEASURED);
    state.counters["queued"] = downloader_get_queue_size();
    state.counters["slow_download_in_flight"] =
        downloader_get_downloading_file() == "data/textures/t.tga";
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
                              "queued; wall time, median of blocks of 100 frames",
                              beside_ns / idle_ns, LIMIT);
    }
    benchmark::Shutdown();
    return 0;
}
