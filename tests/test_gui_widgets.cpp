// The own widget family measured through a graphics object and a font that
// record what they are asked to draw.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <guichan/exception.hpp>
#include <guichan/font.hpp>
#include <guichan/graphics.hpp>
#include <guichan/key.hpp>
#include <guichan/keyevent.hpp>
#include <guichan/listmodel.hpp>
#include <guichan/mouseevent.hpp>

#include "gui/checkboxmodern.h"
#include "gui/kvbutton.h"
#include "gui/kvbuttonimage.h"
#include "gui/kvcheckbox.h"
#include "gui/kvclicklistbox.h"
#include "gui/kvlabel.h"
#include "gui/kvtextbox.h"
#include "gui/kvuiimage.h"
#include "gui/textboxmodern.h"
#include "gui/textfieldmodern.h"
#include "gui/utf8stringeditor.h"
#include "gui/utf8textfield.h"
#include "struct.h"
#include "textinput.h"

namespace
{
// One recorded call. For a line, w and h hold the end point and not a size; points and texts leave
// them at 0.
struct Op {
    std::string what;
    int x, y, w, h;
    gcn::Color color;
    std::string text;
};

// Records every primitive with the colour it was drawn in, in the
// coordinates the widget gave (clip offsets left out).
class RecordingGraphics : public gcn::Graphics
{
  public:
    // Guichan expects a clip area before widgets draw. The list box test also uses its height as
    // the visible part of the list.
    RecordingGraphics(int w = 640, int h = 480) { pushClipArea(gcn::Rectangle(0, 0, w, h)); }
    // Images are ignored, so they do not show up in ops.
    void drawImage(const gcn::Image *, int, int, int, int, int, int) override {}
    void drawPoint(int x, int y) override { ops.push_back({"point", x, y, 0, 0, color, ""}); }
    void drawLine(int x1, int y1, int x2, int y2) override
    {
        ops.push_back({"line", x1, y1, x2, y2, color, ""});
    }
    void drawRectangle(const gcn::Rectangle &r) override
    {
        ops.push_back({"rect", r.x, r.y, r.width, r.height, color, ""});
    }
    void fillRectangle(const gcn::Rectangle &r) override
    {
        ops.push_back({"fill", r.x, r.y, r.width, r.height, color, ""});
    }
    void setColor(const gcn::Color &c) override { color = c; }
    const gcn::Color &getColor() const override { return color; }
    // Not part of the Guichan interface: FakeFont calls it, so that captions land in the same list
    // as the shapes, with the current colour.
    void text(const std::string &t, int x, int y) { ops.push_back({"text", x, y, 0, 0, color, t}); }
    // Keeps the drawing order, which the tests rely on when they pick a line or text by its index.
    std::vector<Op> of(const char *what) const
    {
        std::vector<Op> out;
        for (const Op &o : ops)
            if (o.what == what)
                out.push_back(o);
        return out;
    }

    std::vector<Op> ops;
    gcn::Color color;
};

// 8 pixels a byte, 16 high (or as set), drawing into the recorder.
class FakeFont : public gcn::Font
{
  public:
    explicit FakeFont(int height = 16) : height(height) {}
    // Counts bytes and not characters, so a two-byte letter is 16 pixels wide.
    int getWidth(const std::string &text) const override { return 8 * (int)text.size(); }
    int getHeight() const override { return height; }
    void drawString(gcn::Graphics *g, const std::string &text, int x, int y) override
    {
        // The cast is unchecked: this font may only draw through a RecordingGraphics.
        static_cast<RecordingGraphics *>(g)->text(text, x, y);
    }
    int height;
};

// A model of any length whose row text names its index, so a drawn text tells which row it came
// from.
struct Rows : gcn::ListModel {
    int n;
    explicit Rows(int n) : n(n) {}
    int getNumberOfElements() override { return n; }
    std::string getElementAt(int i) override { return "row" + std::to_string(i); }
};

// The box stays 2 pixels from the left and is centred on the height of 20: a side of 16 leaves (20
// - 16) / 2 = 2 above it. Scale 0.5 gives a side of 7, and the caption moves left from 35 to 20
// with the smaller box.
TEST(KVCheckBox, BoxAndCaptionFollowTheScale)
{
    FakeFont font;
    struct {
        float scale;
        int fill_y, fill_side, caption_x;
    } cases[] = {{1.0f, 2, 16, 35}, {0.5f, 7, 7, 20}};
    for (auto &c : cases) {
        KVCheckBox box;
        box.setFont(&font);
        box.setCaption("go");
        box.setSize(100, 20);
        box.SetBoxScale(c.scale);
        RecordingGraphics g;
        box.draw(&g);
        auto fills = g.of("fill");
        ASSERT_EQ(fills.size(), 1u);
        EXPECT_EQ(fills[0].x, 2);
        EXPECT_EQ(fills[0].y, c.fill_y);
        EXPECT_EQ(fills[0].w, c.fill_side);
        EXPECT_EQ(fills[0].h, c.fill_side);
        auto texts = g.of("text");
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].x, c.caption_x) << c.scale;
    }
}

