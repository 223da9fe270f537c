// The shader renderer's start (capability check, meshes, all programs
// compiled and linked, render targets) against its floor, the compile and
// link of every one of its programs on its own, summed, taken right before
// each start in the same window (the two alternate, so that both meet the
// same load; the median of the starts' ratios): what the start adds to the
// compiles is held to a fifth of them. The fixed-function renderer's start
// and the slowest ten programs are listed beside it. Run under
// xvfb-run with software GL. Mesa's shader cache is switched off so that
// every compile is a real one.
#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_gl_window.h"
#include "bench_report.h"
#include "RenderBasic.h"
#include "RenderShader.h"
#include "drawstuff.h"
#include "font.h"
#include "kv_shader_sources.h"
#include "kv_shaderloader.h"
#include "options.h"

namespace
{
const int W = 1280, H = 720;

double shader_ms = 0, fixed_ms = 0, programs_ms = 0;
const double LIMIT = 1.2;

// The window, with every compile a real one and the fonts loaded.
bool open_window()
{
    static bool fonts = false;
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    if (!kvbench::open_gl_window("bench shader start", W, H))
        return false;
    if (!fonts)
        InitKVFonts();
    fonts = true;
    return true;
}

// The compile and link of every program once, summed: the baseline of
// one start, taken right before it so that both meet the same load.
double compile_all_once()
{
    double sum = 0;
    for (const shader_entry_t *row = shaders; row->name; row++) {
        const char *first = row->item_effects ? feffects : row->prefix;
        unsigned vs = 0, fs = 0;
        auto t0 = std::chrono::steady_clock::now();
        unsigned p = load_shader_program(row->vertex, row->include, row->fragment, row->name, first,
                                         &vs, &fs);
        glFinish();
        sum += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                   .count();
        glDeleteShader(vs);
        glDeleteShader(fs);
        glDeleteProgram(p);
    }
    return sum;
}

std::vector<double> start_ratios;

// The renderer's Start alone: construction and Stop stay outside the time.
template <typename R> double timed_start(benchmark::State &state, int shaders)
{
    double total = 0;
    long runs = 0;
    for (auto _ : state) {
        options[OPT_SHADERS].value = shaders;
        double compiles = 0;
        if (shaders)
            compiles = compile_all_once();
        R *r = new R();
        render = r;
        auto t0 = std::chrono::steady_clock::now();
        bool ok = r->Start();
        glFinish();
        if (shaders)
            kvbench::slow_down(compiles * 1e-3, LIMIT);
        double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count();
        state.SetIterationTime(ms / 1000.0);
        r->Stop();
        delete r;
        render = nullptr;
        if (shaders && !ok) {
            state.SkipWithError("the shader renderer did not start");
            return 0;
        }
        total += ms;
        runs++;
        if (shaders && compiles > 0)
            start_ratios.push_back(ms / compiles);
    }
    return runs ? total / runs : 0;
}

void BM_start_shader_renderer(benchmark::State &state)
{
    if (!open_window()) {
        state.SkipWithError("no GL window");
        return;
    }
    shader_ms = timed_start<RenderShader>(state, 1);
}

void BM_start_fixed_function_renderer(benchmark::State &state)
{
    if (!open_window()) {
        state.SkipWithError("no GL window");
        return;
    }
    fixed_ms = timed_start<RenderBasic>(state, 0);
}

BENCHMARK(BM_start_fixed_function_renderer)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);
BENCHMARK(BM_start_shader_renderer)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// Each row built as the load builds it, five times, the median kept; the
// sum of the medians.
double program_times()
{
    struct Time {
        std::string name;
        double ms;
    };
    std::vector<Time> times;
    for (const shader_entry_t *row = shaders; row->name; row++) {
        const char *first = row->item_effects ? feffects : row->prefix;
        std::vector<double> runs;
        for (int i = 0; i < 5; i++) {
            unsigned vs = 0, fs = 0;
            auto t0 = std::chrono::steady_clock::now();
            unsigned p = load_shader_program(row->vertex, row->include, row->fragment, row->name,
                                             first, &vs, &fs);
            glFinish();
            runs.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                    .count());
            glDeleteShader(vs);
            glDeleteShader(fs);
            glDeleteProgram(p);
        }
        std::sort(runs.begin(), runs.end());
        std::string name = row->name;
        if (row->prefix[0])
            name += std::string(" (") + row->prefix + ")";
        name.erase(std::remove(name.begin(), name.end(), '\n'), name.end());
        times.push_back({name, runs[2]});
    }
    double sum = 0;
    for (const Time &t : times)
        sum += t.ms;
    std::sort(times.begin(), times.end(), [](const Time &a, const Time &b) { return a.ms > b.ms; });
    printf("compile and link of all %zu programs: %.1f ms; the slowest ten:\n", times.size(), sum);
    for (size_t i = 0; i < 10 && i < times.size(); i++)
        printf("  %-60s %7.2f ms\n", times[i].name.c_str(), times[i].ms);
    return sum;
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The floor first: the slowed start adds its multiple.
    if (open_window())
        programs_ms = program_times();
    benchmark::RunSpecifiedBenchmarks();
    if (shader_ms > 0 && fixed_ms > 0)
        printf("Start: shader renderer %.1f ms, fixed-function renderer %.2f ms\n", shader_ms,
               fixed_ms);
    if (!start_ratios.empty())
        kvbench::report_ratio("shader renderer start",
                              "the compile and link of each of its programs alone, summed, "
                              "taken right before each start; wall time, median of the 10 "
                              "starts' ratios",
                              kvbench::median_of(start_ratios), LIMIT);
    benchmark::Shutdown();
    return 0;
}
