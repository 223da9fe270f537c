/*
 * Draws a check box from lines and rectangles, with a square sized by the box scale and the
 * caption to its right. adjustSize and draw share one formula for the caption's start, so they
 * must change together.
 */
#include "gui/kvcheckbox.h"

#include <guichan/graphics.hpp>

#include "gui/truetypefont.h"

KVCheckBox::KVCheckBox() : box_scale(1.0f) {}

KVCheckBox::~KVCheckBox() {}

void KVCheckBox::adjustSize()
{
    const int fh = getFont()->getHeight();
    setHeight(fh);
    setWidth((int)((float)getFont()->getWidth(mCaption) + 1.5f * (float)fh * box_scale + 5.0f));
}

void KVCheckBox::drawBox(gcn::Graphics *graphics)
{
    const int h = getHeight();
    // At height 20 and scale 1 the side a is 18 and d is 0; at scale 0.5 they are 9 and 5, d being
    // the drop that centres the smaller box in the row.
    const int a = (int)((float)(h - 2) * box_scale);
    const int d = (int)(((float)h - (float)h * box_scale) * 0.5f);
    graphics->setColor(getBackgroundColor());
    graphics->fillRectangle(gcn::Rectangle(2, d + 2, a - 2, a - 2));
    if (isFocused()) {
        graphics->setColor(getForegroundColor());
        graphics->drawRectangle(gcn::Rectangle(0, d, a + 2, a + 2));
    }
    if (isSelected()) {
        graphics->setColor(getSelectionColor());
        graphics->drawLine(3, d + 5, 3, d + a - 2);
        graphics->drawLine(4, d + 5, 4, d + a - 2);
        graphics->drawLine(5, d + a - 3, a - 2, d + 4);
        graphics->drawLine(5, d + a - 4, a - 4, d + 5);
    }
}

void KVCheckBox::draw(gcn::Graphics *graphics)
{
    drawBox(graphics);
    graphics->setFont(getFont());
    graphics->setColor(getForegroundColor());
    const float h = (float)getHeight();
    // Height 20 at scale 1 puts the caption at 35.
    const float x = (0.5f * h + h) * box_scale + 5.0f;
    if (TrueTypeFont *f = dynamic_cast<TrueTypeFont *>(getFont()))
        f->drawStringf(graphics, mCaption, x, 0.0f);
    else
        graphics->drawText(mCaption, (int)x, 0);
}