TEST(KVCheckBox, AdjustSizeAndCheckMark)
{
    FakeFont font(16);
    KVCheckBox box;
    box.setFont(&font);
    // 50 / 8 is 6 in whole numbers, so the caption has 6 + 2 = 8 letters of 8 pixels.
    box.setCaption(std::string(50 / 8, 'x') + "xx"); // 64 pixels
    box.adjustSize();
    EXPECT_EQ(box.getHeight(), 16);
    // The caption's 64 pixels plus 24 and 5 for the box and spacing make 93, while the height is
    // just that of the font.
    EXPECT_EQ(box.getWidth(), 64 + 24 + 5);
    box.setSize(100, 20);
    box.setSelected(true);
    RecordingGraphics g;
    box.draw(&g);
    auto lines = g.of("line");
    ASSERT_EQ(lines.size(), 4u);
    // The third line belongs to the check mark and runs from (5, 15) up to (16, 4), as w and h are
    // its end point.
    EXPECT_EQ(lines[2].x, 5);
    EXPECT_EQ(lines[2].y, 15);
    EXPECT_EQ(lines[2].w, 16);
    EXPECT_EQ(lines[2].h, 4);
}

// The widget is 100 wide and 20 high, but its drawing must stay within a square as wide as the
// height, from x 0 to 20.
TEST(CheckboxModern, DrawsOnlyItsSquare)
{
    gcn::CheckboxModern box;
    box.setSize(100, 20);
    box.setBaseColor(gcn::Color(10, 10, 10));
    box.setHoverColor(gcn::Color(200, 0, 0));
    box.setSelected(true);
    RecordingGraphics g;
    box.draw(&g);
    for (const Op &o : g.ops) {
        // Finds the rightmost x of each operation: a line already stores its end in w, the others
        // need x + w.
        EXPECT_LE(std::max(o.x, o.what == "line" ? o.w : o.x + o.w), 20) << o.what;
    }
    auto fills = g.of("fill");
    ASSERT_EQ(fills.size(), 2u);
    // The second fill is the inside, one pixel in from each side: 20 - 2 = 18. The mouse is not
    // over the widget, so it has the base colour and not the hover colour.
    EXPECT_EQ(fills[1].x, 1);
    EXPECT_EQ(fills[1].w, 18);
    EXPECT_EQ(fills[1].color, gcn::Color(10, 10, 10));
    auto lines = g.of("line");
    ASSERT_EQ(lines.size(), 4u);
    // Start and end points of the check mark. Each stroke is drawn as two lines whose starts lie a
    // pixel apart, which makes it thicker.
    int expect[4][4] = {{2, 8, 6, 15}, {3, 8, 7, 15}, {6, 15, 17, 4}, {7, 15, 16, 4}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(lines[i].x, expect[i][0]);
        EXPECT_EQ(lines[i].y, expect[i][1]);
        EXPECT_EQ(lines[i].w, expect[i][2]);
        EXPECT_EQ(lines[i].h, expect[i][3]);
    }
}

