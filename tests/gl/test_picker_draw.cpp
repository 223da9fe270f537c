// The file picker's list, read back from a real window: folder rows in
// green with a trailing "/", file rows in the font's own colour.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include <guichan/widgets/container.hpp>

#include "dirfiles.h"
#include "drawstuff.h"
#include "font.h"
#include "gl_fixture.h"
#include "gui/explorer.h"
#include "gui/filelistmodel.h"
#include "gui/gcnx/gui.hpp"
#include "gui/gcnx/openglgraphics.hpp"
#include "gui/gcnx/sdlinput.hpp"
#include "gui/truetypefont.h"
#include "options.h"
#include "test_util.h"

namespace
{
const int W = 320, H = 160;

// Each test gets its own GUI, built by hand from raw pointers over a fixed-function renderer. The
// GUI only points at its graphics, input and top container, so the fixture owns all of them.
class PickerDraw : public kvtest::WindowSuite<PickerDraw>
{
  public:
    static kvtest::WindowSpec window() { return {"picker test", W, H, false}; }

  protected:
    void SetUp() override
    {
        saved.keep({OPT_WIDTH, OPT_HEIGHT, OPT_SHADERS, OPT_GLEEINIT, OPT_FILESORT});
        ASSERT_NO_FATAL_FAILURE(kvtest::start_fixed_renderer(W, H));
        graphics = new gcn::GLGraphics(W, H);
        gui = new gcn::TypedGui();
        gui->setGraphics(graphics);
        gui->setInput(&input);
        top = new gcn::Container();
        top->setDimension(gcn::Rectangle(0, 0, W, H));
        top->setOpaque(false);
        gui->setTop(top);
        // The lists are shared by the whole program. The flag notes that this fixture filled them,
        // so TearDown deletes its own nine entries and leaves lists that were already there.
        if (dirfiles.empty()) {
            made_lists = true;
            for (int i = 0; i < 9; i++)
                dirfiles.push_back(new DirFiles());
        }
    }
    void TearDown() override
    {
        // The GUI goes before the container and graphics it points to, and all three go while the
        // renderer is still up.
        delete gui;
        delete top;
        delete graphics;
        dsStopGraphics();
        if (made_lists) {
            for (DirFiles *d : dirfiles)
                delete d;
            dirfiles.clear();
        }
        saved.restore();
    }

    kvtest::SavedOptions saved;
    gcn::SDLInput input;
    gcn::GLGraphics *graphics = nullptr;
    gcn::TypedGui *gui = nullptr;
    gcn::Container *top = nullptr;
    bool made_lists = false;
};

// Lit pixels of one row band: how many lean green and how many are grey.
struct Band {
    int green = 0, grey = 0;
};

// Rows run from top up to but not including bottom, counted from the window's upper edge.
// glReadPixels stores the lowest row first, so H - 1 - y turns y 0 into buffer row 159.
Band band(const std::vector<unsigned char> &px, int top, int bottom)
{
    Band b;
    for (int y = top; y < bottom; y++)
        for (int x = 0; x < W; x++) {
            const unsigned char *p = &px[((size_t)(H - 1 - y) * W + x) * 4];
            // Nearly black pixels are the cleared background.
            if (p[0] < 30 && p[1] < 30 && p[2] < 30)
                continue;
            // A pixel such as (0, 200, 0) counts as green and (128, 128, 128) as grey. A tint that
            // fits neither test is left out of both counts.
            if (p[1] > p[0] + 40 && p[1] > p[2] + 40)
                b.green++;
            else if (std::abs(p[0] - p[1]) < 20 && std::abs(p[1] - p[2]) < 20)
                b.grey++;
        }
    return b;
}

TEST_F(PickerDraw, FolderRowsAreGreenAndFileRowsKeepTheFontColour)
{
    // Locals are destroyed in reverse order, so the directory change ends before the temporary
    // directory goes.
    kvtest::TempDir dir;
    kvtest::ChangeDir cd(dir.path());
    mkdir("replay", 0777);
    mkdir("replay/folder", 0777);
    kvtest::write_file("replay/match.rpl", "");
    // Two entries, the folder and the file. The bands below rely on the folder coming first.
    ASSERT_EQ(refresh_dir_list(0, "", true), 2);

    FileListModel model(0);
    ASSERT_TRUE(model.isDir(0));
    TrueTypeFont font(KV_FONTS->slot[SMALL]);
    font.setColor(gcn::Color(255, 255, 255, 255));
    KVDirListBox list;
    list.setFont(&font);
    list.setListModel(&model);
    // With no row selected, no selection colour can get into the counts.
    list.setSelected(-1);
    list.setDimension(gcn::Rectangle(0, 0, W, H));
    top->add(&list);

    glViewport(0, 0, W, H);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gui->draw();
    glFinish();
    std::vector<unsigned char> px((size_t)W * H * 4);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // The list is a local while its container lives until TearDown, so it must be taken out before
    // the test returns.
    top->remove(&list);

    const int rh = list.getRowHeight();
    const Band folder = band(px, 0, rh), file = band(px, rh, 2 * rh);
    EXPECT_GT(folder.green, 20);
    // No grey at all means that the trailing slash is green along with the name.
    EXPECT_EQ(folder.grey, 0);
    EXPECT_GT(file.grey, 20);
    EXPECT_EQ(file.green, 0);
    // The font is left as it was.
    EXPECT_EQ(font.getColor(), gcn::Color(255, 255, 255, 255));
}

} // namespace
