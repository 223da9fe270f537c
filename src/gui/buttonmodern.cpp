/*
 * Draws a button in layers: a fill in the state colour, an optional centred picture, then the
 * caption. The mouse handlers keep the pressed flag, Hoverable supplies hovering, and draw derives
 * the colour from the two each time. The three colours live in guichan's own base, background and
 * selection slots.
 */
#include "gui/buttonmodern.h"

#include <guichan/graphics.hpp>
#include <guichan/mouseevent.hpp>

#include "gui/gcnx/textinput.hpp"
#include "texture.h"

namespace gcn
{
ButtonModern::ButtonModern(const std::string &caption)
    : Hoverable(caption), scale(1.0f), text_button(false), opaque(true), image(nullptr),
      image_width(1), image_height(1), pressed(false)
{
    setFrameSize(0);
}

ButtonModern::ButtonModern(Texture2 *img, int width, int height)
    : scale(1.0f), text_button(false), opaque(false), image(img), image_width(width),
      image_height(height), pressed(false)
{
    setFrameSize(0);
}

ButtonModern::~ButtonModern() {}

void ButtonModern::setFont(TrueTypeFont *f)
{
    // A copy, so colouring it leaves the caller's font alone. The widget is given the address of
    // this member, which lives as long as the button.
    font = *f;
    font.setColor(getForegroundColor());
    Widget::setFont(&font);
    fontChanged();
}

void ButtonModern::setForegroundColor(const Color &c)
{
    Widget::setForegroundColor(c);
    font.setColor(c);
}

void ButtonModern::draw(Graphics *graphics)
{
    // Pressed outranks hovering, since the pointer is normally over a button being pressed.
    const Color state = pressed    ? getSelectionColor()
                        : hovering ? getBackgroundColor()
                                   : getBaseColor();
    graphics->setColor(state);
    if (opaque)
        graphics->fillRectangle(Rectangle(0, 0, getWidth(), getHeight()));
    if (image) {
        int ax = 0, ay = 0;
        getAbsolutePosition(ax, ay);
        // Pictures are placed in absolute screen coordinates: one 24 wide on a button 40 wide
        // starts 8 pixels in. Its opacity follows the state colour's alpha.
        image->draw2d_guichan((float)(ax + (getWidth() - image_width) / 2),
                              (float)(ay + (getHeight() - image_height) / 2), (float)image_width,
                              (float)image_height, (float)state.a / 255.0f);
    }
    // Text buttons take the state colour; the others keep the caption colour.
    TrueTypeFont shown = font;
    if (text_button)
        shown.setColor(state);
    else
        graphics->setColor(getForegroundColor());
    if (mCaption.empty())
        return;
    const float width = (float)shown.getWidth(mCaption) * scale;
    // Centred by the scaled height: 40 high with a 20 high font at scale 1.5 gives y = (40 - 30) /
    // 2 = 5.
    const int y = (int)(((float)getHeight() - (float)shown.getHeight() * scale) * 0.5f);
    int x;
    switch (getAlignment()) {
    case Graphics::RIGHT:
        x = (int)((float)getWidth() - width);
        break;
    case Graphics::CENTER:
        x = (int)(((float)getWidth() - width) * 0.5f);
        break;
    case Graphics::LEFT:
        x = (int)mSpacing;
        break;
    default:
        throwLogged("Unknown alignment.", "draw", "src/gui/buttonmodern", __LINE__);
    }
    shown.drawStringf(graphics, mCaption, (float)x, (float)y, scale);
}

void ButtonModern::mousePressed(MouseEvent &event)
{
    Button::mousePressed(event);
    if (event.getButton() == MouseEvent::LEFT)
        pressed = true;
}

void ButtonModern::mouseReleased(MouseEvent &event)
{
    Button::mouseReleased(event);
    // Releasing whichever button ends the pressed look, though the left one alone starts it.
    pressed = false;
}
} // namespace gcn
