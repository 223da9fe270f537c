// The chat entry line: tabs, history, paste, commit and Tab completion.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include <guichan/actionevent.hpp>
#include <guichan/key.hpp>
#include <guichan/keyevent.hpp>

#include "gui/chatinput.h"
#include "gui/coregui.h"
#include "gui/kvbutton.h"
#include "gui/utf8textfield.h"
#include "kv_chat.h"
#include "lua_host_fixture.h"
#include "kv_console.h"
#include "options.h"
#include "struct.h"
#include "test_util.h"
#include "textinput.h"
#include "unicode.h"

// Drives the chat entry line through a real CoreGui and checks what reaches the entry field, the
// chat tabs and the history. Tests set the text, send key events, pastes or button actions
// straight to ChatInput, then read the field or the lines stored for the current tab. Tabs,
// history, game state and this measuring hook are shared globals, so the fixture resets them
// before building the GUI and puts the hook back after deleting it. No server is connected, so a
// committed line shows up as a local message.
extern int (*chat_measure)(unsigned short *text);

namespace
{

// Gives each UTF-16 unit the same width, so results do not depend on the real measuring function.
int ten_per_unit(unsigned short *text)
{
    return 10 * uint16len(text);
}

std::string utf8(const unsigned short *text)
{
    // One UTF-16 unit takes at most 3 bytes in UTF-8, and a surrogate pair takes 4 for its two
    // units, so the buffer holds a full line. The initializer zeroes all of it, which leaves an
    // empty string when the conversion is skipped.
    char out[3 * CHAT_LINE_UNITS + 1] = "";
    int n = uint16len(text);
    if (n > 0)
        utf162char(out, text, n);
    return out;
}

class ChatInputTest : public kvtest::ScriptHostTest
{
  protected:
    void SetUp() override
    {
        ScriptHostTest::SetUp();
        saved_measure = chat_measure;
        // The hook is replaced before the chat and the GUI are set up, so nothing in them is
        // measured the real way.
        chat_measure = ten_per_unit;
        chat_tab = 0;
        for (int t = 0; t < CHAT_TABS; t++) {
            chat_tabs[t].caption[0] = 0;
            chat_tabs[t].id = 0;
        }
        init_chat();
        history_queue.clear();
        gs = get_gamestate();
        gs->num_bouts = 0;
        gs->num_specs = 0;
        coregui = new CoreGui();
        chat = coregui->chatinput;
        chat->open();
    }
    void TearDown() override
    {
        // Deleting the GUI also ends the use of chat, which was taken from it; the global is
        // nulled so that nothing reaches the old object.
        delete coregui;
        coregui = nullptr;
        chat_measure = saved_measure;
        history_queue.clear();
        gs->num_bouts = 0;
        ScriptHostTest::TearDown();
    }
    // Lines of the current tab in order of arrival.
    static std::vector<std::string> lines()
    {
        std::vector<std::string> out;
        const chat_tab_t &t = chat_tabs[chat_tab];
        // The store is a ring: off is the oldest line and the index wraps at CHAT_LINES.
        for (int i = 0; i < t.total; i++)
            out.push_back(utf8(chats[chat_tab][(t.off + i) % CHAT_LINES].text));
        return out;
    }
    void key(int value)
    {
        // The event goes directly to the handler, so the test needs neither focus nor an input
        // queue.
        gcn::KeyEvent ev(chat->getEntryField(), false, false, false, false, gcn::KeyEvent::PRESSED,
                         false, gcn::Key(value));
        chat->keyPressed(ev);
    }
    // Types text with the caret at `caret` (the end when -1) and presses Tab.
    void complete(const std::string &text, int caret = -1)
    {
        chat->setText(text.c_str());
        if (caret >= 0)
            chat->getEntryField()->setCaretPosition(caret);
        key(gcn::Key::TAB);
    }
    std::string text() { return chat->getEntryField()->getText(); }
    int caret() { return (int)chat->getEntryField()->getCaretPosition(); }

