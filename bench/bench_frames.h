// The frame-step timing that the network benchmarks share: simLoop timed
// frame by frame, the match restarted (untimed) before it runs out.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "bench_report.h"
#include "kv_game.h"
#include "kv_network.h"
#include "rules.h"
#include "sdl.h"
#include "simloop.h"
#include "struct.h"
#include "world.h"

namespace kvbench
{

// The built-in world, the settings' rules and rules of game type
// `rules_type` for matches of match_frames frames, and a game connection.
inline void build_frame_world(int match_frames, int rules_type, game_rules_t *rules)
{
    set_num_history(match_frames + 64);
    init_world();
    strcpy(cur_mod, "classic");
    init_game_rules(0, &cfg_game_rules);
    init_game_rules(1, &game_multi_rules);
    cfg_game_rules.matchframes = match_frames;
    init_game_rules(rules_type, rules);
    rules->matchframes = match_frames;
    network = new Network();
}

// A listening socket on 127.0.0.1 at a port the system picks.
inline int listen_local(int backlog, int *port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, (struct sockaddr *)&a, sizeof a);
    listen(fd, backlog);
    socklen_t len = sizeof a;
    getsockname(fd, (struct sockaddr *)&a, &len);
    *port = ntohs(a.sin_port);
    return fd;
}

// Mean nanoseconds of one frame step over the benchmark's iterations;
// restart() sets a match up again whenever fewer than 20 of match_frames
// are left (or it is over or between turns).
// `part` marks the frames for the instruction counts (bench_report.h).
template <typename Restart>
double mean_frame_ns(benchmark::State &state, int match_frames, Restart restart, Part part = OTHER)
{
    using clock = std::chrono::steady_clock;
    long frames = 0;
    double total = 0;
    restart();
    for (auto _ : state) {
        worldstate_t *w = get_worldstate();
        if (w->turn_frame <= 2 || w->game_over || w->match_frame >= match_frames - 20) {
            state.PauseTiming();
            restart();
            state.ResumeTiming();
        }
        auto t0 = clock::now();
        {
            Counted counted(part);
            simLoop(0);
        }
        total += std::chrono::duration<double, std::nano>(clock::now() - t0).count();
        frames++;
    }
    double mean = frames ? total / frames : 0;
    state.counters["ns_per_frame"] = mean;
    return mean;
}

} // namespace kvbench
