// The display switchboard and the GUI root's display dispatch.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game.h"
#include "gui/coregui.h"
#include "kv_displays_gui.h"
#include "options.h"
#include "sdl.h"

namespace
{
// Gives each test a fresh CoreGui and a known state of the globals: display 0 as current and
// previous, and an argument of -1, meaning none, in every row.
class Switchboard : public testing::Test
{
  protected:
    void SetUp() override
    {
        saved_display = game_display;
        game_display = 0;
        set_prev_display(0);
        for (display_t &d : displays)
            d.argument = -1;
        coregui = new CoreGui();
    }
    void TearDown() override
    {
        delete coregui;
        coregui = nullptr;
        game_display = saved_display;
        set_prev_display(0);
        for (display_t &d : displays)
            d.argument = -1;
    }
    int saved_display = 0;
};

TEST_F(Switchboard, TableRowsAreInIdOrder)
{
    // Rows are looked up by using the id as the index, so a row inserted out of place would open
    // the wrong display.
    for (int i = 0; i < NUM_DISPLAYS; i++)
        EXPECT_EQ(displays[i].id, i);
    // Rows that stop the match and those that keep it running.
    for (int id : {1, 2, 6, 7, 9, 11, 12, 22, 23, 24, 25, 28, 29, 30})
        EXPECT_EQ(displays[id].world, 0) << id;
    for (int id : {0, 3, 16, 27, 34, 38, 42})
        EXPECT_EQ(displays[id].world, 1) << id;
    // A row may lack an open or close function, so code calling through the table has to allow for
    // null.
    EXPECT_EQ(displays[26].open, nullptr);
    EXPECT_EQ(displays[34].open, nullptr);
    EXPECT_EQ(displays[42].close, nullptr);
}

TEST_F(Switchboard, CloseReportsOnlyIdsWithoutAWindow)
{
    struct {
        int id;
        const char *err;
    } cases[] = {
        {9, "no such display 9\n"},
        {0, "no such display 0\n"},
        {27, "no such display 27\n"},
        {33, ""},
        {2, ""},
        {42, ""},
    };
    // The whole stderr text is compared, so an empty string demands silence. Display 42 must be
    // silent although its row has no close function.
    for (auto &c : cases) {
        testing::internal::CaptureStderr();
        coregui->close(c.id);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err) << c.id;
    }
}

TEST_F(Switchboard, OpenDisplayRemembersWhereItCameFrom)
{
    open_display(5);
    EXPECT_EQ(game_display, 5);
    EXPECT_EQ(displays[5].argument, -1);
    open_display(28, 16);
    EXPECT_EQ(displays[28].argument, 16);
    // Goes back to the display that was current before 28 was opened, which is 5, and not to the
    // stored argument 16.
    close_menu();
    EXPECT_EQ(game_display, 5);
    // Ids outside the table change nothing.
    open_display(NUM_DISPLAYS);
    open_display(-1, 3);
    EXPECT_EQ(game_display, 5);
}

TEST_F(Switchboard, WithoutStoredLoginTheBuddyListDetoursThroughLogin)
{
    open_display(36);
    EXPECT_EQ(game_display, 28);
    // The wanted display is kept as the login's argument. Asking for display 1 next replaces 36
    // with 1 while login stays open.
    EXPECT_EQ(displays[28].argument, 36);
    open_display(1);
    EXPECT_EQ(game_display, 28);
    EXPECT_EQ(displays[28].argument, 1);
}

TEST_F(Switchboard, MenuKeyMovesBetweenDisplays)
{
    struct {
        int from;
        int to;
    } cases[] = {
        {30, 1},  // create room back to the server browser
        {29, 28}, // registration back to login
        {0, 16},  // play to the main menu
        {27, 16}, // chat entry to the main menu
        {16, 0},  // main menu back to play
        {2, 0},   // any window back to play
    };
    for (auto &c : cases) {
        // Set directly instead of through open_display, so each case starts from its display
        // without opening it.
        game_display = c.from;
        testing::internal::CaptureStderr();
        disp_menu_toggle();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(game_display, c.to) << "from " << c.from;
    }
}

TEST_F(Switchboard, MenuKeyFromUtilitiesGoesBackToSetup)
{
    options[OPT_NEWMENU].value = 0;
    game_display = 21;
    disp_menu_toggle();
    EXPECT_EQ(game_display, 17);
    // The toggle must have remembered 21 as the previous display, or closing 17 could not return
    // there.
    close_menu();
    EXPECT_EQ(game_display, 21);
    options[OPT_NEWMENU].value = 1;
    game_display = 12;
    disp_menu_toggle();
    EXPECT_EQ(game_display, 16);
}

TEST_F(Switchboard, SaveCloseWithNewMenuChangesNothing)
{
    options[OPT_NEWMENU].value = 1;
    game_display = 6;
    // The same call is made under both option values: it leaves display 6 alone with the new menu
    // and returns to play without it.
    disp_save_close();
    EXPECT_EQ(game_display, 6);
    options[OPT_NEWMENU].value = 0;
    disp_save_close();
    EXPECT_EQ(game_display, 0);
}

TEST_F(Switchboard, RegisterCloseGoesBackToLogin)
{
    game_display = 29;
    disp_register_close();
    EXPECT_EQ(game_display, 28);
    disp_login_close();
    EXPECT_EQ(game_display, 0);
}

// Widens bytes to 16-bit units for disp_chat_link. The cast to unsigned char stops sign extension,
// which could turn byte 0x80 into 0xFF80.
std::basic_string<unsigned short> u16(const char *s)
{
    std::basic_string<unsigned short> out;
    while (*s)
        out.push_back((unsigned char)*s++);
    return out;
}

TEST(ChatLink, AddressIsCutAtTheBlankAndGetsAScheme)
{
    struct {
        const char *text;
        const char *url;
    } cases[] = {
        {"see www.example.org now", "http://www.example.org"},
        {"at https://example.org/a?b=1 ok", "https://example.org/a?b=1"},
        {"http://x.test", "http://x.test"},
        // A scheme elsewhere in the message: no prefix.
        {"www.a.test and http://b.test", "http://b.test"},
    };
    for (auto &c : cases) {
        char url[1024] = "";
        auto text = u16(c.text);
        ASSERT_TRUE(disp_chat_link(text.c_str(), url, sizeof url)) << c.text;
        EXPECT_STREQ(url, c.url) << c.text;
    }
    char url[16] = "";
    auto none = u16("no address here");
    EXPECT_FALSE(disp_chat_link(none.c_str(), url, sizeof url));
}

TEST(ChatLink, LongAddressFitsTheBuffer)
{
    std::string text = "http://" + std::string(400, 'a');
    auto u = u16(text.c_str());
    char url[1024];
    ASSERT_TRUE(disp_chat_link(u.c_str(), url, sizeof url));
    // The input has 7 + 400 = 407 characters and the buffer could hold 1023, so the cut at 255 is
    // a limit of disp_chat_link itself.
    EXPECT_EQ(strlen(url), 255u);
}
} // namespace