// The caption's scaled height is what gets centred: a font of 16 at scale 2 is 32 high, so (50 -
// 32) / 2 = 9. Across, eight letters are 64 wide and start half of that left of the middle, 100 -
// 32 = 68.
TEST(KVLabel, ScaledCaptionIsCentredOnTheHeight)
{
    FakeFont font(16);
    struct {
        gcn::Graphics::Alignment align;
        float scale;
        int width, height;
        std::string caption;
        int x, y;
    } cases[] = {
        {gcn::Graphics::LEFT, 2.0f, 100, 50, "ab", 0, 9},
        {gcn::Graphics::CENTER, 1.0f, 200, 20, "abcdefgh", 100 - 32, 2},
        {gcn::Graphics::RIGHT, 1.0f, 200, 20, "abcd", 200 - 32, 2},
    };
    for (auto &c : cases) {
        KVLabel label(c.caption);
        label.setFont(&font);
        label.setAlignment(c.align);
        label.SetScale(c.scale);
        label.setSize(c.width, c.height);
        RecordingGraphics g;
        label.draw(&g);
        auto texts = g.of("text");
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].x, c.x) << c.caption;
        EXPECT_EQ(texts[0].y, c.y) << c.caption;
    }
}

// Both first and last are inclusive, so last - first + 1 rows are expected.
struct ListCase {
    int rows, y, viewport;
    int first, last;
};

// At y -40 the view starts 40 pixels into the list, and 40 / 16 puts that inside row 2, which is
// drawn though half hidden. A height of 100 ends at pixel 140, inside row 8, which begins at 128
// and shows 12 pixels.
TEST(KVListBox, DrawsOnlyTheRowsThatShow)
{
    FakeFont font(16);
    ListCase cases[] = {
        {50, -40, 100, 2, 8},
        {50, -40, 108, 2, 8}, // row 9 would show 4 pixels: not drawn
        {3, 0, 100, 0, 2},
    };
    for (auto &c : cases) {
        Rows model(c.rows);
        KVListBox list;
        list.setFont(&font);
        list.setListModel(&model);
        // A negative position is how a scrolled list looks to its own draw method.
        list.setPosition(0, c.y);
        list.setWidth(120);
        RecordingGraphics g(120, c.viewport);
        list.draw(&g);
        auto texts = g.of("text");
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.front().text, "row" + std::to_string(c.first));
        EXPECT_EQ(texts.back().text, "row" + std::to_string(c.last));
        EXPECT_EQ((int)texts.size(), c.last - c.first + 1);
        EXPECT_TRUE(g.of("fill").empty()) << "no background";
    }
}

TEST(KVListBox, SelectedRowSpansTheWidthAndEmptyModelsDrawNothing)
{
    FakeFont font(16);
    Rows model(5);
    KVListBox list;
    list.setFont(&font);
    list.setListModel(&model);
    list.setWidth(150);
    list.setSelected(1);
    RecordingGraphics g;
    list.draw(&g);
    auto fills = g.of("fill");
    ASSERT_EQ(fills.size(), 1u);
    // Row 1 starts one font height down, and its bar covers the list's width of 150, not just that
    // of the text.
    EXPECT_EQ(fills[0].y, 16);
    EXPECT_EQ(fills[0].w, 150);
    // With no rows there is nothing to draw at all, not even a background.
    Rows none(0);
    list.setListModel(&none);
    RecordingGraphics empty;
    list.draw(&empty);
    EXPECT_TRUE(empty.ops.empty());
}

// The window starts at the first click and is not extended by later ones. The click at 1000 sets
// the limit at 1400, so 1250 and 1350 are double clicks, while 1500 is not, although it comes only
// 150 after the one before. A different row starts afresh, even 50 after the last click.
TEST(KVClickListBox, DoubleClicksWithinFourHundredMilliseconds)
{
    FakeFont font(16);
    Rows model(10);
    KVClickListBox list;
    list.setFont(&font);
    list.setListModel(&model);
    gamestate_t *gs = get_gamestate();
    struct {
        int at, row;
        bool dbl;
    } clicks[] = {
        {1000, 3, false}, {1250, 3, true}, {1350, 3, true}, // before the deadline
        {1500, 3, false},                                   // a new window
        {1550, 4, false},                                   // another row
    };
    for (auto &c : clicks) {
        // The list reads its time from the shared game state, so the test sets the tick and need
        // not wait.
        gs->frame_tick = c.at;
        // The row is chosen before action() runs, as the event itself does not carry it.
        list.setSelected(c.row);
        list.action(gcn::ActionEvent(&list, ""));
        EXPECT_EQ(list.isDoubleClicked(), c.dbl) << c.at;
    }
}