    gamestate_t *gs = nullptr;
    ChatInput *chat = nullptr;
    int (*saved_measure)(unsigned short *) = nullptr;
};

TEST_F(ChatInputTest, CompletesCommandsRuleKeysAndOptions)
{
    struct Case {
        const char *typed;
        const char *line;
        int caret;
        const char *message; // the in-game message, "" for none
    } cases[] = {
        {"/se", "/se", 3, "4 set search setowner selfbet "},
        {"/chatl", "/chatlines ", 11, ""},
        {"/clea", "/clear", 6, "2 clear clearblood "},
        {"/set matchf", "/set matchframes ", 17, ""},
        {"/opt hu", "/opt hud ", 9, ""},
        {"/s", "/s", 2, nullptr}, // many: only checked for the hidden names
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // A single match must add no line and several matches exactly one, so the count is taken
        // before Tab. "/clea" grows only to "/clear", the part shared by clear and clearblood, and
        // gets no blank, while the unique "/chatl" becomes "/chatlines " with the caret at 11.
        const int before = chat_tabs[chat_tab].total;
        complete(c.typed);
        EXPECT_EQ(text(), c.line);
        if (c.message) {
            EXPECT_EQ(caret(), c.caret);
            const std::vector<std::string> l = lines();
            if (c.message[0]) {
                ASSERT_EQ((int)l.size(), before + 1);
                EXPECT_EQ(l.back(), c.message);
            } else {
                EXPECT_EQ((int)l.size(), before);
            }
        }
    }
    // The hidden commands never show, in any case.
    for (const char *typed : {"/ch", "/CH", "/in", "/GE", "/po"}) {
        SCOPED_TRACE(typed);
        complete(typed);
        // The names are searched with a blank on both sides, so that chatlines does not count as
        // chat; the added blank covers a name at the very start.
        const std::string shown = " " + (lines().empty() ? "" : lines().back());
        for (const char *hidden : {" chat ", " invokecrash ", " GET ", " POST "})
            EXPECT_EQ(shown.find(hidden), std::string::npos) << shown;
        // A unique match goes into the line instead of a message, so the line is checked as well.
        EXPECT_NE(text(), "/chat ");
    }
}

TEST_F(ChatInputTest, CompletesWorldFilesAndDropsTheTail)
{
    mkdir("data/mod", 0777);
    kvtest::write_file("data/mod/only.kvm", "");
    // Caret 4 is right after the blank, so the prefix is empty and only.kvm is offered as the one
    // world there. The xyz behind the caret is dropped, and the caret ends at 4 + 8 + 1 = 13.
    complete("/lm xyz", 4);
    EXPECT_EQ(text(), "/lm only.kvm ");
    EXPECT_EQ(caret(), 13);
    // The world of /set mod keeps what follows the caret.
    complete("/set mod o tail", 10);
    EXPECT_EQ(text(), "/set mod only.kvm   tail"); // the tail keeps its blank
}

TEST_F(ChatInputTest, CompletesPlayerNamesPastTheirClanTag)
{
    complete("jo");
    EXPECT_EQ(text(), "jo"); // an empty room offers nothing
    EXPECT_TRUE(lines().empty());

    gs->num_bouts = 2;
    snprintf(get_bout(0)->name, sizeof get_bout(0)->name, "[tag]John");
    snprintf(get_bout(1)->name, sizeof get_bout(1)->name, "Mary");
    // As a command argument the name goes in bare, without the clan tag; at the start of a line it
    // gets a colon and a blank, as if addressing the player.
    complete("/kick jo");
    EXPECT_EQ(text(), "/kick John");
    EXPECT_EQ(caret(), 10);
    complete("jo");
    EXPECT_EQ(text(), "John: ");
    EXPECT_EQ(caret(), 6);
    // A command word that names no command falls back to the names.
    complete("/mar");
    EXPECT_EQ(text(), "/Mary: ");
    // An empty line offers no names even though two players are present.
    complete("");
    EXPECT_EQ(text(), "");
}

TEST_F(ChatInputTest, TabsFillGapsAndKeepTheMainTab)
{
    EXPECT_EQ(chat->getNumTabs(), 1);
    for (int i = 1; i < CHAT_INPUT_TABS; i++)
        EXPECT_EQ(chat->addTab("friend"), i);
    EXPECT_EQ(chat->addTab("one too many"), -1);
    EXPECT_EQ(chat->getNumTabs(), 8);
    // A new tab takes the lowest free slot, so closing 3 in a full row makes the next one 3 and
    // not an append.
    chat->closeTab(3);
    EXPECT_EQ(chat->addTab("again"), 3);

    // Captions: at most 32 bytes, never half a character, four blanks.
    const std::string forty(40, 'c');
    chat->setTabCaption(2, forty.c_str());
    EXPECT_EQ(chat->getTabButton(2)->getCaption(), std::string(32, 'c') + "    ");
    // The é takes bytes 32 and 33, so a cut at 32 would split it and the caption falls back to 31
    // bytes.
    const std::string split = std::string(31, 'c') + "\xc3\xa9"; // é over byte 32
    chat->setTabCaption(2, split.c_str());
    EXPECT_EQ(chat->getTabButton(2)->getCaption(), std::string(31, 'c') + "    ");
    // The main tab keeps all 40 bytes and gets no blanks.
    chat->addMainTab(forty.c_str());
    EXPECT_EQ(chat->getTabButton(0)->getCaption(), forty);

    // The main tab's close button does nothing; another tab's closes it
    // in the chat store and returns to the first tab.
    chat->action(gcn::ActionEvent(chat->getCloseButton(0), "close0"));
    EXPECT_TRUE(chat->getTabButton(0)->isVisible());
    // Values that differ from the cleared ones, and tab 5 being current, make the reset and the
    // return to tab 0 visible.
    chat_tabs[5].id = 77;
    chat_tabs[5].type = 2;
    set_chat_tab(5);
    chat->action(gcn::ActionEvent(chat->getCloseButton(5), "close5"));
    EXPECT_FALSE(chat->getTabButton(5)->isVisible());
    EXPECT_EQ(chat_tabs[5].id, -1);
    EXPECT_EQ(chat_tabs[5].type, 0);
    EXPECT_EQ(get_chat_tab(), 0);
    chat->action(gcn::ActionEvent(chat->getTabButton(2), "tab2"));
    EXPECT_EQ(get_chat_tab(), 2);
}

TEST_F(ChatInputTest, HistoryWalksUpAndDown)
{
    for (const char *l : {"one", "two", "three"})
        push_history(l);
    // The steps fit a cursor that UP reads and then moves to the older line, while DOWN moves to
    // the newer line first and then reads. That is why a turn shows the same line twice: UP, UP
    // gives three, two, and DOWN gives two again. DOWN stops at the newest line; UP past the
    // oldest shows an empty line.
    const struct {
        int key;
        const char *shown;
    } steps[] = {
        {gcn::Key::UP, "three"},   {gcn::Key::UP, "two"},     {gcn::Key::DOWN, "two"},
        {gcn::Key::DOWN, "three"}, {gcn::Key::DOWN, "three"}, {gcn::Key::UP, "three"},
        {gcn::Key::UP, "two"},     {gcn::Key::UP, "one"},     {gcn::Key::UP, ""},
    };
    for (const auto &s : steps) {
        key(s.key);
        EXPECT_EQ(text(), s.shown);
    }
}

TEST_F(ChatInputTest, CommitSendsCutLinesAndKeepsSecretsOutOfTheHistory)
{
    chat->setText("hello");
    chat->commit();
    EXPECT_EQ(lines().back(), "You are not connected to a server. Use /help for help.");
    EXPECT_EQ(text(), "");
    EXPECT_FALSE(chat->getEntryField()->isVisible());

    chat->setText("/passwd secret");
    chat->commit();
    char newest[256];
    // Index 0 is the newest entry; only the command word is kept, without its argument.
    peek_history_fifo(newest, sizeof newest, 0);
    EXPECT_STREQ(newest, "/passwd");

    // Typed text over 255 bytes is cut back on release, at a boundary.
    const std::string long_line = std::string(254, 'a') + "\xc3\xa9" + "b";
    chat->setText(long_line.c_str());
    gcn::KeyEvent up(chat->getEntryField(), false, false, false, false, gcn::KeyEvent::RELEASED,
                     false, gcn::Key('b'));
    chat->keyReleased(up);
    EXPECT_EQ(text(), std::string(254, 'a'));
}

TEST_F(ChatInputTest, PasteWaitsForEnterAndSendsInLines)
{
    // A short paste lands at the caret.
    chat->setText("ab");
    chat->getEntryField()->setCaretPosition(1);
    chat->paste("XYZ");
    EXPECT_EQ(text(), "aXYZb");
    EXPECT_EQ(caret(), 4);

    chat->setText("");
    std::string words;
    for (int i = 0; i < 30; i++)
        words += "word ";
    const int before = (int)lines().size();
    // These 150 characters are held back until commit, which sends them as three lines. Each sent
    // line adds one local message, hence before + 3, and each history entry starts with "word"
    // because the breaks fall between words.
    chat->paste(words.c_str());
    EXPECT_EQ((int)lines().size(), before); // nothing sent yet
    EXPECT_TRUE(chat->getEntryField()->isVisible());
    chat->commit();
    const std::vector<std::string> l = lines();
    EXPECT_EQ((int)l.size(), before + 3);
    char line[256];
    for (int n = 0; n < 3; n++) {
        peek_history_fifo(line, sizeof line, n);
        EXPECT_EQ(std::string(line).substr(0, 4), "word");
    }
    // The next line is one line again.
    chat->setText(words.substr(0, 100).c_str());
    chat->commit();
    peek_history_fifo(line, sizeof line, 0);
    EXPECT_EQ(std::string(line), words.substr(0, 100));
}

} // namespace
