#include "gui/kvbutton.h"

#include "gui/truetypefont.h"

// The button's looks and hover come with the widget family; until then it
// is a plain library button with its captions.
KVButton::KVButton() : highlight_font(nullptr), font(nullptr), scale(1.0f)
{
    setFocusable(true);
    setFrameSize(0);
    setAlignment(gcn::Graphics::LEFT);
}

KVButton::~KVButton() {}

void KVButton::setFont(TrueTypeFont *f)
{
    gcn::Widget::setFont(f);
    font = f;
    highlight_font = f;
}

void KVButton::adjustSize()
{
    setWidth((int)(2 * getSpacing() + getFont()->getWidth(getCaption()) * scale));
    setHeight((int)(2 * getSpacing() + getFont()->getHeight() * scale));
}
