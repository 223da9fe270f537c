/*
 * Paints a flat check box in layers, border, fill and then tick, so each covers part of the one
 * before.
 */
#include "gui/checkboxmodern.h"

#include <guichan/graphics.hpp>

namespace gcn
{
CheckboxModern::CheckboxModern() : border(1), border_color(0, 0, 0, 255) {}

CheckboxModern::~CheckboxModern() {}

void CheckboxModern::draw(Graphics *graphics)
{
    const int h = getHeight();
    if (border > 0) {
        graphics->setColor(border_color);
        graphics->fillRectangle(Rectangle(0, 0, h, h));
    }
    graphics->setColor(hovering ? getBackgroundColor() : getBaseColor());
    graphics->fillRectangle(Rectangle(border, border, h - 2 * border, h - 2 * border));
    if (isSelected()) {
        graphics->setColor(getForegroundColor());
        // Each stroke is drawn twice, one pixel apart, for thickness. With h = 16 the first pair
        // starts at (2,8), turns at (6,11) and ends at (13,4).
        graphics->drawLine(2, 8, 6, h - 5);
        graphics->drawLine(3, 8, 7, h - 5);
        graphics->drawLine(6, h - 5, h - 3, 4);
        graphics->drawLine(7, h - 5, h - 4, 4);
    }
}
} // namespace gcn