// The block's height is scaled but the step between rows is not. Three rows of 20 at 0.7 are 42
// high, so the first starts at (80 - 42) / 2 = 19, and the next two follow at full steps of 20.
TEST(TextboxModern, RowsAreCentredOnTheScaledBlock)
{
    FakeFont font(20);
    gcn::TextboxModern box;
    box.gcn::Widget::setFont(&font);
    box.setText("one\ntwo\nsix");
    box.setScale(0.7f);
    box.setSize(200, 80);
    RecordingGraphics g;
    box.draw(&g);
    auto texts = g.of("text");
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].y, 19);
    EXPECT_EQ(texts[1].y, 39);
    EXPECT_EQ(texts[2].y, 59);
    EXPECT_EQ(box.getWidth(), 200) << "the size stays";
    box.setText("a\n\nb\n");
    // Empty rows count, including the one after the final line break: "a", "", "b" and "".
    EXPECT_EQ(box.getNumberOfRows(), 4);
}

// The reference x is 1 for left, 200 / 2 + 1 = 101 for centre and 200 + 1 = 201 for right. The
// first row is 64 wide, so it starts at 101 - 32 = 69 when centred and at 201 - 64 = 137 when
// right aligned. Rows step down by the font height.
TEST(KVTextBox, RowsAlignOnTheReferenceX)
{
    FakeFont font(16);
    struct {
        gcn::Graphics::Alignment align;
        int x;
    } cases[] = {{gcn::Graphics::CENTER, 101 - 32},
                 {gcn::Graphics::RIGHT, 201 - 64},
                 {gcn::Graphics::LEFT, 1}};
    for (auto &c : cases) {
        KVTextBox box("abcdefgh\nx\ny", c.align); // first row 64 pixels
        box.setFont(&font);
        box.setSize(200, 100);
        box.setOpaque(false);
        RecordingGraphics g;
        box.draw(&g);
        auto texts = g.of("text");
        ASSERT_EQ(texts.size(), 3u);
        EXPECT_EQ(texts[0].x, c.x);
        EXPECT_EQ(texts[1].y, 16);
        EXPECT_EQ(texts[2].y, 32);
    }
}

// Both widgets need an OpenGL graphics object, so drawing through the recorder must throw and name
// the widget concerned.
TEST(TexturedWidgets, RefuseGraphicsThatAreNotOpenGL)
{
    RecordingGraphics g;
    KVButtonImage button;
    button.setSize(40, 20);
    KVUiImage image;
    testing::internal::CaptureStderr();
    EXPECT_THROW(button.draw(&g), gcn::Exception);
    EXPECT_THROW(image.draw(&g), gcn::Exception);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("KVButtonImage::draw. Graphics object not an OpenGL graphics object!\n"),
              std::string::npos);
    EXPECT_NE(err.find("KVUiImage::draw. Graphics object not an OpenGL graphics object!\n"),
              std::string::npos);
}

TEST(KVButton, UnknownAlignmentFails)
{
    KVButton button;
    // The value 7 matches none of the alignments, and draw has to fail on it instead of picking a
    // default.
    button.setAlignment((gcn::Graphics::Alignment)7);
    RecordingGraphics g;
    testing::internal::CaptureStderr();
    EXPECT_THROW(button.draw(&g), gcn::Exception);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unknown alignment.\n");
}

TEST(KVButton, WobbleDiesOutWithinASecond)
{
    worldstate_t *ws = get_worldstate();
    // The advance takes its time step from the shared world state: one frame of 16 moves the value
    // by about 0.8.
    ws->frame_delta = 16;
    float a = 0.0001f;
    EXPECT_NEAR(kv_wobble_offset(a), 4.0f, 1e-3);
    a = kv_wobble_advance(a);
    EXPECT_NEAR(a, 0.8f, 1e-3);
    EXPECT_NEAR(kv_wobble_offset(a), 3.59f, 0.01);
    // One step was already taken above, so 59 more make 60 steps of 16 milliseconds, or 960 in
    // total.
    for (int i = 1; i < 60; i++)
        a = kv_wobble_advance(a);
    // The sign is dropped because the offset may swing to either side of zero.
    EXPECT_LT(std::fabs(kv_wobble_offset(a)), 0.1f);
}

