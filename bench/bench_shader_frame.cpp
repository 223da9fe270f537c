// A frame of the default grappling match at 1280 x 720: the shader
// renderer at its default options against the fixed-function renderer, in
// the same run and the same scene; then each pass's cost as a share of the
// shader renderer's frame (the frame with the pass on against the frame
// with it off), and the allocations a recorded frame makes. Run under
// xvfb-run with software GL.
#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "bench_gl_window.h"
#include "RenderShader.h"
#include "camera.h"
#include "drawstuff.h"
#include "kv_draw.h"
#include "kv_game.h"
#include "kv_game_camera.h"
#include "options.h"
#include "rules.h"
#include "sdl.h"
#include "string_util.h"
#include "struct.h"
#include "world.h"
#include "ZudiColor.h"

// Allocations counted while a frame is drawn: operator new and delete
// replaced by malloc and free (the pairing the compiler cannot see).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
static std::atomic<long> allocations{0};
static std::atomic<bool> counting{false};

void *operator new(size_t n)
{
    if (counting)
        allocations++;
    if (void *p = malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept
{
    free(p);
}
void operator delete(void *p, size_t) noexcept
{
    free(p);
}

namespace
{
const int W = 1280, H = 720;

bool open_window()
{
    return kvbench::open_gl_window("bench shader frame", W, H);
}

// The renderer chosen by "shaders", started, and a new default match.
bool start(int shaders)
{
    if (render)
        dsStopGraphics();
    options[OPT_SHADERS].value = shaders;
    dsStartGraphics();
    if (!render)
        return false;
    dsInit();
    init_world();
    game_rules_t rules;
    memset(&rules, 0, sizeof rules);
    init_game_rules(0, &rules);
    n_strncpyz(cur_mod, rules.mod, sizeof cur_mod);
    new_game(0, 0, &rules, 0);
    game_display = 0;
    camera_mode = 0;
    const float eye[3] = {0, -4, 2.5f}, target[3] = {0, 0, 1};
    for (int i = 0; i < 3; i++) {
        lookfrom[i] = eye[i];
        lookat[i] = target[i];
    }
    return shaders == 0 || dynamic_cast<RenderShader *>(render) != nullptr;
}

void step(int)
{
    draw_all(&game_rules, &net_gameinfo);
}

// One whole frame, finished by the GPU; milliseconds.
double one_frame()
{
    dsFunctions fns = {};
    fns.step = step;
    auto t0 = std::chrono::steady_clock::now();
    dsDrawFrame(W, H, &fns, 0);
    glFinish();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
        .count();
}

double median_frame(int runs)
{
    one_frame(); // textures and buffers settle
    std::vector<double> t;
    for (int i = 0; i < runs; i++)
        t.push_back(one_frame());
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

double frame_ms[2];

void frames(benchmark::State &state, int shaders)
{
    if (!open_window() || !start(shaders)) {
        state.SkipWithError("no GL window or no shader renderer");
        return;
    }
    one_frame();
    double total = 0;
    long n = 0;
    for (auto _ : state) {
        const double ms = one_frame();
        state.SetIterationTime(ms / 1000.0);
        total += ms;
        n++;
    }
    frame_ms[shaders] = n ? total / n : 0;
}

void BM_frame_fixed_function(benchmark::State &state)
{
    frames(state, 0);
}
void BM_frame_shader_renderer(benchmark::State &state)
{
    frames(state, 1);
}

BENCHMARK(BM_frame_fixed_function)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(BM_frame_shader_renderer)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

// Each pass switched off alone; its share is what the frame loses.
void pass_shares()
{
    if (!open_window() || !start(1)) {
        printf("no shader renderer: no pass shares\n");
        return;
    }
    struct Pass {
        const char *name;
        int *value;
        int on;
    };
    const bool sharp = zudiColor.sharp_shadow;
    std::vector<Pass> passes = {
        {"mirror (reflection)", &options[OPT_REFLECTION].value, 1},
        {"occlusion", &options[OPT_AMBIENTOCCLUSION].value, 1},
        {"traced reflections", &options[OPT_RAYTRACING].value, 1},
        {"blood (stains, fluid)", &options[OPT_BLOODSTAINS].value, 1},
        {"depth of field", &options[OPT_DEPTHOFFIELD].value, 1},
    };
    const int runs = 9;
    // All on, as a player with every effect would have it.
    std::vector<int> saved;
    for (Pass &p : passes) {
        saved.push_back(*p.value);
        *p.value = p.on;
    }
    options[OPT_FLUID].value = 1;
    zudiColor.sharp_shadow = true;
    const double all = median_frame(runs);
    printf("\nshader renderer, every pass on: %.2f ms a frame\n", all);
    zudiColor.sharp_shadow = false;
    const double no_shadow = median_frame(runs);
    zudiColor.sharp_shadow = true;
    printf("  %-24s %5.1f %%\n", "shadows", 100.0 * (all - no_shadow) / all);
    for (Pass &p : passes) {
        *p.value = 0;
        if (p.value == &options[OPT_BLOODSTAINS].value)
            options[OPT_FLUID].value = 0;
        const double without = median_frame(runs);
        *p.value = p.on;
        options[OPT_FLUID].value = 1;
        printf("  %-24s %5.1f %%\n", p.name, 100.0 * (all - without) / all);
    }
    // Allocations in one recorded frame.
    one_frame();
    allocations = 0;
    counting = true;
    one_frame();
    counting = false;
    printf("allocations in a drawn frame (shader renderer, every pass on): %ld\n",
           allocations.load());
    for (size_t i = 0; i < passes.size(); i++)
        *passes[i].value = saved[i];
    zudiColor.sharp_shadow = sharp;

    start(0);
    one_frame();
    allocations = 0;
    counting = true;
    one_frame();
    counting = false;
    printf("allocations in a drawn frame (fixed-function renderer): %ld\n", allocations.load());
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (frame_ms[0] > 0 && frame_ms[1] > 0)
        printf("\nframe at 1280 x 720: shader renderer %.2f ms, fixed-function %.2f ms "
               "(ratio %.1f)\n",
               frame_ms[1], frame_ms[0], frame_ms[1] / frame_ms[0]);
    pass_shares();
    if (render)
        dsStopGraphics();
    benchmark::Shutdown();
    return 0;
}
