#include "gui/kvbutton.h"

#include <cmath>

#include <guichan/focushandler.hpp>
#include <guichan/graphics.hpp>

#include "gui/gcnx/textinput.hpp"
#include "gui/truetypefont.h"
#include "struct.h"

static const float WOBBLE_START = 0.0001f;

float kv_wobble_offset(float angle)
{
    return (4.0f / angle) * sinf(angle);
}

float kv_wobble_advance(float angle)
{
    return angle + 0.05f * (float)get_worldstate()->frame_delta;
}

KVButton::KVButton() : hovered(false), wobble(WOBBLE_START), drop_focus(false), scale(1.0f)
{
    font = highlight_font = dynamic_cast<TrueTypeFont *>(getFont());
    setFocusable(true);
    setFrameSize(0);
    setAlignment(gcn::Graphics::LEFT);
}

KVButton::~KVButton() {}

void KVButton::setFont(TrueTypeFont *f)
{
    gcn::Widget::setFont(f);
    font = highlight_font = f;
}

void KVButton::adjustSize()
{
    setWidth((int)(2 * (float)mSpacing + (float)getFont()->getWidth(mCaption) * scale));
    setHeight((int)(2 * (float)mSpacing + (float)getFont()->getHeight() * scale));
}

void KVButton::draw(gcn::Graphics *graphics)
{
    if (drop_focus) {
        drop_focus = false;
        if (_getFocusHandler())
            _getFocusHandler()->focusNone();
    }
    const bool highlight = (hovered || isFocused()) && isEnabled();
    const std::string &shown = highlight ? highlight_caption : mCaption;
    int x;
    switch (getAlignment()) {
    case gcn::Graphics::LEFT:
        x = 0;
        break;
    case gcn::Graphics::CENTER:
        x = (getWidth() - getFont()->getWidth(shown)) / 2;
        break;
    case gcn::Graphics::RIGHT:
        x = getWidth();
        break;
    default:
        gcn::throwLogged("Unknown alignment.", "draw", "src/gui/kvbutton", __LINE__);
    }
    if (highlight) {
        if (highlight_font && !highlight_caption.empty())
            highlight_font->drawStringf(graphics, highlight_caption,
                                        (float)(x + (int)mSpacing) + kv_wobble_offset(wobble),
                                        (float)mSpacing, scale);
        wobble = kv_wobble_advance(wobble);
    } else {
        if (font)
            font->drawStringf(graphics, mCaption, (float)(x + (int)mSpacing), (float)mSpacing,
                              scale);
        wobble = WOBBLE_START;
    }
}

void KVButton::mouseEntered(gcn::MouseEvent &event)
{
    gcn::Button::mouseEntered(event);
    hovered = true;
    wobble = WOBBLE_START;
    requestFocus();
}

void KVButton::mouseExited(gcn::MouseEvent &event)
{
    gcn::Button::mouseExited(event);
    hovered = false;
    drop_focus = true;
}
