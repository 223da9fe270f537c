/*
 * Exercises the chat rings and the menu that scrolls them: messages go in through
 * push_chat_message, then stored lines, tab counters and menu positions are compared with worked
 * values. ChatTest fixes the window size, the GUI scale and the text measure before init_chat, so
 * that wrapping and list positions depend on neither fonts nor saved options. The tabs are globals
 * shared by these tests, which is why each one starts from a fresh init_chat. The plain KvMenu
 * tests build menus of their own and need no script host. The last test sends key events and reads
 * the answers back from tab 0.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "drawstuff.h"
#include "events.h"
#include "gui/coregui.h"
#include "kv_chat.h"
#include "lua_host_fixture.h"
#include "menu.h"
#include "options.h"
#include "sdl.h"
#include "unicode.h"

// SetUp points this at ten_per_unit and TearDown puts the earlier function back, so later tests
// measure text as before.
extern int (*chat_measure)(unsigned short *text);

namespace
{

// Ten pixels a unit: widths follow the text length without fonts.
int ten_per_unit(unsigned short *text)
{
    // Ten units measure 100, which is exactly the pixel limit set in the wrapping test.
    return 10 * uint16len(text);
}

// Converts stored UTF-16 text for comparison. The text must hold at most CHAT_LINE_UNITS units:
// the buffer has three bytes for each, the most that one unit needs in UTF-8, plus the terminator.
std::string utf8(const unsigned short *text)
{
    char out[3 * CHAT_LINE_UNITS + 1] = "";
    // Empty text skips the conversion and comes back as the empty string the buffer was
    // initialised with.
    int n = uint16len(text);
    if (n > 0)
        utf162char(out, text, n);
    return out;
}

class ChatTest : public kvtest::ScriptHostTest
{
  protected:
    void SetUp() override
    {
        ScriptHostTest::SetUp();
        saved_width = options[OPT_WIDTH].value;
        saved_height = options[OPT_HEIGHT].value;
        options[OPT_WIDTH].value = 1280;
        options[OPT_HEIGHT].value = 720;
        dpiScale = 1.0f;
        chat_measure = ten_per_unit;
        chat_tab = 0;
        // Captions and ids are cleared by hand so that a tab named in one test, such as "friend"
        // with id 42, is not found by a lookup in another.
        for (int t = 0; t < CHAT_TABS; t++) {
            chat_tabs[t].caption[0] = 0;
            chat_tabs[t].id = 0;
        }
        init_chat();
    }
    void TearDown() override
    {
        options[OPT_WIDTH].value = saved_width;
        options[OPT_HEIGHT].value = saved_height;
        chat_measure = saved_measure;
        ScriptHostTest::TearDown();
    }
    // Texts of tab `tab` in order of arrival.
    static std::vector<std::string> lines(int tab)
    {
        std::vector<std::string> out;
        const chat_tab_t &t = chat_tabs[tab];
        // Once the ring is full the oldest line sits at `off`, not at slot 0. With 1024 slots and
        // off = 1, reading runs from slot 1 to 1023 and ends at slot (1 + 1023) % 1024 = 0.
        for (int i = 0; i < t.total; i++)
            out.push_back(utf8(chats[tab][(t.off + i) % CHAT_LINES].text));
        return out;
    }
    int saved_width = 0, saved_height = 0;
    // This initialiser runs when the fixture object is built, before SetUp, so it catches the
    // function that was set before the swap.
    int (*saved_measure)(unsigned short *) = chat_measure;
};

// The area is 100 pixels wide, or ten units. A break at a space drops that space, and a word moves
// to the next line before cutting it is considered.
TEST_F(ChatTest, WrapsAtSpacesAndBreaksOnlyLongWords)
{
    struct Case {
        std::string text;
        std::vector<std::string> expected;
    };
    const std::string x40(40, 'x'), y15(15, 'y'), z12(12, 'z');
    // In the third case "aa bb cc" takes 80 pixels and adding " dd" would make 110, so the break
    // falls before "dd"; the rest, "dd eeee", takes 70 and stays whole.
    const Case cases[] = {
        {"aaaa bbbbb", {"aaaa bbbbb"}}, // exactly the limit: unwrapped
        {"aaaa bbbbbb", {"aaaa", "bbbbbb"}},
        {"aa bb cc dd eeee", {"aa bb cc", "dd eeee"}},
        // a 40-character word is cut after its 21st character
        {x40, {x40.substr(0, 21), x40.substr(21)}},
        // a 15-character word moves whole, even when it alone is too wide
        {"aa " + y15, {"aa", y15}},
        // a first word as wide as the area is a line of its own
        {z12 + " ab", {z12, "ab"}},
    };
    for (const Case &c : cases) {
        // Tab 0 has to be emptied for each case, because the comparison below covers every line
        // the tab holds.
        init_chat();
        chatMsgMaxChars = 552;
        chatMsgMaxPixels = 100;
        // The final 1 bypasses the console hook, so a script cannot swallow the message.
        push_chat_message(0, c.text.c_str(), 0, 1);
        EXPECT_EQ(lines(0), c.expected) << c.text;
    }
}

TEST_F(ChatTest, LinkAndTypeChooseStoredTypeAndColour)
{
    struct Case {
        const char *text;
        int type, stored, color;
    };
    const Case cases[] = {
        {"see http://a.b now", 8, 10, 16}, {"http://.ab", 8, 8, 14},  {"http://abc", 8, 8, 14},
        {"go www.x.org", 32, 34, 8},       {"www.", 32, 32, 9},       {"https://k.io", 1, 3, 11},
        {"https://x.y", 4, 6, 13},         {"mine", 16, 16, 15},      {"echo", 72, 72, 14},
        {"echo", 64, 64, 12},              {"lobby", 0, 0, 8},        {"said", 1, 1, 10},
    };
    for (const Case &c : cases) {
        push_chat_message(0, c.text, c.type, 1);
        // The tab is not emptied between cases, so the newest message is found through `last`,
        // which is a slot index and not a count.
        const chat_message_t &m = chats[0][chat_tabs[0].last];
        EXPECT_EQ(m.type, c.stored) << c.text;
        EXPECT_EQ(m.color, c.color) << c.text;
        // A new message has no time of its own until set_current_message_timestamp gives it one.
        EXPECT_EQ(m.timestamp, -1);
    }
}

TEST_F(ChatTest, FullRingReplacesOldestAndKeepsScrolledView)
{
    KvMenu *m = get_chat_menu();
    for (int i = 0; i < CHAT_LINES; i++)
        push_chat_message(0, ("l" + std::to_string(i)).c_str(), 0, 1);
    EXPECT_EQ(chat_tabs[0].total, 1024);
    EXPECT_EQ(chat_tabs[0].last, 1023);
    EXPECT_EQ(m->scroll, 1024 - 5); // followed the newest lines
    for (int i = 0; i < 10; i++)
        m->menu_key_up(0);
    // The position is read back instead of computed, since a key step may move the selection
    // inside the view before it scrolls.
    int scrolled = m->scroll;
    push_chat_message(0, "l1024", 0, 1);
    EXPECT_EQ(chat_tabs[0].total, 1024);
    // The 1025th message takes slot 0, where the oldest line was: `last` wraps from 1023 to 0,
    // `off` moves on to 1 and the total stays at 1024.
    EXPECT_EQ(chat_tabs[0].last, 0);
    EXPECT_EQ(chat_tabs[0].off, 1);
    EXPECT_EQ(utf8(chats[0][0].text), "l1024");
    EXPECT_EQ(lines(0).front(), "l1");
    // Dropping the oldest line moves the others up by one, so scroll must fall by one for the same
    // text to stay in view.
    EXPECT_EQ(m->scroll, scrolled - 1);
    // own text always jumps to the newest line
    push_chat_message(0, "me", 16, 1);
    EXPECT_EQ(m->scroll, 1024 - 5);
}

TEST_F(ChatTest, ShortTabPlacesListAboveBottomEdge)
{
    push_chat_message(0, "a", 0, 1);
    push_chat_message(0, "b", 0, 1);
    KvMenu *m = get_chat_menu();
    EXPECT_EQ(m->count, 2);
    // Two rows of 18 pixels and a margin of 80 make 116, which puts the first row at 604.
    EXPECT_EQ(m->getListPos(0), 720 - (2 * 18 + 80));
    // A request for 40 lines is cut to 18, and it reaches tab 3 although tab 0 is the current one.
    set_chat_lines(40);
    EXPECT_EQ(chat_tabs[3].cur_num_chats, 18);
    EXPECT_EQ(cur_chat_line, 18);
}

// A hook that returns 1 keeps the message out of the ring altogether. The form without a tab
// argument writes to tab 0.
TEST_F(ChatTest, ConsoleHookSwallowsUnlessBypassed)
{
    ASSERT_EQ(run("set_event_hook('console', function(text, type, tab) return 1 end)"), 0);
    push_chat_message("hidden", 4);
    EXPECT_EQ(chat_tabs[0].total, 0);
    push_chat_message("shown", 4, 1);
    EXPECT_EQ(lines(0), std::vector<std::string>{"shown"});
}

TEST_F(ChatTest, ClearChatsResetsCountersButKeepsOtherTabsText)
{
    push_chat_message(0, "zero", 0, 1);
    push_chat_message(2, "two", 0, 1);
    push_chat_message(2, "three", 0, 1);
    clear_chats();
    EXPECT_EQ(chats[0][0].text[0], 0);
    // The old text is still in its slot, but with a total of 0 no reader that goes by the counters
    // reaches it.
    EXPECT_EQ(utf8(chats[2][1].text), "three");
    EXPECT_EQ(chat_tabs[2].total, 0);
    // With `last` at -1, the next push steps to slot 0 and overwrites the old text there.
    EXPECT_EQ(chat_tabs[2].last, -1);
    push_chat_message(2, "again", 0, 1);
    EXPECT_EQ(chat_tabs[2].last, 0);
    EXPECT_EQ(utf8(chats[2][0].text), "again");
}

TEST_F(ChatTest, DumpWritesPrefixesSkipsEchoesAndStopsWhenFull)
{
    set_chat_tab_caption(1, "Side");
    EXPECT_STREQ(dump_chats(1), "START CHAT DUMP\r\n1: Side\r\nEND CHAT DUMP\r\n");

    // These four cover the prefixes: type 8 is written bare, type 64 is left out, 72 gets
    // "[ECHO]", and a message with a timestamp gets its date and time in UTC.
    push_chat_message(1, "plain", 8, 1);
    push_chat_message(1, "script only", 64, 1);
    push_chat_message(1, "echoed", 72, 1);
    push_chat_message(1, "dated", 1, 1);
    // Only the newest message of the tab is dated, so this has to follow the push of "dated"
    // directly.
    set_current_message_timestamp(1, 1700000000); // 2023-11-14 22:13:20 UTC
    EXPECT_STREQ(dump_chats(1), "START CHAT DUMP\r\n1: Side\r\nplain\r\n[ECHO] echoed\r\n"
                                "2023-11-14 22:13:20 dated\r\nEND CHAT DUMP\r\n");

    // 8 tabs x 1024 lines x ~40 bytes overflow the report
    chatMsgMaxChars = 0;
    // A line takes 36 + 2 = 38 bytes, so one full tab takes 38912. Two tabs would need 77824, more
    // than the 65536 allowed, so the dump ends inside tab 1 and the heading of tab 2 is not
    // reached.
    const std::string wide(36, 'w');
    for (int t = 0; t < CHAT_TABS; t++)
        for (int i = 0; i < CHAT_LINES; i++)
            push_chat_message(t, wide.c_str(), 0, 1);
    std::string all = dump_chats(-1);
    EXPECT_LT(all.size(), 65536u);
    // The report keeps room for this marker, which takes the place of the normal closing line.
    const std::string marker = "\r\nEND CHAT DUMP EXCEEDED\r\n";
    ASSERT_GE(all.size(), marker.size());
    EXPECT_EQ(all.substr(all.size() - marker.size()), marker);
    EXPECT_EQ(all.find("2: "), std::string::npos); // nothing after the limit
}

TEST_F(ChatTest, PointerOnLinkLineSelectsIt)
{
    game_display = 0;
    push_chat_message(0, "plain", 8, 1);
    push_chat_message(0, "at www.ab.cd", 8, 1); // 120 pixels wide
    KvMenu *m = get_chat_menu();
    m->hover = 1;
    // The text counts as hit up to 8 pixels past its measured width: 12 units give 120, so 128 is
    // still on it and 129 is not.
    m->hover_x = 120 + 8;
    EXPECT_EQ(is_mouse_over_url(), 1);
    EXPECT_EQ(utf8(getURLChatMessage()), "at www.ab.cd");
    m->hover_x = 120 + 9; // beyond the text
    EXPECT_EQ(is_mouse_over_url(), 0);
    EXPECT_EQ(getURLChatMessage(), nullptr);
    m->hover = 0;
    // At 20 the pointer is well inside the 50 pixels of "plain", so the 0 comes from the missing
    // link and not from the position.
    m->hover_x = 20;
    EXPECT_EQ(is_mouse_over_url(), 0); // no link on that line
}

TEST_F(ChatTest, TabLookupsAndBounds)
{
    set_chat_tab_caption(3, "friend");
    set_chat_tabid(3, 42);
    EXPECT_EQ(chat_tab_exist("friend"), 3);
    EXPECT_EQ(chat_tab_exist("Friend"), -1);
    EXPECT_EQ(get_chat_tab_id(42), 3);
    EXPECT_EQ(chat_add_tab(42, "other"), 3); // an existing id changes nothing
    EXPECT_STREQ(get_chat_caption(3), "friend");
    // An index outside the tabs is ignored, and the current tab stays 0.
    set_chat_tab(9);
    EXPECT_EQ(get_chat_tab(), 0);
    EXPECT_EQ(get_chat_message_type(1024), 0);
    EXPECT_EQ(get_chat_message_type(-1), 0);
}

// One key step with the state before and after it. `selected` is a row inside the visible window,
// so the entry meant is scroll + selected.
struct CursorCase {
    unsigned char kind;
    int count, visible, selected, scroll;
    int step; // +1 down, -1 up
    int flag;
    int want_selected, want_scroll;
};

TEST(KvMenu, KeyStepsMoveAndWrap)
{
    // With 10 entries and 5 rows, scroll 5 and row 4 mean entry 9, the last one. Inside the window
    // only the row moves; at its edge the list scrolls by one and the row stays. Kind 1 does not
    // wrap, and an upward step that scrolls it puts the row at 0. A flag of 1 scrolls without
    // touching the row.
    const CursorCase cases[] = {
        {0, 10, 5, 4, 5, +1, 0, 0, 0}, // last entry wraps to the start
        {0, 10, 5, 0, 0, -1, 0, 4, 5}, // first entry wraps to the end
        {0, 10, 5, 2, 3, -1, 0, 1, 3},
        {0, 10, 5, 0, 3, -1, 0, 0, 2},
        {0, 10, 5, 1, 3, +1, 0, 2, 3},
        {0, 10, 5, 4, 3, +1, 0, 4, 4},
        {1, 10, 5, 4, 0, -1, 0, 4, 0}, // hover list at the top: nothing
        {1, 10, 5, 2, 3, -1, 0, 0, 2},
        {0, 10, 5, 0, 5, +1, 1, 0, 5}, // scroll + visible = count: nothing
        {0, 10, 5, 0, 4, +1, 1, 0, 5},
    };
    for (const CursorCase &c : cases) {
        KvMenu m;
        m.kind = c.kind;
        m.count = c.count;
        m.visible = c.visible;
        m.selected = c.selected;
        m.scroll = c.scroll;
        // Cleared before the step so that the 1 checked below can only come from it. Even a step
        // that moves nothing marks the chat dirty.
        chat_is_dirty = 0;
        if (c.step > 0)
            m.menu_key_down(c.flag);
        else
            m.menu_key_up(c.flag);
        // The pointer difference prints the index of the failing case.
        EXPECT_EQ(m.selected, c.want_selected) << &c - cases;
        EXPECT_EQ(m.scroll, c.want_scroll) << &c - cases;
        EXPECT_EQ(chat_is_dirty, 1);
    }
    KvMenu m;
    m.selected = -1;
    m.scroll = 7;
    // No selection must give -1 and not scroll + selected, which would be 6 here.
    EXPECT_EQ(m.get_selected_menu(), -1);
}

TEST(KvMenu, RowsAndHoverFollowGuiScale)
{
    float saved = dpiScale;
    dpiScale = 2.0f;
    KvMenu m;
    m.set_num_menus(5, 5);
    // At scale 2 a row of 18 is 36 pixels high, so row 3 starts at 500 + 3 * 36 = 608 and row 0
    // covers the pixels between 500 and 536.
    m.setListPos(8, 500, 18);
    EXPECT_EQ(m.getListPos(3), 608);
    m.mouse(10, 530);
    EXPECT_EQ(m.hover, 0);
    EXPECT_EQ(m.hover_x, 10);
    // The boundary pixel belongs to no row: 530 hits row 0, 536 hits nothing and 537 hits row 1.
    // An x of 0 misses as well.
    m.mouse(10, 536); // top edge of row 1
    EXPECT_EQ(m.hover, -1);
    m.mouse(0, 530);
    EXPECT_EQ(m.hover, -1);
    m.mouse(10, 537);
    EXPECT_EQ(m.hover, 1);
    dpiScale = saved;
}

// Ctrl+F7 starts the POV-Ray animation and tells the chat where it goes;
// Ctrl+F7 again ends it with the count of frames written. Without the
// folder the chat says it could not open the file.
TEST_F(ChatTest, AnimationExportKeyTellsTheChat)
{
    // The callbacks are all null, so the key has to be handled without calling back into the
    // program.
    dsFunctions fns = {};
    auto ctrl_f7 = [&] {
        SDL_Event e = {};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = SDLK_F7;
        e.key.keysym.mod = KMOD_LCTRL;
        handle_event(e, &fns);
    };
    ctrl_f7();
    EXPECT_EQ(writeframes, 0);
    ASSERT_FALSE(lines(0).empty());
    EXPECT_EQ(lines(0).back(), "Unable to open raytrace/animation.pov");

    mkdir_p(dir.file("raytrace"));
    ctrl_f7();
    EXPECT_EQ(writeframes, 1);
    EXPECT_EQ(lines(0).back(), "Saving frames to raytrace/animation.pov. Hit ctrl-F7 to stop.");
    // No frame is drawn in this test, so the counter is set by hand to give the closing message a
    // number to report.
    animation_frame = 3;
    ctrl_f7();
    EXPECT_EQ(writeframes, 0);
    EXPECT_EQ(lines(0).back(), "Wrote 3 animation frames");
    const std::string pov = kvtest::read_file(dir.file("raytrace/animation.pov"));
    // Searching backwards from position 0 can only match at the very start, so this checks how the
    // file begins.
    EXPECT_EQ(pov.rfind("#version 3.7;\n", 0), 0u) << pov.substr(0, 80);
    EXPECT_NE(pov.find("\n#include \"glossy.inc\"\n#switch (frame_number)\n"), std::string::npos);
}

} // namespace
