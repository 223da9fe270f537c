// A frame step while the room list is being fetched from a directory that
// stopped in the middle of its stream must cost what an idle frame costs.
// Two runs of the same frame step in one process: no refresh (the
// baseline), and a refresh in flight against a local directory that sent
// a few rooms and half a line and then went silent; their ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <vector>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "bench_report.h"
#include "beatdown.h"
#include "bench_frames.h"
#include "kv_browser.h"
#include "kv_game.h"
#include "kv_network.h"
#include "rules.h"
#include "sdl.h"
#include "side_hosts.h"
#include "simloop.h"
#include "struct.h"
#include "world.h"

namespace
{

double per_frame[2];
Browser *stalled = nullptr;
const int MATCH_FRAMES = 1000;
game_rules_t bench_rules;

void ensure_world()
{
    static bool built = false;
    if (built)
        return;
    built = true;
    kvbench::build_frame_world(MATCH_FRAMES, 0, &bench_rules);
    set_game_browser(new Browser());
}

// A free-play match in its turn: every frame steps the world.
void restart_match()
{
    new_game(0, 0, &bench_rules, 0);
    run_frame(MATCH_FRAMES - 10);
}

void run_frames(benchmark::State &state, int slot)
{
    per_frame[slot] = kvbench::mean_frame_ns(state, MATCH_FRAMES, restart_match);
}

void BM_frame_idle(benchmark::State &state)
{
    ensure_world();
    run_frames(state, 0);
}

void BM_frame_refresh_stalled(benchmark::State &state)
{
    ensure_world();
    int port;
    int lfd = kvbench::listen_local(4, &port);
    char address[64];
    snprintf(address, sizeof address, "127.0.0.1:%i", port);
    set_side_host("directory", address);
    Browser *b = get_browser();
    b->set_time_limit(3600);
    b->refreshMaster();
    int peer = accept(lfd, nullptr, nullptr);
    std::string stream;
    for (int i = 0; i < 20; i++)
        stream += "KAVOSLAM 0;\nSERVER 0;127.0.0.1:20184 room" + std::to_string(i) +
                  "\nINFO 2;8\nCLIENTS 0;uke\ttori\nDESC 0;a room\n";
    stream += "DESC 0;this line never ";
    send(peer, stream.data(), stream.size(), 0);
    for (int i = 0; i < 200; i++) {
        simLoop(0);
        usleep(1000);
    }
    run_frames(state, 1);
    if (!b->refreshing())
        state.SkipWithError("the refresh did not stay in flight");
    // The peer and its refresh stay for the alternating passes of main.
    stalled = b;
    close(lfd);
}

const double LIMIT = 1.2;

// Mean ns of frames frame steps with the given browser polled; `extra_ns`
// is burnt after each step under KVBENCH_SLOWED.
double pass(Browser *b, int frames, double extra_ns = 0)
{
    set_game_browser(b);
    using clock = std::chrono::steady_clock;
    double total = 0;
    for (int i = 0; i < frames; i++) {
        worldstate_t *w = get_worldstate();
        if (w->turn_frame <= 2 || w->game_over || w->match_frame >= MATCH_FRAMES - 20)
            restart_match();
        auto t0 = clock::now();
        simLoop(0);
        kvbench::slow_down(extra_ns * 1e-9, LIMIT);
        total += std::chrono::duration<double, std::nano>(clock::now() - t0).count();
    }
    return total / frames;
}

// On a busy machine one long run of each is at the mercy of the load:
// passes of the two alternate (the order flips every pass) and the median
// of their ratios is taken.
double alternating_ratio(int passes, int frames)
{
    Browser *idle = new Browser();
    std::vector<double> ratios;
    for (int i = 0; i < passes; i++) {
        double a, b;
        if (i % 2) {
            b = pass(stalled, frames, per_frame[0]);
            a = pass(idle, frames);
        } else {
            a = pass(idle, frames);
            b = pass(stalled, frames, per_frame[0]);
        }
        ratios.push_back(b / a);
    }
    set_game_browser(stalled);
    std::sort(ratios.begin(), ratios.end());
    return ratios[ratios.size() / 2];
}

BENCHMARK(BM_frame_idle)->MinTime(1.0);
BENCHMARK(BM_frame_refresh_stalled)->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (per_frame[0] > 0)
        printf("one run each, mean ns per frame, refresh in flight / idle: %.3f\n",
               per_frame[1] / per_frame[0]);
    if (stalled && stalled->refreshing() && per_frame[0] > 0)
        kvbench::report_ratio("frame step, room list refresh stalled in flight",
                              "the same frame step with no refresh, same process; wall time, "
                              "median of 21 alternating passes of 300 frames",
                              alternating_ratio(21, 300), LIMIT);
    benchmark::Shutdown();
    return 0;
}
