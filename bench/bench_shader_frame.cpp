// A grappling frame of a stepped match at 1280 x 720 in the game's own
// window (its pixel format with the default options: four samples a
// pixel): the shader renderer against the fixed-function renderer drawing
// the same frames, in blocks that alternate between the two, held to
// twice the fixed-function frame; then each pass's cost as a share of the
// shader renderer's frame with every pass on, from pairs of frames with
// the pass on and off drawn one after the other (the median of the pairs),
// and the allocations a recorded frame makes. Run under xvfb-run with
// software GL.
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

#include "bench_report.h"
#include "bench_resources.h"
#include "bench_util.h"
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
#include "beatdown.h"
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
const int BOUT_FRAMES = 400;
const double LIMIT = 2.0;
game_rules_t bench_rules;

// The game's own window over a linked copy of the resources folder (the
// shader renderer's start writes its report line there).
bool open_window()
{
    if (gameWindow)
        return true;
    char tmpl[] = "/tmp/kvbench.XXXXXX";
    const char *view = mkdtemp(tmpl);
    if (!view)
        return false;
    std::string link = "cp -rs '" + kvbench::resources_dir() + "/.' '" + view + "' && rm -f '" +
                       view + "/data/stats.dat'";
    if (system(link.c_str()) != 0 || chdir(view) != 0 || SDL_Init(SDL_INIT_VIDEO) != 0)
        return false;
    resizeMainWindow(W, H);
    if (!gameWindow)
        return false;
    glewInit();
    options[OPT_GLEEINIT].value = 1;
    return true;
}

// The renderer chosen by "shaders" started; false when it is not the one
// asked for.
bool use_renderer(int shaders)
{
    if (render)
        dsStopGraphics();
    options[OPT_SHADERS].value = shaders;
    dsStartGraphics();
    if (!render)
        return false;
    dsInit();
    return shaders == 0 || dynamic_cast<RenderShader *>(render) != nullptr;
}

int turn = 0;
long bout_frame = 0;

// The match one frame on; a new bout before this one runs out.
void advance()
{
    if (++bout_frame % (BOUT_FRAMES - 20) == 0) {
        new_game(0, 0, &bench_rules, 0);
        turn = 0;
        bout_frame = 1;
    }
    kvbench::to_next_frame(&turn);
    step_game(0);
}

// A match of the built-in world stepped into its bout until the two
// fighters hold each other, watched from the side.
void start_match()
{
    static bool built = false;
    if (built)
        return;
    built = true;
    set_num_history(BOUT_FRAMES + 16);
    init_world();
    strcpy(cur_mod, "classic");
    kvbench::bout_rules(&bench_rules, BOUT_FRAMES + 10);
    new_game(0, 0, &bench_rules, 0);
    game_display = 0;
    camera_mode = 0;
    const float eye[3] = {0, -4, 2.5f}, target[3] = {0, 0, 1};
    for (int i = 0; i < 3; i++) {
        lookfrom[i] = eye[i];
        lookat[i] = target[i];
    }
    for (int i = 0; i < 60; i++)
        advance();
}

void step(int)
{
    draw_all(&game_rules, &net_gameinfo);
}

// One whole frame, finished by the GPU; milliseconds.
double one_frame(double slowed_ms = 0)
{
    dsFunctions fns = {};
    fns.step = step;
    auto t0 = std::chrono::steady_clock::now();
    dsDrawFrame(W, H, &fns, 0);
    glFinish();
    kvbench::slow_down(slowed_ms * 1e-3, LIMIT);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
        .count();
}

double median_frame(int runs, double slowed_ms = 0)
{
    one_frame(); // textures and buffers settle
    std::vector<double> t;
    for (int i = 0; i < runs; i++)
        t.push_back(one_frame(slowed_ms));
    return kvbench::median_of(t);
}

double frame_ms[2], renderer_ratio = 0;
int samples = 0;

