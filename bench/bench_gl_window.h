// A hidden GL window for the renderer benchmarks, over a linked copy of the
// resources folder: the shader renderer's start writes its report line
// there, not into the build.
#pragma once

#include <GL/glew.h>

#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "bench_resources.h"
#include "options.h"

namespace kvbench
{

// Opens the window once (later calls return at once); false when there is
// no display.
inline bool open_gl_window(const char *title, int w, int h)
{
    static SDL_Window *window = nullptr;
    if (window)
        return true;
    char tmpl[] = "/tmp/kvbench.XXXXXX";
    const char *view = mkdtemp(tmpl);
    if (!view)
        return false;
    std::string link = "cp -rs '" + resources_dir() + "/.' '" + view + "' && rm -f '" + view +
                       "/data/stats.dat'";
    if (system(link.c_str()) != 0 || chdir(view) != 0 || SDL_Init(SDL_INIT_VIDEO) != 0)
        return false;
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window *made = SDL_CreateWindow(title, 0, 0, w, h, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!made || !SDL_GL_CreateContext(made))
        return false;
    window = made;
    glewInit();
    options[OPT_WIDTH].value = w;
    options[OPT_HEIGHT].value = h;
    options[OPT_GLEEINIT].value = 1;
    return true;
}

} // namespace kvbench
