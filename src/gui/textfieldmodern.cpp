/*
 * Draws a framed single-line text field and keeps its caret, mouse and scroll arithmetic in step
 * with the text scale. The font measures unscaled text, so widths are multiplied by factor() to
 * get pixels and mouse positions are divided by it. Drawing, clicking and scrolling share
 * mXScroll, the number of pixels by which the text is shifted left.
 */
#include "gui/textfieldmodern.h"

#include <algorithm>

#include <guichan/graphics.hpp>
#include <guichan/mouseevent.hpp>

#include "gui/utf8stringeditor.h"

namespace gcn
{
TextFieldModern::TextFieldModern(const std::string &text)
    : UTF8TextField(text), hidden(false), border_width(1), border_color(0, 0, 0, 255),
      focused_bg_on(false), focused_bg(0, 0, 0, 255), margin_x(0), margin_y(0), scale(1.0f)
{
}

TextFieldModern::~TextFieldModern() {}

void TextFieldModern::setFont(TrueTypeFont *f)
{
    // The copy takes over the source font's masking flag as well, so setHidden belongs after
    // setFont.
    font = *f;
    Widget::setFont(&font);
    fontChanged();
}

void TextFieldModern::setHidden(bool on)
{
    hidden = on;
    // The font must know too: it then measures asterisks, which keeps the caret in line with the
    // masked text.
    font.setHiddenText(on);
}

void TextFieldModern::drawCaret(Graphics *graphics, int x, int height)
{
    const int ch = graphics->getCurrentClipArea().height;
    graphics->setColor(getForegroundColor());
    // Centred in the clip area: a height of 20 in a clip area 30 high gives a line from 5 to 25.
    graphics->drawLine(x, (ch - height) / 2, x, (ch + height) / 2);
}

void TextFieldModern::draw(Graphics *graphics)
{
    const int W = getWidth(), H = getHeight();
    // The whole field is filled with the border colour, then all but the outermost pixel is
    // painted over inside the clip area, which leaves the frame.
    graphics->setColor(border_color);
    graphics->fillRectangle(Rectangle(0, 0, W, H));
    graphics->setColor(isFocused() && focused_bg_on ? focused_bg : getBackgroundColor());
    graphics->pushClipArea(Rectangle(1, 1, W - 2, H - 2));
    graphics->fillRectangle(Rectangle(0, 0, W, H));
    const float f = factor();
    TrueTypeFont *own = dynamic_cast<TrueTypeFont *>(getFont());
    const int th = (int)((float)getFont()->getHeight() * f);
    // The vertical padding never squeezes the band below one line of text:
    // a 40-pixel field padded by 15 would otherwise clip away all it shows.
    const int my = std::max(0, std::min(margin_y, (H - 2 - th) / 2));
    // With H = 40, a text height of 20 and margin_y = 15, my becomes min(15, 9) = 9 and the band
    // is 22 high.
    const bool margins = margin_x != 0 || my != 0;
    if (margins)
        graphics->pushClipArea(Rectangle(margin_x, my, W - 2 * margin_x, H - 2 * my));
    // Positions are in the band's own coordinates.
    const int band_h = margins ? H - 2 * my : H;
    if (isFocused()) {
        // The 3 matches the left inset at which the text is drawn below.
        const int x = (int)((float)getFont()->getWidth(mText.substr(0, mCaretPosition)) * f + 3.0f -
                            (float)mXScroll);
        drawCaret(graphics, x, th);
    }
    graphics->setColor(getForegroundColor());
    graphics->setFont(getFont());
    const int y = (band_h - th) / 2;
    if (own) {
        if (!mText.empty()) {
            own->setColor(getForegroundColor());
            // Masked text needs drawString, as drawStringf never masks; that call takes no scale,
            // which is why factor() is 1 when hidden.
            if (hidden)
                own->drawString(graphics, mText, 3 - mXScroll, y);
            else
                own->drawStringf(graphics, mText, (float)(3 - mXScroll), (float)y, scale);
        } else {
            // The legend shows in the text colour at half alpha, 255 becoming 127.
            Color c = getForegroundColor();
            c.a /= 2;
            own->setColor(c);
            own->drawStringf(graphics, legend, 3.0f, (float)y, scale);
        }
    }
    // Each push needs its pop, so this one follows the same condition.
    if (margins)
        graphics->popClipArea();
    graphics->popClipArea();
}

void TextFieldModern::mousePressed(MouseEvent &event)
{
    if (event.getButton() != MouseEvent::LEFT)
        return;
    // Undoes scroll, margin and scale: x = 50, scroll 10, margin 6 and scale 0.5 give (50 + 10 - 6
    // - 4) / 0.5 = 100.
    const float pos = (float)(event.getX() + mXScroll - margin_x - 4) / factor();
    int caret = getFont()->getStringIndexAt(mText, (int)pos);
    // The index found is a byte position; moving it to a lead byte keeps the caret out of the
    // middle of a multi-byte character.
    mCaretPosition = (unsigned)UTF8StringEditor::leadByte(mText, caret);
    fixScroll();
}

void TextFieldModern::fixScroll()
{
    if (!isFocused())
        return;
    const int caretX =
        (int)((float)getFont()->getWidth(mText.substr(0, mCaretPosition)) * factor());
    // A width of 100 with margin 8 leaves 80; a caret at 130 then scrolls the text to 50.
    const int room = getWidth() - 2 * margin_x - 4;
    if (caretX - mXScroll >= room)
        mXScroll = caretX - room;
    else if (mXScroll >= caretX)
        mXScroll = std::max(0, caretX - getWidth() / 2);
}
} // namespace gcn
