// Start-up to the first drawn frame: the program from its start to its
// first buffer swap, beside a minimal program in the same run that opens
// the same window with its SDL renderer and GL context, the audio device,
// the six fonts and the sound effects, and draws the kinds of drawing the
// game's first frame has: the 1024 x 1024 login backdrop decoded and drawn
// textured, a blended panel over it and a line of text, then swaps. Each
// run is a new process (this executable again, as one or the other) on a
// fresh copy of the resources and a fresh, empty per-user folder (a first
// start); the runs of the two alternate and the figures are the medians of
// their wall time and of the instructions they ran (counted in user space
// with the kernel's performance counters, where it allows). Needs a display
// (run it under xvfb-run) and build/resources beside this executable.
#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <dirent.h>
#include <dlfcn.h>
#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>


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
#include "bench_report.h"
#include "options.h"
#include "tga.h"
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
    if (kvbench::slowed())
        kvbench::burn(0.5);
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
    const int w = options[OPT_WIDTH].value, h = options[OPT_HEIGHT].value;
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, w, h, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    auto quad = [](float x0, float y0, float x1, float y1) {
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex2f(x0, y0);
        glTexCoord2f(1, 0);
        glVertex2f(x1, y0);
        glTexCoord2f(1, 1);
        glVertex2f(x1, y1);
        glTexCoord2f(0, 1);
        glVertex2f(x0, y1);
        glEnd();
    };
    // The backdrop, textured over the whole window.
    unsigned tw, th, bpp;
    GLuint tex[2];
    glGenTextures(2, tex);
    glEnable(GL_TEXTURE_2D);
    if (gl_texture_t *img = ReadTGAFile("data/textures/loginsplash.tga", tw, th, bpp)) {
        glBindTexture(GL_TEXTURE_2D, tex[0]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, img->width, img->height, 0, img->format,
                     GL_UNSIGNED_BYTE, img->pixels);
        free_tga(img);
        quad(0, 0, (float)w, (float)h);
    }
    // A blended panel, and a line of text blended on it.
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0.1f, 0.1f, 0.1f, 0.6f);
    quad(w * 0.3f, h * 0.3f, w * 0.7f, h * 0.7f);
    if (open[0]) {
        SDL_Color white = {255, 255, 255, 255};
        SDL_Surface *text = TTF_RenderUTF8_Blended(open[0], "Login", white);
        SDL_Surface *rgba =
            text ? SDL_ConvertSurfaceFormat(text, SDL_PIXELFORMAT_ABGR8888, 0) : nullptr;
        if (rgba) {
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, tex[1]);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, rgba->w, rgba->h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         rgba->pixels);
            glColor4f(1, 1, 1, 1);
            quad(w * 0.4f, h * 0.4f, w * 0.4f + rgba->w, h * 0.4f + rgba->h);
            SDL_FreeSurface(rgba);
        }
        SDL_FreeSurface(text);
    }
    SDL_RenderPresent(renderer);
    return 2;
}

// Instructions a process runs in user space from its exec to its exit; the
// counter is opened on the child before it execs (it waits on a pipe), so
// both kinds of run are counted alike. -1 where the kernel refuses.
int open_instruction_counter(pid_t pid)
{
    perf_event_attr attr;
    memset(&attr, 0, sizeof attr);
    attr.size = sizeof attr;
    attr.type = PERF_TYPE_HARDWARE;
    attr.config = PERF_COUNT_HW_INSTRUCTIONS;
    attr.disabled = 1;
    attr.enable_on_exec = 1;
    attr.inherit = 1;
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    return (int)syscall(SYS_perf_event_open, &attr, pid, -1, -1, 0);
}

struct Run {
    double seconds = -1;
    double instructions = -1;
};

// Without the processor's counters (a virtual machine often has none) the
// instructions are counted by running each child once more under
// valgrind's callgrind (KVBENCH_CALLGRIND=1: slow, a minute or more a run).
bool under_callgrind = false;

std::string self_path()
{
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    exe[n > 0 ? n : 0] = 0;
    return exe;
}

