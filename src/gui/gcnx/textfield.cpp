/*
 * Edits a one-line text: keys move the caret or delete, text events insert, and both finish by
 * adjusting the scroll position.
 */
#include "gui/gcnx/textfield.hpp"

#include <guichan/key.hpp>
#include <guichan/keyevent.hpp>

namespace gcn
{
void TypedTextField::keyPressed(KeyEvent &keyEvent)
{
    const int key = keyEvent.getKey().getValue();
    if (key == Key::LEFT && mCaretPosition > 0)
        --mCaretPosition;
    else if (key == Key::RIGHT && mCaretPosition < mText.size())
        ++mCaretPosition;
    else if (key == Key::DELETE && mCaretPosition < mText.size())
        mText.erase(mCaretPosition, 1);
    else if (key == Key::BACKSPACE && mCaretPosition > 0) {
        mText.erase(mCaretPosition - 1, 1);
        --mCaretPosition;
    } else if (key == Key::ENTER)
        distributeActionEvent();
    else if (key == Key::HOME)
        mCaretPosition = 0;
    else if (key == Key::END)
        mCaretPosition = (unsigned)mText.size();
    // Tab stays unconsumed so that the library can still use it to move the focus.
    if (key != Key::TAB)
        keyEvent.consume();
    fixScroll();
}

void TypedTextField::textPressed(TextEvent &event)
{
    const char *text = event.getString();
    if (text[0]) {
        std::string s(text);
        mText.insert(mCaretPosition, s);
        // The caret counts bytes, as insert does: "ab" typed at position 3 leaves it at 5.
        mCaretPosition += (unsigned)s.size();
    }
    fixScroll();
}
} // namespace gcn
