// The frame step online must cost what it costs offline: a server that
// stopped in the middle of a line, or a connection still waiting on a
// server whose queue is full, may not slow the frames down. Three runs of
// the same frame step (no connection, a silent peer after half a line, a
// connect pending on a full backlog) and their ratios to the first. The
// network's share of a frame is a few hundred instructions in millions, far
// below what wall-clock means of different frames can see, so the network
// step of each state is also timed on its own, in processor time, and
// weighed against the unconnected frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "bench_report.h"
#include "beatdown.h"
#include "bench_frames.h"
#include "kv_game.h"
#include "kv_network.h"
#include "rules.h"
#include "sdl.h"
#include "simloop.h"
#include "struct.h"
#include "world.h"

namespace
{

double per_frame[3], per_poll[3];
// A match long enough for the frames measured between two restarts.
const int MATCH_FRAMES = 1000;
game_rules_t bench_rules;

void ensure_world()
{
    static bool built = false;
    if (built)
        return;
    built = true;
    kvbench::build_frame_world(MATCH_FRAMES, 1, &bench_rules);
    bench_rules.numplayers = 2;
}

// A server match in its turn: every frame steps the world, as while the
// players watch a turn run.
void restart_match()
{
    new_game(1, 0, &bench_rules, 0);
    run_frame(MATCH_FRAMES - 10);
}

// Frames until the connection is up (or a few seconds passed).
void settle(bool want_up)
{
    for (int i = 0; i < 3000 && net_is_connected() != (want_up ? 1 : 0); i++) {
        simLoop(0);
        usleep(1000);
    }
}

void run_frames(benchmark::State &state, int slot)
{
    // For the instruction counts the unconnected frame is the baseline.
    per_frame[slot] = kvbench::mean_frame_ns(state, MATCH_FRAMES, restart_match,
                                             slot == 0 ? kvbench::BASELINE : kvbench::OTHER);
}

// What the frame step does for the network, and nothing else: a pending
// connect polled, and when connected the server's lines read and the ping
// sent when due.
__attribute__((noinline)) void network_step()
{
    net_poll_connect();
    if (get_gamestate()->game_type == 1 && network && network->is_connected())
        checkNetworkTraffic();
}

void time_network_step(benchmark::State &state, int slot)
{
    std::vector<double> each;
    const int block = 1000;
    // After the frames: the same state, its steps in blocks.
    for (int round = 0; round < 201; round++) {
        const double t0 = kvbench::thread_cpu_seconds();
        for (int i = 0; i < block; i++) {
            // The network step of a connected state is the code measured.
            kvbench::Counted part(slot > 0 ? kvbench::MEASURED : kvbench::OTHER);
            network_step();
            if (kvbench::slowed())
                kvbench::burn(0.05 * per_frame[0] * 1e-9);
        }
        const double t1 = kvbench::thread_cpu_seconds();
        each.push_back((t1 - t0) / block * 1e9);
    }
    per_poll[slot] = kvbench::median_of(each);
    state.counters["ns_per_step"] = per_poll[slot];
}

void BM_frame_unconnected(benchmark::State &state)
{
    ensure_world();
    net_close();
    get_gamestate()->game_type = 1;
    run_frames(state, 0);
    time_network_step(state, 0);
}

void BM_frame_silent_peer(benchmark::State &state)
{
    ensure_world();
    int port;
    int lfd = kvbench::listen_local(4, &port);
    char address[64];
    snprintf(address, sizeof address, "127.0.0.1:%i", port);
    net_connect(address);
    int peer = accept(lfd, nullptr, nullptr);
    settle(true);
    // Half a line, then nothing more: the reader keeps it and waits.
    const char half[] = "SAY 0;this line never ends";
    send(peer, half, sizeof half - 1, 0);
    get_gamestate()->game_type = 1;
    run_frames(state, 1);
    time_network_step(state, 1);
    if (!net_is_connected())
        state.SkipWithError("the silent peer's connection was lost");
    net_close();
    close(peer);
    close(lfd);
}

void BM_frame_connect_pending(benchmark::State &state)
{
    ensure_world();
    int port;
    int lfd = kvbench::listen_local(0, &port);
    struct sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons((uint16_t)port);
    // Connections nobody accepts fill the queue; the next one waits.
    std::vector<int> fillers;
    for (int i = 0; i < 8; i++) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        connect(fd, (struct sockaddr *)&a, sizeof a);
        fillers.push_back(fd);
    }
    char address[64];
    snprintf(address, sizeof address, "127.0.0.1:%i", port);
    net_connect(address);
    get_gamestate()->game_type = 1;
    run_frames(state, 2);
    time_network_step(state, 2);
    if (!network->is_connecting())
        state.SkipWithError("the connection did not stay pending");
    net_close();
    for (int fd : fillers)
        close(fd);
    close(lfd);
}

BENCHMARK(BM_frame_unconnected)->MinTime(1.0);
BENCHMARK(BM_frame_silent_peer)->MinTime(1.0);
BENCHMARK(BM_frame_connect_pending)->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (per_frame[0] > 0) {
        printf("frames, wall-clock means over different frames: silent peer / unconnected %.3f, "
               "connect pending / unconnected %.3f\n",
               per_frame[1] / per_frame[0], per_frame[2] / per_frame[0]);
        const char *how = "an unconnected frame; the network step timed apart (processor "
                          "time, median of blocks of 1000) and added to it";
        const char *state[] = {"unconnected", "a silent peer", "a connect pending"};
        for (int i = 0; i < 3; i++) {
            printf("network step, %s: %.0f ns\n", state[i], per_poll[i]);
            if (i > 0) {
                const std::string what = std::string("frame with ") + state[i];
                kvbench::report_ratio(what.c_str(), how,
                                      (per_frame[0] + per_poll[i]) / per_frame[0], 1.02);
            }
        }
    }
    benchmark::Shutdown();
    return 0;
}
