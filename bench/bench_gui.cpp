// The GUI root's frame beside the bare widget library: CoreGui::run over a
// tree of 300 widgets, against gcn::Gui's own logic and draw of the same
// tree with the library's OpenGL graphics. The GUI root adds the typed-text
// pass, the per-display update and the saved GL state; the ratio shows
// what that costs.
#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <SDL2/SDL.h>

#include "bench_report.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include <guichan/gui.hpp>
#include <guichan/opengl/openglgraphics.hpp>
#include <guichan/widgets/container.hpp>

#include "gui/buttonmodern.h"
#include "gui/checkboxmodern.h"
#include "gui/coregui.h"
#include "options.h"

namespace
{
const int W = 800, H = 600, WIDGETS = 300;

SDL_Window *window = nullptr;
SDL_GLContext context = nullptr;
double root_us = 0, bare_us = 0;
const double LIMIT = 1.2;

bool open_window()
{
    if (window)
        return true;
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return false;
    window = SDL_CreateWindow("bench gui", 0, 0, W, H, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window)
        return false;
    context = SDL_GL_CreateContext(window);
    if (!context)
        return false;
    glewInit();
    glViewport(0, 0, W, H);
    return true;
}

// A grid of flat buttons and check boxes in container, half each.
void fill_tree(gcn::Container *container, std::vector<std::unique_ptr<gcn::Widget>> &owned)
{
    for (int i = 0; i < WIDGETS; i++) {
        gcn::Widget *w;
        if (i % 2) {
            auto *b = new gcn::ButtonModern("");
            b->setBaseColor(gcn::Color(40, 60, 200));
            w = b;
        } else {
            auto *c = new gcn::CheckboxModern();
            c->setSelected(i % 4 == 0);
            w = c;
        }
        w->setDimension(gcn::Rectangle((i % 20) * 40, (i / 20) * 40, 36, 20));
        container->add(w);
        owned.emplace_back(w);
    }
}

// Both trees are built side by side and their frames alternate, so that
// the machine's load and the GL driver's warm-up fall on both alike.
void BM_gui_frame(benchmark::State &state)
{
    if (!open_window()) {
        state.SkipWithError("no GL window");
        return;
    }
    options[OPT_WIDTH].value = W;
    options[OPT_HEIGHT].value = H;
    options[OPT_HUD].value = 0;
    coregui = new CoreGui();
    std::vector<std::unique_ptr<gcn::Widget>> owned_root, owned_bare;
    fill_tree(coregui->top, owned_root);

    gcn::OpenGLGraphics graphics(W, H);
    gcn::Gui gui;
    gui.setGraphics(&graphics);
    gcn::Container top;
    top.setDimension(gcn::Rectangle(0, 0, W, H));
    top.setOpaque(false);
    gui.setTop(&top);
    fill_tree(&top, owned_bare);

    auto root_frame = [] {
        coregui->run();
        glFinish();
    };
    auto bare_frame = [&] {
        gui.logic();
        gui.draw();
        glFinish();
    };
    for (int i = 0; i < 5; i++) {
        root_frame();
        bare_frame();
    }
    double root = 0, bare = 0, last_bare = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        root_frame();
        kvbench::slow_down(last_bare, LIMIT);
        auto t1 = std::chrono::steady_clock::now();
        bare_frame();
        auto t2 = std::chrono::steady_clock::now();
        last_bare = std::chrono::duration<double>(t2 - t1).count();
        root += std::chrono::duration<double, std::micro>(t1 - t0).count();
        bare += std::chrono::duration<double, std::micro>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    root_us = root / (double)state.iterations();
    bare_us = bare / (double)state.iterations();
    state.counters["root_us"] = root_us;
    state.counters["bare_us"] = bare_us;
    state.counters["ratio"] = root_us / bare_us;

    for (auto &w : owned_bare)
        top.remove(w.get());
    for (auto &w : owned_root)
        coregui->top->remove(w.get());
    delete coregui;
    coregui = nullptr;
}
} // namespace

BENCHMARK(BM_gui_frame)->Unit(benchmark::kMicrosecond)->UseManualTime()->MinTime(4.0);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    if (root_us > 0 && bare_us > 0)
    {
        printf("GUI root frame %.1f us, bare library frame %.1f us over %d widgets\n", root_us,
               bare_us, WIDGETS);
        kvbench::report_ratio("GUI root frame", "the widget library's own logic and draw of the "
                              "same tree", root_us / bare_us, LIMIT);
    }
    benchmark::Shutdown();
    if (context)
        SDL_GL_DeleteContext(context);
    if (window)
        SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
