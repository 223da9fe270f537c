/*
 * Paints a scroll area part by part in flat colours in place of the widget library's own look.
 * Both constructors set the same starting colours, and useListLook puts others in their place for
 * lists without bars. The draw method lays down the background, then the parts of whichever bars
 * are visible, and the content last. The parts are virtual calls, so a subclass can replace one of
 * them and keep the order.
 */
#include "gui/kvscrollarea.h"

#include <algorithm>

#include <guichan/graphics.hpp>

#include "gui/guicolor.h"

// Each channel stops at 0: the yellow bar colour 255, 255, 0 less 48 gives 207, 207, 0. There is
// no upper clamp, so by is expected to be zero or more.
static gcn::Color darker(gcn::Color c, int by, int alpha)
{
    return gcn::Color(std::max(0, c.r - by), std::max(0, c.g - by), std::max(0, c.b - by), alpha);
}

static void set_colours(gcn::ScrollArea *area)
{
    area->setBackgroundColor(gui_color_white);
    area->setForegroundColor(gui_color_transparent);
    area->setBaseColor(gui_color_grey);
}

KVScrollArea::KVScrollArea(gcn::Widget *content)
    : gcn::ScrollArea(content), bar_color(255, 255, 0, 255), marker_color(0, 0, 0, 255)
{
    set_colours(this);
}

KVScrollArea::KVScrollArea() : bar_color(255, 255, 0, 255), marker_color(0, 0, 0, 255)
{
    set_colours(this);
}

KVScrollArea::~KVScrollArea() {}

void KVScrollArea::useListLook()
{
    // Under SHOW_NEVER the library keeps both bar flags false, so draw goes straight from the
    // background to the content.
    setHorizontalScrollPolicy(gcn::ScrollArea::SHOW_NEVER);
    setVerticalScrollPolicy(gcn::ScrollArea::SHOW_NEVER);
    setFrameSize(0);
    setBackgroundColor(gcn::Color(255, 255, 255, 0));
    setForegroundColor(gcn::Color(0, 0, 0, 255));
    setMarkerColor(gcn::Color(0, 0, 0, 255));
    setBaseColor(gcn::Color(0, 0, 100, 191));
    setOpaque(true);
}

void KVScrollArea::draw(gcn::Graphics *graphics)
{
    drawBackground(graphics);
    if (mVBarVisible) {
        drawUpButton(graphics);
        drawDownButton(graphics);
        drawVBar(graphics);
        drawVMarker(graphics);
    }
    if (mHBarVisible) {
        drawLeftButton(graphics);
        drawRightButton(graphics);
        drawHBar(graphics);
        drawHMarker(graphics);
    }
    // Where both bars show, neither covers the corner square between them, so it is filled
    // separately in the base colour.
    if (mHBarVisible && mVBarVisible) {
        graphics->setColor(getBaseColor());
        graphics->fillRectangle(gcn::Rectangle(getWidth() - mScrollbarWidth,
                                               getHeight() - mScrollbarWidth, mScrollbarWidth,
                                               mScrollbarWidth));
    }
    drawChildren(graphics);
}

// An outline in the face colour and an arrow of h / 4 lines.
static void draw_arrow_button(gcn::Graphics *graphics, gcn::Rectangle dim, bool pressed, bool up,
                              gcn::Color base, gcn::Color fg)
{
    graphics->pushClipArea(dim);
    gcn::Color face = pressed ? darker(base, 48, base.a) : base;
    graphics->setColor(face);
    graphics->drawRectangle(gcn::Rectangle(0, 0, dim.width, dim.height));
    graphics->setColor(fg);
    const int h = dim.height, w = h / 2, off = pressed ? 1 : 0;
    // With h = 16, w is 8 and four lines are drawn. The up arrow has its tip at y 6 and its widest
    // line, x 5 to 11, at y 9; the down arrow has its tip at y 9 and widens up to y 6. A pressed
    // button moves the arrow one pixel right and down. The centre comes from the height alone, so
    // the arrow sits in the middle only on a square button.
    for (int i = 0; i < h / 4; i++) {
        const int y = up ? i + h / 4 + 2 + off : w + 1 - i + off;
        graphics->drawLine(w - i + off, y, w + i + off, y);
    }
    graphics->popClipArea();
}

void KVScrollArea::drawUpButton(gcn::Graphics *graphics)
{
    draw_arrow_button(graphics, getUpButtonDimension(), mUpButtonPressed, true, getBaseColor(),
                      getForegroundColor());
}

void KVScrollArea::drawDownButton(gcn::Graphics *graphics)
{
    draw_arrow_button(graphics, getDownButtonDimension(), mDownButtonPressed, false, getBaseColor(),
                      getForegroundColor());
}

void KVScrollArea::drawVBar(gcn::Graphics *graphics)
{
    (void)graphics;
}

void KVScrollArea::drawHBar(gcn::Graphics *graphics)
{
    const gcn::Rectangle dim = getHorizontalBarDimension();
    const int alpha = getBaseColor().a;
    graphics->pushClipArea(dim);
    graphics->setColor(darker(bar_color, 16, alpha));
    graphics->fillRectangle(gcn::Rectangle(0, 0, dim.width, dim.height));
    graphics->setColor(darker(bar_color, 48, alpha));
    graphics->drawLine(0, 0, dim.width, 0);
    graphics->popClipArea();
}

void KVScrollArea::drawVMarker(gcn::Graphics *graphics)
{
    gcn::Rectangle dim = getVerticalMarkerDimension();
    graphics->pushClipArea(dim);
    graphics->setColor(marker_color);
    // The size gives up the pixel taken by the inset, which keeps the right and bottom lines
    // inside the clip: a marker 12 wide is outlined from x 1 to x 11.
    graphics->drawRectangle(gcn::Rectangle(1, 1, dim.width - 1, dim.height - 1));
    graphics->popClipArea();
}
