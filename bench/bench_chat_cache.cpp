// The chat area's cost per frame: drawing the cached chat texture (one
// quad, the surface redrawn only when the chat changed) against printing
// the same 18 visible lines glyph by glyph every frame, as the cache
// spares. A third case redraws the surface every frame, the worst a busy
// chat can ask of the cache. Run under xvfb-run with software GL.
#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <SDL2/SDL.h>

#include <chrono>

#include "bench_report.h"
#include <cstdio>
#include <string>

#include <unistd.h>

#include "bench_resources.h"
#include "chat_cache.h"
#include "drawstuff.h"
#include "font.h"
#include "gui/coregui.h"
#include "kv_chat.h"
#include "kv_draw_hud_parts.h"
#include "lua_wrapper.h"
#include "menu.h"
#include "options.h"
#include "palette.h"
#include "render.h"

namespace
{
const int W = 1024, H = 768, LINES = 18;

SDL_Window *window = nullptr;
SDL_GLContext context = nullptr;
double cached_us = 0, direct_us = 0;
// The cache is there to spare most of the printing: its frame is held to
// half of the direct one.
const double SHARE_LIMIT = 0.5;

using kvbench::resources_dir;

// A window with the renderer and a chat of 18 visible lines; false when
// there is no display.
bool start()
{
    if (window)
        return true;
    if (chdir(resources_dir().c_str()) != 0 || SDL_Init(SDL_INIT_VIDEO) != 0)
        return false;
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    window = SDL_CreateWindow("bench chat", 0, 0, W, H, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window || !(context = SDL_GL_CreateContext(window)))
        return false;
    glewInit();
    options[OPT_WIDTH].value = W;
    options[OPT_HEIGHT].value = H;
    options[OPT_SHADERS].value = 0;
    options[OPT_GLEEINIT].value = 1;
    options[OPT_CHAT].value = 1;
    InitKVFonts();
    dsStartGraphics();
    if (!render)
        return false;
    dsInit();
    // The chat keeps lines once the scripting host exists; its folder needs
    // only a start-up script, so an empty one will do.
    new DIRodAvoruvo();
    init_chat();
    set_chat_lines(LINES);
    for (int i = 0; i < 40; i++)
        push_chat_message(0,
                          ("^04player" + std::to_string(i % 4) +
                           ": a line of chat as long as players write them, with words")
                              .c_str(),
                          i % 3 == 0 ? 8 : 0, 1);
    return true;
}

void frame_end()
{
    glFinish();
}

void direct_lines()
{
    KvMenu *m = get_chat_menu();
    chat_message_t *lines = get_chat_buffer();
    for (int i = 0; i < m->visible; i++) {
        chat_message_t &l = lines[(get_chat_off() + m->scroll + i) % CHAT_LINES];
        set_gamecolor(l.color);
        dsPrintUNICODE(8.0f, (float)m->getListPos(i), l.text, 0, true);
    }
}

template <typename F> double run(benchmark::State &state, F draw)
{
    double total = 0;
    long frames = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Go2d();
        draw();
        Exit2d();
        frame_end();
        total += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
                     .count();
        frames++;
    }
    return frames ? total / frames : 0;
}

void BM_chat_cached(benchmark::State &state)
{
    if (!start()) {
        state.SkipWithError("no GL window");
        return;
    }
    chat_is_dirty = 1;
    cached_us = run(state, [] {
        draw_chat_to_texture();
        font_draw_chat_surface();
        kvbench::slow_down(direct_us * 1e-6, SHARE_LIMIT);
    });
}

void BM_chat_direct(benchmark::State &state)
{
    if (!start()) {
        state.SkipWithError("no GL window");
        return;
    }
    direct_us = run(state, direct_lines);
}

void BM_chat_redrawn_every_frame(benchmark::State &state)
{
    if (!start()) {
        state.SkipWithError("no GL window");
        return;
    }
    run(state, [] {
        chat_is_dirty = 1;
        draw_chat_to_texture();
        font_draw_chat_surface();
    });
}

BENCHMARK(BM_chat_direct)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_chat_cached)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_chat_redrawn_every_frame)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    if (cached_us > 0 && direct_us > 0)
    {
        printf("chat area per frame: cached %.1f us, printed directly %.1f us\n", cached_us,
               direct_us);
        kvbench::report_share("chat drawn from its cached texture",
                              "the same lines printed glyph by glyph each frame; wall time",
                              cached_us / direct_us, SHARE_LIMIT);
    }
    benchmark::Shutdown();
    return 0;
}