// Wall time and instructions of one child run from its start to its exit;
// seconds < 0 when it failed.
Run run_child(const char *mode)
{
    const std::string self = self_path();
    Run run;
    const std::string res = resources_dir();
    char tmpl[] = "/tmp/kvstart.XXXXXX";
    if (!mkdtemp(tmpl))
        return run;
    const std::string root = std::string(tmpl) + "/res";
    const std::string user = std::string(tmpl) + "/user";
    const std::string copy = "cp -r '" + res + "' '" + root + "' && mkdir '" + user + "'";
    if (system(copy.c_str()) != 0)
        return run;
    int go[2];
    if (pipe(go) != 0)
        return run;
    using clock = std::chrono::steady_clock;
    pid_t pid = fork();
    if (pid == 0) {
        close(go[1]);
        char c;
        if (read(go[0], &c, 1) != 1)
            _exit(5);
        // A first start: nothing of an earlier run in the per-user folder.
        setenv("XDG_DATA_HOME", user.c_str(), 1);
        // Its messages would drown the figures.
        if (!freopen("/dev/null", "w", stderr) || !freopen("/dev/null", "w", stdout))
            _exit(3);
        if (under_callgrind) {
            const std::string log = "--log-file=" + std::string(tmpl) + "/callgrind.log";
            execlp("valgrind", "valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                   log.c_str(), self.c_str(), mode, root.c_str(), (char *)nullptr);
        } else {
            execl(self.c_str(), "bench_startup", mode, root.c_str(), (char *)nullptr);
        }
        _exit(4);
    }
    close(go[0]);
    const int counter = open_instruction_counter(pid);
    clock::time_point t0 = clock::now();
    if (write(go[1], "g", 1) != 1)
        kill(pid, SIGKILL);
    close(go[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    double t = std::chrono::duration<double>(clock::now() - t0).count();
    if (counter >= 0) {
        long long count = 0;
        if (read(counter, &count, sizeof count) == (ssize_t)sizeof count)
            run.instructions = (double)count;
        close(counter);
    }
    if (under_callgrind) {
        // "==pid== Collected : N": the instructions of every thread.
        FILE *f = fopen((std::string(tmpl) + "/callgrind.log").c_str(), "r");
        char line[512];
        while (f && fgets(line, sizeof line, f))
            if (const char *c = strstr(line, "Collected : "))
                run.instructions = atof(c + 12);
        if (f)
            fclose(f);
    }
    const std::string rm = std::string("rm -rf '") + tmpl + "'";
    if (system(rm.c_str()) != 0)
        return run;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        run.seconds = t;
    return run;
}

double game_s = 0, minimal_s = 0, game_ins = 0, minimal_ins = 0;

void BM_startup_to_first_swap(benchmark::State &state)
{
    std::vector<double> game, minimal, game_i, minimal_i;
    for (auto _ : state) {
        for (int r = 0; r < 7; r++) {
            const Run m = run_child("--child-minimal");
            const Run g = run_child("--child-game");
            if (m.seconds < 0 || g.seconds < 0) {
                state.SkipWithError("a child run failed (no display?)");
                return;
            }
            minimal.push_back(m.seconds);
            game.push_back(g.seconds);
            if (m.instructions > 0 && g.instructions > 0) {
                minimal_i.push_back(m.instructions);
                game_i.push_back(g.instructions);
            }
        }
    }
    if (game_i.empty() && getenv("KVBENCH_CALLGRIND")) {
        under_callgrind = true;
        for (int r = 0; r < 3; r++) {
            const Run m = run_child("--child-minimal");
            const Run g = run_child("--child-game");
            if (m.instructions > 0 && g.instructions > 0) {
                minimal_i.push_back(m.instructions);
                game_i.push_back(g.instructions);
            }
        }
        under_callgrind = false;
    }
    game_s = kvbench::median_of(game);
    minimal_s = kvbench::median_of(minimal);
    game_ins = kvbench::median_of(game_i);
    minimal_ins = kvbench::median_of(minimal_i);
    state.counters["game_ms"] = game_s * 1e3;
    state.counters["minimal_ms"] = minimal_s * 1e3;
    state.counters["ratio"] = game_s / minimal_s;
    if (minimal_ins > 0)
        state.counters["instruction_ratio"] = game_ins / minimal_ins;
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
    const char *how = "a minimal program opening the same window, audio, fonts and sounds and "
                      "drawing a textured backdrop, a blended panel and text; fresh folders, "
                      "medians of 7 alternating runs";
    if (game_s > 0 && minimal_s > 0) {
        printf("start-up to the first drawn frame: the game %.1f ms, the minimal program %.1f ms\n",
               game_s * 1e3, minimal_s * 1e3);
        kvbench::report_ratio("start-up, wall time", how, game_s / minimal_s, 1.5);
    }
    if (game_ins > 0 && minimal_ins > 0) {
        printf("instructions: the game %.0f M, the minimal program %.0f M\n", game_ins / 1e6,
               minimal_ins / 1e6);
        kvbench::report_ratio("start-up, instructions",
                              "the same minimal program; instructions of every thread, medians "
                              "of the counted runs",
                              game_ins / minimal_ins, 1.5);
    } else {
        printf("start-up, instructions: not counted (no processor counters here; "
               "KVBENCH_CALLGRIND=1 counts them under valgrind)\n");
    }
    benchmark::Shutdown();
    return 0;
}
