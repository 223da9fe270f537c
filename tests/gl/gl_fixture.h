// What the suites that draw share: a real window with its GL context, the
// settings a suite changes, and the fixed-function renderer started in it.
#pragma once

#include <GL/glew.h>

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <initializer_list>
#include <ostream>
#include <utility>
#include <vector>

#include "drawstuff.h"
#include "font.h"
#include "options.h"
#include "render.h"

namespace kvtest
{

// A w x h OpenGL window with a depth buffer, and a stencil buffer when
// asked, its context current and the GL functions loaded. Call open()
// through ASSERT_NO_FATAL_FAILURE so that a failure stops the set-up.
struct GlWindow {
    SDL_Window *window = nullptr;
    SDL_GLContext context = nullptr;

    void open(const char *title, int w, int h, bool stencil)
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        if (stencil)
            SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        window = SDL_CreateWindow(title, 0, 0, w, h, SDL_WINDOW_OPENGL);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        context = SDL_GL_CreateContext(window);
        ASSERT_NE(context, nullptr) << SDL_GetError();
        GLenum err = glewInit();
        // SDL's offscreen driver has no GLX display, yet the functions work.
        ASSERT_TRUE(err == GLEW_OK || err == GLEW_ERROR_NO_GLX_DISPLAY) << err;
    }
    void close()
    {
        SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window);
        SDL_Quit();
    }
};

// The window a suite draws into: its title and size, and whether it has a
// stencil buffer.
struct WindowSpec {
    const char *title;
    int w, h;
    bool stencil;
};

// A suite whose tests all draw into one window, opened with the fonts
// loaded before the first test and closed after the last. Self names the
// window with a public static WindowSpec window(); Base is the test kind.
template <class Self, class Base = ::testing::Test> class WindowSuite : public Base
{
  protected:
    static void SetUpTestSuite()
    {
        const WindowSpec spec = Self::window();
        ASSERT_NO_FATAL_FAILURE(gl.open(spec.title, spec.w, spec.h, spec.stencil));
        InitKVFonts();
    }
    static void TearDownTestSuite() { gl.close(); }

    static GlWindow gl;
};
template <class Self, class Base> GlWindow WindowSuite<Self, Base>::gl;

// The values of the settings a test changes, put back by restore().
class SavedOptions
{
  public:
    void keep(std::initializer_list<int> ids)
    {
        for (int id : ids)
            saved_.push_back({id, options[id].value});
    }
    void restore()
    {
        for (auto &o : saved_)
            options[o.first].value = o.second;
        saved_.clear();
    }

  private:
    std::vector<std::pair<int, int>> saved_;
};

// The fixed-function renderer started for a window of w x h, as the
// program starts it. Call it through ASSERT_NO_FATAL_FAILURE.
inline void start_fixed_renderer(int w, int h)
{
    options[OPT_WIDTH].value = w;
    options[OPT_HEIGHT].value = h;
    options[OPT_SHADERS].value = 0;
    options[OPT_GLEEINIT].value = 1;
    dsStartGraphics();
    ASSERT_NE(render, nullptr);
    dsInit();
}

// A colour read back from the window.
struct Pixel {
    int r, g, b;
};

inline std::ostream &operator<<(std::ostream &os, Pixel p)
{
    return os << "(" << p.r << ", " << p.g << ", " << p.b << ")";
}

// The pixel at x and y_from_top of a window h pixels high: GL counts its
// rows from the bottom.
inline Pixel window_pixel(int x, int y_from_top, int h)
{
    unsigned char px[4];
    glReadPixels(x, h - 1 - y_from_top, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    return {px[0], px[1], px[2]};
}

} // namespace kvtest
