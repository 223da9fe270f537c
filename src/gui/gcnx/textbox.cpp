#include "gui/gcnx/textbox.hpp"

#include <cstring>

#include "gui/gcnx/textlisteners.hpp"

namespace gcn
{
TypedTextBox::TypedTextBox()
{
    addTextListener(this, this);
}

TypedTextBox::TypedTextBox(const std::string &text) : TextBox(text)
{
    addTextListener(this, this);
}

TypedTextBox::~TypedTextBox()
{
    removeTextListener(this, this);
}

void TypedTextBox::textPressed(TextEvent &event)
{
    const char *text = event.getString();
    size_t n = strlen(text);
    if (n > 1 && mCaretRow >= 0 && mCaretRow < (int)mTextRows.size()) {
        std::string &row = mTextRows[mCaretRow];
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
