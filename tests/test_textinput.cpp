/*
 * Checks the input history, the state of a text composition and the TextInput buffer. Lines pushed
 * or loaded go into the global history_queue, which holds 1024, and are peeked at from either end
 * or saved to history.log in the current folder. The composition tests share one global record,
 * reached through texteditevent_get. Both fixtures reset their global state before and after a
 * test, so that none depends on the one before.
 */
#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

#include "kv_malloc.h"
#include "test_util.h"
#include "textinput.h"

using kvtest::ChangeDir;
using kvtest::read_file;
using kvtest::TempDir;
using kvtest::write_file;

namespace
{

// Counts back from the newest line: 0 is the line pushed last. A position past the lines held
// gives an empty string.
std::string fifo(int n)
{
    char buf[256];
    peek_history_fifo(buf, sizeof buf, n);
    return buf;
}

// Counts from the oldest line still held, the opposite direction to fifo.
std::string lifo(int n)
{
    char buf[256];
    peek_history_lifo(buf, sizeof buf, n);
    return buf;
}

std::string numbered(int i)
{
    return "line " + std::to_string(i);
}

class InputHistory : public ::testing::Test
{
  protected:
    void SetUp() override { history_queue.clear(); }
    void TearDown() override { history_queue.clear(); }
};

TEST_F(InputHistory, KeepsTheNewest1024Lines)
{
    for (int i = 1; i <= 1030; i++)
        push_history(numbered(i).c_str());
    EXPECT_EQ(fifo(0), "line 1030");
    EXPECT_EQ(fifo(1023), "line 7");
    EXPECT_EQ(lifo(0), "line 7");
    EXPECT_EQ(lifo(1023), "line 1030");
    // After the wrap every position still gives its line.
    for (int n = 0; n < 1024; n++)
        ASSERT_EQ(fifo(n), numbered(1030 - n)) << n;
    // An empty line is never added.
    push_history("");
    EXPECT_EQ(fifo(0), "line 1030");
}

TEST_F(InputHistory, PeekPastTheLinesHeldIsEmpty)
{
    for (int i = 1; i <= 5; i++)
        push_history(numbered(i).c_str());
    EXPECT_EQ(fifo(4), "line 1");
    EXPECT_EQ(fifo(5), "");
    EXPECT_EQ(lifo(4), "line 5");
    EXPECT_EQ(lifo(5), "");
    // A small buffer gets a terminated prefix.
    char small[4];
    // Four bytes hold three characters and the terminator.
    peek_history_fifo(small, sizeof small, 0);
    EXPECT_STREQ(small, "lin");
}

TEST_F(InputHistory, LongLinesAreCutAt255Bytes)
{
    std::string line(300, 'x');
    push_history(line.c_str());
    EXPECT_EQ(fifo(0), std::string(255, 'x'));
}

TEST_F(InputHistory, LoadingMoreThan1024LinesKeepsTheLast)
{
    TempDir dir;
    // history.log is opened relative to the current folder, hence the change into a temporary one.
    // cd is declared after dir and so is destroyed before it.
    ChangeDir cd(dir.path());
    std::string text;
    for (int i = 1; i <= 1030; i++)
        text += numbered(i) + "\n";
    write_file("history.log", text);
    ASSERT_EQ(load_history(), 0);
    EXPECT_EQ(lifo(0), "line 7");
    EXPECT_EQ(fifo(0), "line 1030");
    EXPECT_EQ(fifo(1023), "line 7");
}

TEST_F(InputHistory, LoadingTrimsAndSplitsLines)
{
    TempDir dir;
    ChangeDir cd(dir.path());
    std::string longline(300, 'a');
    // Lines with nothing but white space are skipped and the last line needs no line feed. The
    // long line is split here, 255 + 45 = 300, whereas push_history drops what is past 255.
    write_file("history.log", "  first \r\n\n\t\nsecond\n" + longline + "\nlast");
    ASSERT_EQ(load_history(), 0);
    EXPECT_EQ(lifo(0), "first");
    EXPECT_EQ(lifo(1), "second");
    EXPECT_EQ(lifo(2), std::string(255, 'a'));
    EXPECT_EQ(lifo(3), std::string(45, 'a'));
    EXPECT_EQ(lifo(4), "last");
    EXPECT_EQ(lifo(5), "");
}

TEST_F(InputHistory, SavedInDisplayOrderAndRestored)
{
    TempDir dir;
    ChangeDir cd(dir.path());
    // Hebrew alef, bet, gimel between Latin words.
    const std::string pushed = "abc \xD7\x90\xD7\x91\xD7\x92 def";
    // The three Hebrew letters appear in reverse order while the Latin words keep their places.
    // The reversal goes by letter, so the two bytes of a letter stay together.
    const std::string shown = "abc \xD7\x92\xD7\x91\xD7\x90 def";
    push_history("hello");
    push_history(pushed.c_str());
    ASSERT_EQ(save_history(), 0);
    // The file starts with the oldest line, so loading it from the top restores the order.
    EXPECT_EQ(read_file("history.log"), "hello\n" + shown + "\n");

    // Emptied first, so that the lines checked below must come from the file.
    history_queue.clear();
    ASSERT_EQ(load_history(), 0);
    // Loading turns the displayed order back into the order typed.
    EXPECT_EQ(fifo(0), pushed);
    EXPECT_EQ(fifo(1), "hello");
}

TEST_F(InputHistory, SavingAnEmptyHistoryWritesAnEmptyFile)
{
    TempDir dir;
    ChangeDir cd(dir.path());
    // The old content has to go even if there are no lines to write.
    write_file("history.log", "old\n");
    ASSERT_EQ(save_history(), 0);
    EXPECT_EQ(read_file("history.log"), "");
}

TEST_F(InputHistory, FilesThatCannotBeOpenedAreReported)
{
    TempDir dir;
    ChangeDir cd(dir.path());
    testing::internal::CaptureStderr();
    EXPECT_EQ(load_history(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "failed to open history.log\n");
    EXPECT_EQ(fifo(0), "");

    // A folder in the file's place cannot be written.
    mkdir("history.log", 0777);
    push_history("kept in memory");
    testing::internal::CaptureStderr();
    EXPECT_EQ(save_history(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unable to save history.log: Is a directory\n");
    // A failed save leaves the lines in memory.
    EXPECT_EQ(fifo(0), "kept in memory");
}

TEST_F(InputHistory, SecretsOfCommandsAreNotKept)
{
    struct Case {
        const char *typed;
        const char *kept;
    };
    // For login and pass, and short forms such as /lo and /pa, all that follows the command word
    // is dropped, the user name included. Upper and lower case match alike but are stored as
    // typed, a tab ends the word as a blank does, and blanks behind the slash are removed. The
    // word must match as a whole and needs the slash, so "/loginx" and "my pass is here" stay.
    const Case cases[] = {
        {"/login joe hunter2", "/login"},
        {"/lo joe hunter2", "/lo"},
        {"/pass roomsecret", "/pass"},
        {"/pa roomsecret", "/pa"},
        {"/  login joe hunter2", "/login"},
        {"/login\tjoe hunter2", "/login"},
        {"/LOGIN joe hunter2", "/LOGIN"},
        {"/pass", "/pass"},
        // Other lines stay as typed.
        {"/loginx joe hunter2", "/loginx joe hunter2"},
        {"/passes a b", "/passes a b"},
        {"/join room pass", "/join room pass"},
        {"login joe hunter2", "login joe hunter2"},
        {"my pass is here", "my pass is here"},
    };
    for (const Case &c : cases) {
        push_history(c.typed);
        EXPECT_EQ(fifo(0), c.kept) << c.typed;
    }
}

TEST_F(InputHistory, SecretsInAnOldHistoryFileAreDropped)
{
    TempDir dir;
    ChangeDir cd(dir.path());
    // Lines from a file get the same treatment as typed ones, so the next save also removes the
    // secrets from the file.
    write_file("history.log", "/login joe hunter2\n/pa roomsecret\nhello\n");
    ASSERT_EQ(load_history(), 0);
    EXPECT_EQ(lifo(0), "/login");
    EXPECT_EQ(lifo(1), "/pa");
    ASSERT_EQ(save_history(), 0);
    std::string saved = read_file("history.log");
    EXPECT_EQ(saved, "/login\n/pa\nhello\n");
}

class TextEditState : public ::testing::Test
{
  protected:
    void SetUp() override { *texteditevent_get() = texteditevent_t(); }
    // A composition left behind holds every later key press of the chat
    // line and the text fields.
    void TearDown() override { *texteditevent_get() = texteditevent_t(); }
};

TEST_F(TextEditState, SaveStartKeepsThePreviousCursor)
{
    texteditevent_update(10, 1, "ka", 3);
    // The composition's cursor, 3, is stored and the argument 5 ignored. With the cursor at 0, as
    // in the second half, the argument is stored instead.
    texteditevent_save_start(5);
    EXPECT_EQ(texteditevent_get()->saved_start, 3);

    texteditevent_update(11, 1, "ka", 0);
    texteditevent_save_start(5);
    EXPECT_EQ(texteditevent_get()->saved_start, 5);
}

TEST_F(TextEditState, UpdateStoresABoundedComposition)
{
    std::string text(100, 'k');
    texteditevent_update(42, 7, text.c_str(), 2);
    texteditevent_t *e = texteditevent_get();
    EXPECT_EQ(e->timestamp, 42u);
    EXPECT_EQ(e->window, 7u);
    EXPECT_EQ(e->start, 2);
    // The text field keeps 63 bytes and a terminator.
    EXPECT_EQ(std::string(e->text), std::string(63, 'k'));
    EXPECT_EQ(texteditevent_length(), 63);
}

TEST_F(TextEditState, ClearEmptiesTheCompositionOnly)
{
    texteditevent_update(1, 2, "abc", 2);
    // Stores 2, the cursor set above, and not 9; the clear below must leave it alone.
    texteditevent_save_start(9);
    texteditevent_get()->inserted = 4;
    texteditevent_set_edit(true);
    // Resets the text and start. saved_start, inserted, the time stamp and the edit flag have to
    // survive, so the flag is switched off separately below.
    texteditevent_clear();
    texteditevent_t *e = texteditevent_get();
    EXPECT_EQ(texteditevent_length(), 0);
    EXPECT_EQ(e->start, 0);
    EXPECT_EQ(e->saved_start, 2);
    EXPECT_EQ(e->inserted, 4);
    EXPECT_EQ(e->timestamp, 1u);
    EXPECT_TRUE(texteditevent_get_edit());
    texteditevent_set_edit(false);
    EXPECT_FALSE(texteditevent_get_edit());
}

TEST(TextInputBuffer, InactiveAndCountedInItsCategory)
{
    // The counters are global and may already be above zero, so the test compares differences.
    int allocs = mem_stats[21].allocs;
    int frees = mem_stats[21].frees;
    TextInput *t = new TextInput(32);
    // The counter grows by the buffer's size, 32, not by one for the object; deleting it adds the
    // same 32 to frees.
    EXPECT_EQ(mem_stats[21].allocs - allocs, 32);
    EXPECT_FALSE(t->isActive());
    t->clear();
    EXPECT_FALSE(t->isActive());
    delete t;
    EXPECT_EQ(mem_stats[21].frees - frees, 32);

    // With size 0 there is no room even for a terminator, and clear has to cope with that.
    TextInput none(0);
    none.clear();
    EXPECT_FALSE(none.isActive());
}

} // namespace
