// Screenshots read back from a real window's frame buffer.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <string>

#include <dirent.h>
#include <unistd.h>

#include "options.h"
#include "screenshot.h"
#include "test_util.h"

namespace
{

// An odd-sized window whose frame is blue with a red top-left corner.
class Screenshot : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        // The odd width makes row padding visible: 1281 pixels of 3 bytes are 3843 bytes, one
        // short of a multiple of 4, so code that mixes up padded and packed rows shifts each row
        // against the one before.
        window = SDL_CreateWindow("screenshot test", 0, 0, 1281, 721,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        context = SDL_GL_CreateContext(window);
        ASSERT_NE(context, nullptr) << SDL_GetError();
        // GLEW looks up its functions through the current context, which creating the context has
        // just set.
        GLenum err = glewInit();
        // SDL's offscreen driver has no GLX display, yet the functions work.
        ASSERT_TRUE(err == GLEW_OK || err == GLEW_ERROR_NO_GLX_DISPLAY) << err;
    }
    static void TearDownTestSuite()
    {
        SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window);
        SDL_Quit();
    }
    void SetUp() override
    {
        saved_w = options[OPT_WIDTH].value;
        saved_h = options[OPT_HEIGHT].value;
        SDL_GL_GetDrawableSize(window, &w, &h);
        // The screenshot code takes the frame size from these options, so they must hold the
        // drawable size, which can differ from the window size asked for.
        options[OPT_WIDTH].value = w;
        options[OPT_HEIGHT].value = h;
        glViewport(0, 0, w, h);
        // The scissor box limits glClear too. It is off for the blue clear, which must cover the
        // whole frame, and on for the red one, which must stay in the corner.
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        // With h = 721 the box covers GL rows 711 to 720, which are rows 0 to 9 of a top-down
        // image, and columns 0 to 19.
        glScissor(0, h - 10, 20, 10); // GL rows count from the bottom
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        glFinish();
    }
    void TearDown() override
    {
        options[OPT_WIDTH].value = saved_w;
        options[OPT_HEIGHT].value = saved_h;
    }
    static SDL_Window *window;
    static SDL_GLContext context;
    int w = 0, h = 0, saved_w = 0, saved_h = 0;
    kvtest::TempDir dir;
};
SDL_Window *Screenshot::window = nullptr;
SDL_GLContext Screenshot::context = nullptr;

void rgb_at(SDL_Surface *s, int x, int y, Uint8 *r, Uint8 *g, Uint8 *b)
{
    // The pitch is the length of a row in bytes with its padding, so it, not the width, leads from
    // row to row.
    Uint8 *p = (Uint8 *)s->pixels + y * s->pitch + x * s->format->BytesPerPixel;
    Uint32 v = 0;
    // A 3-byte pixel need not lie on a 4-byte boundary, so its bytes are copied instead of read
    // through a Uint32 pointer.
    memcpy(&v, p, s->format->BytesPerPixel);
    SDL_GetRGB(v, s->format, r, g, b);
}

