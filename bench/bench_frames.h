// The frame-step timing that the network benchmarks share: simLoop timed
// frame by frame, the match restarted (untimed) before it runs out.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

#include "simloop.h"
#include "struct.h"

namespace kvbench
{

// Mean nanoseconds of one frame step over the benchmark's iterations;
// restart() sets a match up again whenever fewer than 20 of match_frames
// are left (or it is over or between turns).
template <typename Restart>
double mean_frame_ns(benchmark::State &state, int match_frames, Restart restart)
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
        simLoop(0);
        total += std::chrono::duration<double, std::nano>(clock::now() - t0).count();
        frames++;
    }
    double mean = frames ? total / frames : 0;
    state.counters["ns_per_frame"] = mean;
    return mean;
}

} // namespace kvbench
