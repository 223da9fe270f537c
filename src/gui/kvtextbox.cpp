/*
 * Draws the rows of a text box at a chosen alignment: background if opaque, then the caret, then
 * the text over both. Rows are one font height apart.
 */
#include "gui/kvtextbox.h"

#include <guichan/font.hpp>

#include "gui/gcnx/textinput.hpp"

KVTextBox::KVTextBox(const std::string &text, gcn::Graphics::Alignment a)
    : gcn::TypedTextBox(text), alignment(a)
{
}

KVTextBox::~KVTextBox() {}

void KVTextBox::draw(gcn::Graphics *graphics)
{
    if (mOpaque) {
        graphics->setColor(getBackgroundColor());
        graphics->fillRectangle(gcn::Rectangle(0, 0, getWidth(), getHeight()));
    }
    const int fh = getFont()->getHeight();
    // The row is checked before mTextRows is indexed, since the caret may stand on no existing
    // row.
    if (isFocused() && isEditable() && mCaretRow >= 0 && mCaretRow < (int)mTextRows.size())
        drawCaret(graphics, getFont()->getWidth(mTextRows[mCaretRow].substr(0, mCaretColumn)),
                  mCaretRow * fh);
    graphics->setColor(getForegroundColor());
    graphics->setFont(getFont());
    int x;
    // x is the anchor that drawText aligns around, not the left edge of the text: in a box 200
    // wide, before the extra pixel, it is 0, 200 or 100.
    switch (alignment) {
    case gcn::Graphics::LEFT:
        x = 0;
        break;
    case gcn::Graphics::RIGHT:
        x = getWidth();
        break;
    case gcn::Graphics::CENTER:
        x = getWidth() / 2;
        break;
    default:
        gcn::throwLogged("Unknown alignment.", "draw", "src/gui/kvtextbox", __LINE__);
    }
    for (size_t i = 0; i < mTextRows.size(); i++)
        graphics->drawText(mTextRows[i], x + 1, (int)i * fh, alignment);
}
