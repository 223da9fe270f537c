/*
 * Draws the rows held by the text box base class as one vertically centred block, through a
 * private copy of the font. The font draws in its own colour, so the setters keep that colour
 * equal to the widget's foreground.
 */
#include "gui/textboxmodern.h"

namespace gcn
{
TextboxModern::TextboxModern() : scale(1.0f), alignment(Graphics::LEFT)
{
    setEditable(false);
    setOpaque(false);
}

TextboxModern::TextboxModern(const std::string &text)
    : TypedTextBox(text), scale(1.0f), alignment(Graphics::LEFT)
{
    setEditable(false);
    setOpaque(false);
}

TextboxModern::~TextboxModern() {}

void TextboxModern::setFont(TrueTypeFont *f)
{
    // The widget points at the member copy, so the caller's font may go away afterwards.
    font = *f;
    font.setColor(getForegroundColor());
    Widget::setFont(&font);
}

void TextboxModern::setForegroundColor(Color c)
{
    Widget::setForegroundColor(c);
    font.setColor(c);
}

void TextboxModern::draw(Graphics *graphics)
{
    if (isOpaque()) {
        graphics->setColor(getBackgroundColor());
        graphics->fillRectangle(Rectangle(0, 0, getWidth(), getHeight()));
    }
    graphics->setColor(getForegroundColor());
    graphics->setFont(getFont());
    const int n = (int)mTextRows.size();
    if (n == 0)
        return;
    const int fh = getFont()->getHeight();
    const float bh = (float)n * (float)fh * scale;
    // At scale 1, three rows of height 20 in a box 100 high start at (100 - 60) / 2 = 20.
    const int top = (getHeight() - (int)bh) / 2;
    // Null when the current font is of another class; the rows are then drawn by guichan, without
    // the scale.
    TrueTypeFont *own = dynamic_cast<TrueTypeFont *>(getFont());
    for (int i = 0; i < n; i++) {
        int offset = 0;
        // A row 120 wide at scale 0.5 in a box 200 wide starts at (200 - 60) / 2 = 70; without
        // CENTER it starts at the left.
        if (alignment == Graphics::CENTER)
            offset = (int)(((float)getWidth() - (float)getFont()->getWidth(mTextRows[i]) * scale) *
                           0.5f);
        const float x = (float)(offset + 1), y = (float)(top + i * fh);
        if (own)
            own->drawStringf(graphics, mTextRows[i], x, y, scale);
        else
            graphics->drawText(mTextRows[i], (int)x, (int)y);
    }
}
} // namespace gcn