// Positions are byte offsets. In s the characters start at 0, 1, 3, 6 and 10, and a step moves
// from one start to the next.
TEST(UTF8StringEditor, StepsOverWholeCharactersAndInvalidBytesOneByOne)
{
    gcn::UTF8StringEditor e;
    const std::string s = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80z"; // a é € 😀 z
    EXPECT_EQ(e.nextChar(s, 0), 1);
    EXPECT_EQ(e.nextChar(s, 1), 3);
    EXPECT_EQ(e.nextChar(s, 3), 6);
    EXPECT_EQ(e.nextChar(s, 6), 10);
    EXPECT_EQ(e.prevChar(s, 10), 6);
    EXPECT_EQ(e.prevChar(s, 3), 1);
    // A step from the end stays there, so callers need not test for it first.
    EXPECT_EQ(e.nextChar(s, (int)s.size()), (int)s.size());
    // A lead byte followed by "x", a continuation byte without a lead, and a byte that UTF-8 does
    // not use. Each is stepped over alone, so the caret cannot get stuck or skip valid text.
    const std::string bad = "\xc3x\xa9\xff";
    EXPECT_EQ(e.nextChar(bad, 0), 1);
    EXPECT_EQ(e.prevChar(bad, 3), 2);
    EXPECT_EQ(e.nextChar(bad, 3), 4);
    EXPECT_EQ(e.prevChar(bad, 0), 0);
    const std::string cut = "a\xe2\x82"; // a three-byte lead cut short
    // The lead asks for three bytes and only two are there, so the step covers the lead alone and
    // does not run past the end.
    EXPECT_EQ(e.nextChar(cut, 1), 2);
    EXPECT_EQ(gcn::UTF8StringEditor::leadByte(s, 2), 1);
    EXPECT_EQ(gcn::UTF8StringEditor::leadByte(s, 5), 3);
    // A stray continuation byte has no lead to go back to, so it counts as its own start.
    EXPECT_EQ(gcn::UTF8StringEditor::leadByte(bad, 2), 2);
}

// The text composition state is global, so it is cleared before and after each test, and the edit
// flag is turned off too. Events go straight to the field, without a GUI root or focus.
class Utf8Field : public testing::Test
{
  protected:
    void SetUp() override { texteditevent_clear(); }
    void TearDown() override
    {
        texteditevent_clear();
        texteditevent_set_edit(false);
    }
    void key(int value)
    {
        gcn::KeyEvent e(&field, false, false, false, false, gcn::KeyEvent::PRESSED, false,
                        gcn::Key(value));
        field.keyPressed(e);
    }
    void type(const char *text)
    {
        gcn::TextEvent e(&field, false, false, false, false, 0, text, 0);
        field.textPressed(e);
    }
    // Imitates one step of an input method. The flag and the shared text must be set before
    // type(), as the field has to see the text as a composition; the flag is then dropped while
    // the composition stays on show.
    void compose(const char *text)
    {
        texteditevent_set_edit(true);
        texteditevent_update(0, 0, text, 0);
        type(text);
        texteditevent_set_edit(false);
    }
    gcn::UTF8TextField field{""};
};

// The caret is a byte offset, so one accented letter puts it at 2, and one key press must remove
// both bytes. Another press on the empty field does nothing.
TEST_F(Utf8Field, BackspaceTakesAWholeCharacter)
{
    type("\xc3\xa9");
    EXPECT_EQ(field.getCaretPosition(), 2u);
    key(gcn::Key::BACKSPACE);
    EXPECT_EQ(field.getText(), "");
    EXPECT_EQ(field.getCaretPosition(), 0u);
    key(gcn::Key::BACKSPACE);
    EXPECT_EQ(field.getText(), "");
}

// The text is 1 + 3 bytes long. RIGHT at the end stays at 4, LEFT goes from 4 to 1 and then 0, and
// one more LEFT stays at 0. DELETE then removes the "a" after the caret and leaves three bytes.
TEST_F(Utf8Field, CaretMovesByCharactersAndStopsAtTheEnds)
{
    type("a\xe2\x82\xac");
    key(gcn::Key::RIGHT);
    EXPECT_EQ(field.getCaretPosition(), 4u);
    key(gcn::Key::LEFT);
    EXPECT_EQ(field.getCaretPosition(), 1u);
    key(gcn::Key::LEFT);
    key(gcn::Key::LEFT);
    EXPECT_EQ(field.getCaretPosition(), 0u);
    key(gcn::Key::DELETE);
    EXPECT_EQ(field.getText(), "\xe2\x82\xac");
    key(gcn::Key::END);
    EXPECT_EQ(field.getCaretPosition(), 3u);
}

