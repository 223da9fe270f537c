// A chat line that arrives in a tab the player is not looking at flags
// that tab: its caption in the chat entry line turns to the red alert font,
// read back from the window; a line in the current tab flags nothing.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <guichan/widgets/button.hpp>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "font.h"
#include "gl_fixture.h"
#include "gui/chatinput.h"
#include "gui/coregui.h"
#include "gui/gcnx/gui.hpp"
#include "kv_chat.h"
#include "lua_wrapper.h"
#include "options.h"
#include "test_util.h"

namespace
{

const int W = 800, H = 600;

class ChatTabAlertTest : public kvtest::WindowSuite<ChatTabAlertTest>
{
  public:
    static kvtest::WindowSpec window() { return {"chat tab alert test", W, H, false}; }

  protected:
    void SetUp() override
    {
        saved.keep({OPT_WIDTH, OPT_HEIGHT, OPT_SHADERS, OPT_GLEEINIT, OPT_HIGHDPI});
        ASSERT_NO_FATAL_FAILURE(kvtest::start_fixed_renderer(W, H));
        // The chat keeps lines only once the scripting host exists.
        ASSERT_EQ(std::system(("mkdir -p '" + dir.file("data/script") + "'").c_str()), 0);
        kvtest::write_file(dir.file("data/script/startup.lua"), "");
        {
            kvtest::ChangeDir cd(dir.path());
            host = new DIRodAvoruvo();
        }
        chat_tab = 0;
        for (int t = 0; t < CHAT_TABS; t++) {
            chat_tabs[t].caption[0] = 0;
            chat_tabs[t].id = 0;
        }
        init_chat();
        coregui = new CoreGui();
        coregui->chatinput->open();
    }
    void TearDown() override
    {
        delete coregui;
        coregui = nullptr;
        delete host;
        dsStopGraphics();
        saved.restore();
    }

    // Red caption pixels of tab button i, as the GUI draws it now.
    static int red_in_tab(int i)
    {
        glViewport(0, 0, W, H);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        coregui->getGui()->logic();
        coregui->getGui()->draw();
        glFinish();
        std::vector<unsigned char> px((size_t)W * H * 4);
        glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        gcn::Button *b = coregui->chatinput->getTabButton(i);
        int x0, y0;
        b->getAbsolutePosition(x0, y0);
        int red = 0;
        for (int y = std::max(0, y0); y < std::min(H, y0 + b->getHeight()); y++)
            for (int x = std::max(0, x0); x < std::min(W, x0 + b->getWidth()); x++) {
                const unsigned char *p = &px[((size_t)(H - 1 - y) * W + x) * 4];
                red += p[0] > 150 && p[1] < 60 && p[2] < 60;
            }
        return red;
    }

    kvtest::SavedOptions saved;
    kvtest::TempDir dir;
    DIRodAvoruvo *host = nullptr;
};

TEST_F(ChatTabAlertTest, LineInABackgroundTabTurnsItsCaptionRed)
{
    const int tab = chat_add_tab(17, "friend");
    ASSERT_EQ(tab, 1);
    ASSERT_TRUE(coregui->chatinput->getTabButton(tab)->isVisible());
    ASSERT_EQ(chat_tab, 0);
    EXPECT_EQ(red_in_tab(tab), 0);
    EXPECT_EQ(red_in_tab(0), 0);

    // A line in the tab on show flags nothing.
    push_chat_message(0, "in the game tab", 0, 1);
    EXPECT_EQ(red_in_tab(0), 0);
    EXPECT_EQ(red_in_tab(tab), 0);

    // A whisper into the other tab flags it, and only it.
    push_chat_message(tab, "psst", 2, 1);
    EXPECT_GT(red_in_tab(tab), 10);
    EXPECT_EQ(red_in_tab(0), 0);
}

} // namespace