// Blocks of frames of each renderer in turn, the match stepped on
// between blocks; the ratio is the median of the blocks'.
void BM_shader_against_fixed_function(benchmark::State &state)
{
    if (!open_window() || !use_renderer(0)) {
        state.SkipWithError("no GL window");
        return;
    }
    start_match();
    std::vector<double> ratios, fixed, shader;
    for (auto _ : state) {
        for (int i = 0; i < 5; i++)
            advance();
        if (!use_renderer(0)) {
            state.SkipWithError("the fixed-function renderer did not start");
            return;
        }
        const double f = median_frame(5);
        if (!use_renderer(1)) {
            state.SkipWithError("no shader renderer");
            return;
        }
        const double sh = median_frame(5, f);
        fixed.push_back(f);
        shader.push_back(sh);
        ratios.push_back(sh / f);
        state.SetIterationTime(sh / 1000.0);
    }
    frame_ms[0] = kvbench::median_of(fixed);
    frame_ms[1] = kvbench::median_of(shader);
    renderer_ratio = kvbench::median_of(ratios);
    SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &samples);
    state.counters["ratio"] = renderer_ratio;
    state.counters["samples_a_pixel"] = samples;
    state.counters["match_frame"] = get_worldstate()->match_frame;
}
BENCHMARK(BM_shader_against_fixed_function)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kvbench::frames_or(5));

// The share of the frame that a switch takes: pairs of frames, the switch
// on and off in turn (which goes first alternates), the median of the
// pairs' shares.
template <typename Set> double share_of(Set set, int pairs)
{
    std::vector<double> shares;
    for (int i = 0; i < pairs; i++) {
        double on, off;
        set(i % 2 == 0);
        one_frame(); // what the switch changed settles
        const double first = one_frame();
        set(i % 2 != 0);
        one_frame();
        const double second = one_frame();
        on = i % 2 == 0 ? first : second;
        off = i % 2 == 0 ? second : first;
        shares.push_back((on - off) / on);
    }
    set(true);
    return kvbench::median_of(shares);
}

// Each pass switched off alone against every pass on.
void pass_shares()
{
    if (!open_window() || !use_renderer(1)) {
        printf("no shader renderer: no pass shares\n");
        return;
    }
    start_match();
    struct Pass {
        const char *name;
        int *value;
    };
    const bool sharp = zudiColor.sharp_shadow;
    std::vector<Pass> passes = {
        {"mirror (reflection)", &options[OPT_REFLECTION].value},
        {"occlusion", &options[OPT_AMBIENTOCCLUSION].value},
        {"traced reflections", &options[OPT_RAYTRACING].value},
        {"blood (stains, fluid)", &options[OPT_BLOODSTAINS].value},
        {"depth of field", &options[OPT_DEPTHOFFIELD].value},
    };
    const int pairs = kvbench::frames_or(9);
    // All on, as a player with every effect would have it.
    std::vector<int> saved;
    for (Pass &p : passes) {
        saved.push_back(*p.value);
        *p.value = 1;
    }
    const int fluid = options[OPT_FLUID].value;
    options[OPT_FLUID].value = 1;
    zudiColor.sharp_shadow = true;
    const double all = median_frame(pairs);
    printf("\nshader renderer, every pass on: %.2f ms a frame (match frame %d)\n", all,
           get_worldstate()->match_frame);
    printf("  each pass's share of it, median of %d pairs of frames with it on and off:\n",
           pairs);
    int below_zero = 0;
    auto show = [&](const char *name, double share) {
        printf("  %-24s %5.1f %%%s\n", name, 100.0 * share,
               share < 0 ? "  (below zero: the pass costs less than the noise of the pairs)"
                         : "");
        below_zero += share < 0;
    };
    fflush(stdout);
    show("shadows", share_of([](bool on) { zudiColor.sharp_shadow = on; }, pairs));
    for (Pass &p : passes) {
        int *value = p.value;
        const bool blood = value == &options[OPT_BLOODSTAINS].value;
        show(p.name, share_of(
                         [&](bool on) {
                             *value = on;
                             if (blood)
                                 options[OPT_FLUID].value = on;
                         },
                         pairs));
    }
    printf("  shares below zero: %d\n", below_zero);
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
    options[OPT_FLUID].value = fluid;
    zudiColor.sharp_shadow = sharp;

    use_renderer(0);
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
    if (renderer_ratio > 0) {
        printf("\ngrappling frame at 1280 x 720, %d samples a pixel: shader renderer %.2f ms, "
               "fixed-function %.2f ms\n",
               samples, frame_ms[1], frame_ms[0]);
        kvbench::report_ratio("shader renderer frame, default options",
                              "the fixed-function renderer's frame of the same grappling "
                              "frames in the game's window; wall time, median of alternating "
                              "blocks",
                              renderer_ratio, LIMIT);
    }
    if (!getenv("KVBENCH_COUNT"))
        pass_shares();
    if (render)
        dsStopGraphics();
    benchmark::Shutdown();
    return 0;
}