// The caret does not move past a right-to-left letter, so the next one is inserted in front of it
// and the bytes end up in the reverse of typing order.
TEST_F(Utf8Field, RightToLeftLettersKeepTheCaretAtZero)
{
    const char *alef = "\xd7\x90", *bet = "\xd7\x91";
    type(alef);
    type(bet);
    EXPECT_EQ(field.getCaretPosition(), 0u);
    EXPECT_EQ(field.getText(), std::string(bet) + alef);
}

TEST_F(Utf8Field, CompositionIsReplacedByTheCommittedText)
{
    type("x");
    compose("k");
    // Replaces the "k" shown before; appending it would give "xkka".
    compose("ka");
    EXPECT_EQ(field.getText(), "xka");
    // While composing, the arrows leave the caret alone.
    key(gcn::Key::LEFT);
    EXPECT_EQ(field.getCaretPosition(), 3u);
    // ENTER confirms: no action, and the committed text replaces the shown
    // composition.
    int actions = 0;
    struct Count : gcn::ActionListener {
        int *n;
        void action(const gcn::ActionEvent &) override { ++*n; }
    } count;
    // The counter lives in the test, and the listener only holds a pointer to it.
    count.n = &actions;
    field.addActionListener(&count);
    key(gcn::Key::ENTER);
    EXPECT_EQ(actions, 0);
    type("\xe3\x81\x8b");
    EXPECT_EQ(field.getText(), "x\xe3\x81\x8b");
    // The listener is a local and the field outlives it, so it is taken off before the test ends.
    field.removeActionListener(&count);
}

// Escape removes the typed text and the composition alike, and also empties the shared composition
// text, so that no later update can build on the old one.
TEST_F(Utf8Field, EscapeEmptiesTheField)
{
    type("abc");
    compose("d");
    key(gcn::Key::ESCAPE);
    EXPECT_EQ(field.getText(), "");
    EXPECT_EQ(field.getCaretPosition(), 0u);
    EXPECT_EQ(texteditevent_get()->text[0], '\0');
}

// The text starts at x 19, which is the padding of 15 plus 4. A click left of it gives caret 0,
// and one on a letter puts the caret behind that letter: 19 gives 1, and 27, one letter further,
// gives 2. Far to the right the caret stops at the text length, 4.
TEST(TextFieldModern, ClickPositionCountsFromTheMargin)
{
    FakeFont font(16);
    gcn::TextFieldModern field("abcd");
    field.gcn::Widget::setFont(&font);
    field.setSize(200, 20);
    field.setPadding(15, 0);
    struct {
        int x;
        unsigned caret;
    } cases[] = {{18, 0}, {19, 1}, {19 + 8, 2}, {300, 4}};
    for (auto &c : cases) {
        gcn::MouseEvent e(&field, false, false, false, false, gcn::MouseEvent::PRESSED,
                          gcn::MouseEvent::LEFT, c.x, 5, 1);
        field.mousePressed(e);
        EXPECT_EQ(field.getCaretPosition(), c.caret) << c.x;
    }
}

TEST(UTF8TextField, AClickInsideACharacterLandsOnItsStart)
{
    FakeFont font(16);
    gcn::UTF8TextField field("a\xc3\xa9z");
    field.gcn::Widget::setFont(&font);
    field.setSize(200, 20);
    // At 9 pixels the font's byte index is 2, inside the two bytes of é.
    gcn::MouseEvent e(&field, false, false, false, false, gcn::MouseEvent::PRESSED,
                      gcn::MouseEvent::LEFT, 9, 5, 1);
    // The field moves the index back to the letter's lead byte at 1; a caret left at 2 would split
    // the letter on the next insert.
    field.mousePressed(e);
    EXPECT_EQ(field.getCaretPosition(), 1u);
}
} // namespace
