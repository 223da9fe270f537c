/*
 * Inserts multi-byte typed text at the caret of a text box, then refits the box and scrolls to the
 * caret.
 */
#include "gui/gcnx/textbox.hpp"

#include <cstring>

namespace gcn
{
void TypedTextBox::textPressed(TextEvent &event)
{
    const char *text = event.getString();
    size_t n = strlen(text);
    if (n > 1 && mCaretRow >= 0 && mCaretRow < (int)mTextRows.size()) {
        std::string &row = mTextRows[mCaretRow];
        // std::string::insert throws when the position lies past the row's end.
        if (mCaretColumn > (int)row.size())
            mCaretColumn = (int)row.size();
        row.insert(mCaretColumn, text);
        mCaretColumn += (int)n;
    }
    adjustSize();
    scrollToCaret();
    event.consume();
}
} // namespace gcn
