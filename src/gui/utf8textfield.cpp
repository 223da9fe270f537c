/*
 * Edits and draws one line of UTF-8 text whose caret is a byte offset. Key events move or erase by
 * whole characters and text events insert, and both keep the inserted offset of the shared
 * text-input state in step with the caret. While a composition runs, inserted marks its start, so
 * that the next update can erase from there to the caret before it puts in the newer text.
 */
#include "gui/utf8textfield.h"

#include <algorithm>
#include <cstring>

#include <guichan/font.hpp>
#include <guichan/graphics.hpp>
#include <guichan/key.hpp>
#include <guichan/keyevent.hpp>
#include <guichan/mouseevent.hpp>

#include "gui/truetypefont.h"
#include "gui/utf8stringeditor.h"
#include "textinput.h"
#include "unicode.h"

bool kv_text_is_rtl(const std::string &text)
{
    if (text.empty())
        return false;
    // The longest UTF-8 character has four bytes, so the first one is converted whole; units after
    // it are ignored.
    unsigned short buf[8];
    const int len = (int)std::min<size_t>(text.size(), 4);
    char2utf16(buf, text.c_str(), len);
    return buf[0] && isRightToLeft(buf[0]);
}

namespace gcn
{
UTF8TextField::UTF8TextField(const std::string &text)
    : TypedTextField(text), editor(new UTF8StringEditor()), enter_pressed(false)
{
}

UTF8TextField::~UTF8TextField()
{
    delete editor;
}

void UTF8TextField::adjustSize()
{
    setWidth(getFont()->getWidth(mText) + 7);
    adjustHeight();
    TextField::fixScroll();
}

void UTF8TextField::adjustHeight()
{
    setHeight(getFont()->getHeight() + 4);
}

// The caret is worked on as a local offset and written back once after the switch. During a
// composition the arrow keys do nothing and the erasing keys leave inserted alone, as it has to go
// on marking the start of the composition.
void UTF8TextField::keyPressed(KeyEvent &event)
{
    enter_pressed = false;
    texteditevent_t *state = texteditevent_get();
    const bool composing = state->text[0] != '\0';
    const int key = event.getKey().getValue();
    int caret = (int)mCaretPosition;
    switch (key) {
    case Key::HOME:
        caret = 0;
        state->inserted = 0;
        break;
    case Key::END:
        caret = (int)mText.size();
        state->inserted = caret;
        break;
    case Key::ENTER:
        // During a composition Enter belongs to the input method, so no action event goes out.
        if (!composing)
            distributeActionEvent();
        state->inserted = caret;
        enter_pressed = true;
        break;
    case Key::ESCAPE:
        caret = 0;
        mText.clear();
        texteditevent_clear();
        state->saved_start = 0;
        state->inserted = 0;
        break;
    case Key::DELETE:
        if (caret < (int)mText.size())
            editor->eraseChar(mText, caret);
        if (!composing)
            state->inserted = caret;
        break;
    case Key::BACKSPACE:
        if (caret > 0) {
            caret = editor->prevChar(mText, caret);
            editor->eraseChar(mText, caret);
        }
        if (!composing)
            state->inserted = caret;
        break;
    case Key::LEFT:
        if (!composing && caret > 0) {
            caret = editor->prevChar(mText, caret);
            state->inserted = caret;
        }
        break;
    case Key::RIGHT:
        if (!composing && caret < (int)mText.size()) {
            caret = editor->nextChar(mText, caret);
            state->inserted = caret;
        }
        break;
    default:
        break;
    }
    mCaretPosition = (unsigned)caret;
    // Tab stays unconsumed so that it can still move the focus.
    if (key != Key::TAB)
        event.consume();
    TextField::fixScroll();
}

// Counts characters, while the callers pass a distance in bytes; the stop at inserted is what ends
// the loop. With inserted 2 and the caret at 8 after two three-byte characters, times is 6 but two
// rounds are enough.
void UTF8TextField::eraseBeforeCaret(int times)
{
    texteditevent_t *state = texteditevent_get();
    for (int i = 0; i < times && state->inserted < (int)mCaretPosition; i++) {
        int at = editor->prevChar(mText, (int)mCaretPosition);
        editor->eraseChar(mText, at);
        mCaretPosition = (unsigned)at;
    }
}

void UTF8TextField::insertTyped(const std::string &text)
{
    // substr throws for a position past the end; textPressed has clamped the caret before it calls
    // this.
    const std::string after = mText.substr(mCaretPosition);
    if (kv_text_is_rtl(text))
        insertAtCaret(text, false);
    else if (after.empty())
        insertAtCaret(text, true);
    else
        insertAtCaret(text, !kv_text_is_rtl(after));
}

void UTF8TextField::insertAtCaret(const std::string &text, bool advance)
{
    mText.insert(mCaretPosition, text);
    if (advance)
        mCaretPosition += (unsigned)text.size();
}

void UTF8TextField::textPressed(TextEvent &event)
{
    texteditevent_t *state = texteditevent_get();
    if (mCaretPosition > mText.size())
        mCaretPosition = (unsigned)mText.size();
    if (state->inserted < 0)
        state->inserted = 0;
    if (texteditevent_get_edit()) {
        // The order matters: the old composition goes, inserted takes the caret as the new start,
        // then the text goes in without moving inserted.
        eraseBeforeCaret((int)mCaretPosition - state->inserted);
        state->inserted = (int)mCaretPosition;
        // The newest composition, however many updates were queued.
        insertTyped(std::string(state->text));
    } else {
        // Bounded by the buffer, which may be full without a terminator.
        const int n = (int)strnlen(state->text, sizeof state->text);
        // Enter has set inserted to the caret, so the start of the composition is found again from
        // its length. With "ab" and a three-byte composition the caret and inserted are 5;
        // inserted goes back to 2 and the three bytes are erased before the committed text goes
        // in.
        if (enter_pressed && n > 0) {
            state->inserted = std::max(0, state->inserted - n);
            eraseBeforeCaret((int)mCaretPosition - state->inserted);
            state->inserted = (int)mCaretPosition;
        }
        const std::string text(event.getString());
        if (!text.empty()) {
            insertTyped(text);
            // Committed text lies before inserted, out of reach of the next composition's erasing.
            state->inserted = (int)mCaretPosition;
        }
    }
    TextField::fixScroll();
}

void UTF8TextField::mousePressed(MouseEvent &event)
{
    if (event.getButton() != MouseEvent::LEFT)
        return;
    int caret = getFont()->getStringIndexAt(mText, event.getX() + mXScroll);
    // The font counts bytes: a click inside a character lands on its start.
    mCaretPosition = (unsigned)UTF8StringEditor::leadByte(mText, caret);
    TextField::fixScroll();
}

// At width 100, a caret at 150 with scroll 0 gives 54, which shows it at 96. A caret at 200 with
// scroll 210 is off to the left and gives 150, which shows it in the middle.
int UTF8TextField::scrollFor(int caretX, int scroll) const
{
    if (caretX - scroll >= getWidth() - 4)
        return caretX - getWidth() + 4;
    if (caretX - scroll <= 0)
        return std::max(0, caretX - getWidth() / 2);
    return scroll;
}

// Channels are held within 0 to 255 and alpha is kept.
static Color shade(Color c, int by)
{
    auto clamp = [](int v) { return std::min(255, std::max(0, v)); };
    return Color(clamp(c.r + by), clamp(c.g + by), clamp(c.b + by), c.a);
}

void UTF8TextField::draw(Graphics *graphics)
{
    const Color face = getBaseColor();
    const int W = getWidth(), H = getHeight();
    // Dark lines at the top and left and light ones at the bottom and right make the field look
    // sunken.
    graphics->setColor(shade(face, -0x30));
    graphics->drawLine(0, 0, W - 1, 0);
    graphics->drawLine(0, 1, 0, H - 2);
    graphics->setColor(shade(face, 0x30));
    graphics->drawLine(W - 1, 1, W - 1, H - 1);
    graphics->drawLine(0, H - 1, W - 1, H - 1);
    // Drawing from here to popClipArea is relative to the inside of the border.
    graphics->pushClipArea(Rectangle(1, 1, W - 2, H - 2));
    graphics->setColor(getBackgroundColor());
    graphics->fillRectangle(Rectangle(0, 0, W, H));
    int s = mXScroll;
    if (isFocused()) {
        const int caretX = getFont()->getWidth(mText.substr(0, mCaretPosition));
        s = scrollFor(caretX, mXScroll);
        graphics->setColor(getSelectionColor());
        graphics->drawRectangle(Rectangle(0, 0, W - 2, H - 2));
        graphics->drawRectangle(Rectangle(1, 1, W - 4, H - 4));
        drawCaret(graphics, caretX + 3 - mXScroll);
    }
    graphics->setColor(getForegroundColor());
    graphics->setFont(getFont());
    if (TrueTypeFont *f = dynamic_cast<TrueTypeFont *>(getFont()))
        f->drawStringf(graphics, mText, (float)(3 - s), 1.0f, 1.0f);
    else
        graphics->drawText(mText, 3 - s, 1);
    graphics->popClipArea();
}
} // namespace gcn
