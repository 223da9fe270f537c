/*
 * Draws a label's caption at a chosen scale, placed by the alignment and centred vertically. The
 * scale enters both the size and the position, so adjustSize has to be called again after the
 * scale or caption changes.
 */
#include "gui/kvlabel.h"

#include <guichan/graphics.hpp>

#include "gui/gcnx/textinput.hpp"
#include "gui/truetypefont.h"

KVLabel::KVLabel() : scale(1.0f) {}

KVLabel::KVLabel(const std::string &caption) : gcn::Label(caption), scale(1.0f) {}

KVLabel::~KVLabel() {}

void KVLabel::adjustSize()
{
    setWidth((int)((float)getFont()->getWidth(getCaption()) * scale));
    setHeight((int)((float)getFont()->getHeight() * scale));
}

void KVLabel::draw(gcn::Graphics *graphics)
{
    const int cw = getFont()->getWidth(getCaption());
    int x;
    switch (getAlignment()) {
    case gcn::Graphics::LEFT:
        x = 0;
        break;
    case gcn::Graphics::RIGHT:
        x = (int)((float)getWidth() - (float)cw * scale);
        break;
    case gcn::Graphics::CENTER:
        // A width of 100, a caption 40 wide and a scale of 1.5 give 50 - 20 * 1.5 = 20, so the 60
        // scaled pixels leave 20 on either side.
        x = (int)((float)(getWidth() / 2) - (float)(cw / 2) * scale);
        break;
    default:
        gcn::throwLogged("Unknown alignment.", "draw", "src/gui/kvlabel", __LINE__);
    }
    const int y = (int)((float)(getHeight() / 2) - scale * (float)(getFont()->getHeight() / 2));
    graphics->setFont(getFont());
    graphics->setColor(getForegroundColor());
    if (TrueTypeFont *f = dynamic_cast<TrueTypeFont *>(getFont()))
        f->drawStringf(graphics, getCaption(), (float)x, (float)y, scale);
    else
        graphics->drawText(getCaption(), x, y);
}
