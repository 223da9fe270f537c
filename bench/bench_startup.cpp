// Start-up to the first drawn frame: the program from its start to its
// first buffer swap, beside a minimal program in the same run that opens
// the same window with its SDL renderer and GL context, the audio device,
// the six fonts and the sound effects, clears and swaps. Each run is a new
// process (this executable again, as one or the other); the runs of the two
// alternate and the figures are their medians. Needs a display (run it
// under xvfb-run) and build/resources beside this executable.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <dirent.h>
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_resources.h"
#include "BoolFuncDisable.h"
#include "BoolFuncEnable.h"
#include "options.h"
#include "sdl.h"

// The first swap of a drawn frame ends a child run: the frame is on
// screen. Both ways the program can show a frame are caught here, ahead of
// the SDL library. The game shows its new window cleared to white before
// it loads anything; that swap is not a drawn frame and is let through.
static int swaps_to_let_through = 0;

static void first_frame_shown()
{
    if (swaps_to_let_through > 0) {
        swaps_to_let_through--;
        return;
    }
    fflush(nullptr);
    _exit(0);
}

extern "C" void SDL_GL_SwapWindow(SDL_Window *window)
{
    using swap_fn = void (*)(SDL_Window *);
    static swap_fn real = (swap_fn)dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    real(window);
    first_frame_shown();
}

extern "C" void SDL_RenderPresent(SDL_Renderer *r)
{
    using present_fn = void (*)(SDL_Renderer *);
    static present_fn real = (present_fn)dlsym(RTLD_NEXT, "SDL_RenderPresent");
    real(r);
    first_frame_shown();
}

namespace
{

using kvbench::resources_dir;

// The game as its main starts it, in a fresh copy of the resources (it
// writes its settings there).
int child_game(const char *root)
{
    setenv("KAVOSLAM_ROOT", root, 1);
    if (chdir(root) != 0)
        return 1;
    swaps_to_let_through = 1;
    BoolFuncs[0] = new BoolFuncDisable();
    BoolFuncs[1] = new BoolFuncEnable();
    char name[] = "kavoslam";
    char *argv[] = {name, nullptr};
    mainx(1, argv);
    return 2; // ended without showing a frame
}

// What the game's start-up cannot do without: the same window, renderer and
// GL context, the audio device, the fonts and the sound files.
int child_minimal(const char *root)
{
    if (chdir(root) != 0)
        return 1;
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        return 1;
    if (Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 8192) != 0)
        return 1;
    Mix_AllocateChannels(64);
    TTF_Init();
    const char *fonts[] = {"kavoslam.ttf", "ascii.ttf", "misc.ttf",
                           "locale.ttf",   "kanji.ttf", "chinese.ttf"};
    std::vector<TTF_Font *> open;
    for (const char *f : fonts)
        open.push_back(TTF_OpenFont((std::string("data/fonts/") + f).c_str(), 24));
    std::vector<Mix_Chunk *> sounds;
    for (const char *sub : {"data/sounds/", "data/sounds/female/"}) {
        DIR *d = opendir(sub);
        if (!d)
            continue;
        while (dirent *e = readdir(d)) {
            const char *dot = strrchr(e->d_name, '.');
            if (dot && strcmp(dot, ".wav") == 0)
                sounds.push_back(Mix_LoadWAV((std::string(sub) + e->d_name).c_str()));
        }
        closedir(d);
    }
    // The window's pixel format as the game asks for it with its default
    // options: 16-bit depth without shaders, 8 bits a channel with alpha,
    // four samples a pixel ("antialiasing" 1). The samples cost the most
    // with a software renderer: a window without them would not be the
    // same window.
    const bool shaders = options[OPT_SHADERS].value != 0;
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, shaders ? 24 : 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, shaders ? 8 : 0);
    for (SDL_GLattr a : {SDL_GL_RED_SIZE, SDL_GL_GREEN_SIZE, SDL_GL_BLUE_SIZE, SDL_GL_ALPHA_SIZE})
        SDL_GL_SetAttribute(a, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    const bool aa = options[OPT_ANTIALIASING].value != 0;
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, aa ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, aa ? 4 : 0);
    SDL_GL_SetAttribute(SDL_GL_ACCELERATED_VISUAL, 1);
    SDL_SetHint("SDL_RENDER_DRIVER", "opengl");
    SDL_Window *window = nullptr;
    SDL_Renderer *renderer = nullptr;
    if (SDL_CreateWindowAndRenderer(options[OPT_WIDTH].value, options[OPT_HEIGHT].value,
                                    SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI, &window,
                                    &renderer) != 0)
        return 1;
    SDL_GL_CreateContext(window);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_RenderPresent(renderer);
    return 2;
}

// Wall time of one child run from its start to its exit, in seconds; < 0
// when it failed.
double run_child(const char *mode)
{
    const std::string res = resources_dir();
    char tmpl[] = "/tmp/kvstart.XXXXXX";
    if (!mkdtemp(tmpl))
        return -1;
    const std::string root = std::string(tmpl) + "/res";
    const std::string copy = "cp -r '" + res + "' '" + root + "'";
    if (system(copy.c_str()) != 0)
        return -1;
    using clock = std::chrono::steady_clock;
    clock::time_point t0 = clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        // Its messages would drown the figures.
        if (!freopen("/dev/null", "w", stderr) || !freopen("/dev/null", "w", stdout))
            _exit(3);
        execl("/proc/self/exe", "bench_startup", mode, root.c_str(), (char *)nullptr);
        _exit(4);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    double t = std::chrono::duration<double>(clock::now() - t0).count();
    const std::string rm = std::string("rm -rf '") + tmpl + "'";
    if (system(rm.c_str()) != 0)
        return -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? t : -1;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double game_s = 0, minimal_s = 0;

void BM_startup_to_first_swap(benchmark::State &state)
{
    std::vector<double> game, minimal;
    for (auto _ : state) {
        for (int r = 0; r < 7; r++) {
            double m = run_child("--child-minimal");
            double g = run_child("--child-game");
            if (m < 0 || g < 0) {
                state.SkipWithError("a child run failed (no display?)");
                return;
            }
            minimal.push_back(m);
            game.push_back(g);
        }
    }
    game_s = median(game);
    minimal_s = median(minimal);
    state.counters["game_ms"] = game_s * 1e3;
    state.counters["minimal_ms"] = minimal_s * 1e3;
    state.counters["ratio"] = game_s / minimal_s;
}

BENCHMARK(BM_startup_to_first_swap)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && strcmp(argv[1], "--child-game") == 0)
        return child_game(argv[2]);
    if (argc == 3 && strcmp(argv[1], "--child-minimal") == 0)
        return child_minimal(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    if (game_s > 0 && minimal_s > 0)
        printf("start-up to the first swap: the game %.1f ms, a minimal program %.1f ms, ratio "
               "%.2f\n",
               game_s * 1e3, minimal_s * 1e3, game_s / minimal_s);
    benchmark::Shutdown();
    return 0;
}