TEST_F(Screenshot, BmpHasTheDrawableSizeAndTheTopRowFirst)
{
    ASSERT_EQ(w, 1281);
    std::string path = dir.file("shot.bmp");
    ASSERT_EQ(screenshot_bmp(path.c_str()), 0);
    SDL_Surface *bmp = SDL_LoadBMP(path.c_str());
    ASSERT_NE(bmp, nullptr) << SDL_GetError();
    EXPECT_EQ(bmp->w, w);
    EXPECT_EQ(bmp->h, h);
    Uint8 r, g, b;
    rgb_at(bmp, 0, 0, &r, &g, &b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(b, 0);
    // Column 19 of row 9 is the last red pixel; the two checks after it take the first blue column
    // and the first blue row.
    rgb_at(bmp, 19, 9, &r, &g, &b);
    EXPECT_EQ(r, 255);
    rgb_at(bmp, 20, 0, &r, &g, &b); // no skew from row padding
    EXPECT_EQ(b, 255);
    EXPECT_EQ(r, 0);
    rgb_at(bmp, 0, 10, &r, &g, &b);
    EXPECT_EQ(b, 255);
    rgb_at(bmp, w - 1, h - 1, &r, &g, &b);
    EXPECT_EQ(b, 255);
    SDL_FreeSurface(bmp);
}

TEST_F(Screenshot, PpmIsPackedTopDown)
{
    kvtest::ChangeDir in(dir.path());
    ASSERT_EQ(dsScreenShot("shot.ppm", 1), 0);
    std::string data = kvtest::read_file(dir.file("shot.ppm"));
    std::string header = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    // An exact size rules out padding: at 1281 by 721 the header takes 16 bytes and the pixels
    // 3843 * 721 = 2770803.
    ASSERT_EQ(data.size(), header.size() + (size_t)w * h * 3);
    EXPECT_EQ(data.substr(0, header.size()), header);
    const unsigned char *px = (const unsigned char *)data.data() + header.size();
    EXPECT_EQ(px[0], 255); // top-left red
    EXPECT_EQ(px[2], 0);
    // Row 9 starts 9 * 3843 = 34587 bytes into the pixels. Adding 19 * 3 reaches the red byte of
    // column 19, and 20 * 3 + 2 the blue byte of column 20.
    size_t row9 = (size_t)9 * w * 3;
    EXPECT_EQ(px[row9 + 19 * 3], 255);
    EXPECT_EQ(px[row9 + 20 * 3 + 2], 255); // blue beside it
    size_t row10 = (size_t)10 * w * 3;
    EXPECT_EQ(px[row10 + 2], 255);
    EXPECT_EQ(px[row10], 0);

    EXPECT_EQ(screenshot_ppm("missing-folder/shot.ppm"), 1);
}

// A frame that cannot be read (no size; a read the driver refuses) is a
// failure that leaves no file and keeps an earlier one as it was.
TEST_F(Screenshot, PpmOfAFrameThatCannotBeReadWritesNothing)
{
    kvtest::ChangeDir in(dir.path());
    kvtest::write_file("old.ppm", "earlier shot");
    // The read goes into a bound pixel buffer far too small for the frame.
    GLuint small = 0;
    glGenBuffers(1, &small);
    struct Case {
        const char *what;
        int width, height;
        bool refused_read;
    };
    // The last case keeps the true frame size, so that only the read itself can fail.
    const Case cases[] = {{"no width", 0, 10, false},
                          {"no height", 10, 0, false},
                          {"negative size", -5, 10, false},
                          {"refused read", w, h, true}};
    for (const Case &c : cases) {
        // The first name has no file yet and the second has one, so each case checks both that
        // nothing appears and that nothing is replaced.
        for (const char *name : {"shot.ppm", "old.ppm"}) {
            options[OPT_WIDTH].value = c.width;
            options[OPT_HEIGHT].value = c.height;
            if (c.refused_read) {
                glBindBuffer(GL_PIXEL_PACK_BUFFER, small);
                glBufferData(GL_PIXEL_PACK_BUFFER, 16, nullptr, GL_STREAM_READ);
            }
            EXPECT_NE(dsScreenShot(name, 1), 0) << c.what << " " << name;
            // Unbound again, or later reads would still go into the buffer instead of to memory.
            glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
            // The refused read raises a GL error, which the screenshot call has to clear itself;
            // left pending, it would be blamed on some later call.
            EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << c.what;
        }
        EXPECT_NE(access("shot.ppm", F_OK), 0) << c.what;
        EXPECT_NE(access("shot.ppm.tmp", F_OK), 0) << c.what;
        EXPECT_EQ(kvtest::read_file("old.ppm"), "earlier shot") << c.what;
    }
    glDeleteBuffers(1, &small);
}

TEST_F(Screenshot, OtherFormatsAndUnsafePathsWriteNothing)
{
    kvtest::ChangeDir in(dir.path());
    EXPECT_EQ(dsScreenShot("shot.png", 2), -1);
    EXPECT_EQ(dsScreenShot("../escaped.bmp", 0), -1);
    EXPECT_EQ(dsScreenShot("/tmp/absolute.bmp", 0), -1);
    EXPECT_NE(access("shot.png", F_OK), 0);
    // The same format with a plain relative name succeeds, so the two refusals above come from the
    // paths.
    EXPECT_EQ(dsScreenShot("inside.bmp", 0), 0);
    EXPECT_EQ(access("inside.bmp", F_OK), 0);
}

TEST_F(Screenshot, KeyShotsGoToTheScreenshotsFolderWithoutReplacingEachOther)
{
    kvtest::ChangeDir in(dir.path());
    // Two shots in a row usually fall within one second, where the time alone would give both the
    // same name.
    dsWriteScreenshots();
    dsWriteScreenshots();
    DIR *d = opendir("screenshots");
    ASSERT_NE(d, nullptr);
    int count = 0;
    while (struct dirent *e = readdir(d)) {
        std::string name = e->d_name;
        if (name[0] == '.')
            continue;
        count++;
        int day, hour, minute, second;
        // Only the start of the name is matched, so text between the seconds and the extension,
        // such as a counter, is accepted.
        EXPECT_EQ(sscanf(name.c_str(), "screenshot-%2d-%2d-%2d-%2d", &day, &hour, &minute, &second),
                  4)
            << name;
        EXPECT_EQ(name.compare(name.size() - 4, 4, ".bmp"), 0) << name;
    }
    closedir(d);
    EXPECT_EQ(count, 2);
}

} // namespace
