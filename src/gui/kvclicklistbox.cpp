/*
 * Supplies the list boxes' row drawing, double-click detection and shared start of a drawing pass.
 * The base list draws rows itself through drawRowText, while derived lists can ask drawnRows or
 * beginRows for the range to draw. The click list listens to its own actions and keeps the result
 * in a flag for its window to read.
 */
#include "gui/kvclicklistbox.h"

#include <algorithm>

#include <guichan/font.hpp>
#include <guichan/graphics.hpp>
#include <guichan/listmodel.hpp>

#include "gui/truetypefont.h"
#include "struct.h"

KVListBox::KVListBox() {}

KVListBox::~KVListBox() {}

void KVListBox::draw(gcn::Graphics *graphics)
{
    if (!mListModel)
        return;
    graphics->setFont(getFont());
    const int rh = (int)getRowHeight();
    const int elements = mListModel->getNumberOfElements();
    if (rh <= 0 || elements <= 0)
        return;
    const int fit = graphics->getCurrentClipArea().height / rh;
    int rows = fit + 1;
    if (rows > elements)
        rows = elements;
    // Scrolled upward inside a scroll area: start at the first visible row.
    const int first = getY() < 0 ? -(getY() / rh) : 0;
    const int fh = getFont()->getHeight();
    for (int i = first; i < first + rows && i < elements; i++) {
        const int top = i * rh;
        if (i == mSelected) {
            graphics->setColor(getSelectionColor());
            graphics->fillRectangle(gcn::Rectangle(0, top, getWidth(), rh));
            graphics->setColor(getForegroundColor());
        }
        const int y = rh > fh ? top + rh / 2 - fh / 2 : top;
        drawRowText(graphics, i, y);
    }
}

void KVListBox::drawRowText(gcn::Graphics *graphics, int i, int y)
{
    graphics->drawText(mListModel->getElementAt(i), 1, y);
}

bool KVListBox::drawnRows(gcn::Graphics *graphics, int &first, int &end) const
{
    const int rh = (int)getRowHeight();
    if (!mListModel || rh <= 0)
        return false;
    const int count = mListModel->getNumberOfElements();
    first = getY() < 0 ? -getY() / rh : 0;
    // With rows of 20, a y of -50, a clip height of 100 and 10 rows, first is 2 and end is 2 + 7 =
    // 9. The two extra rows cover those cut at the top and bottom edges.
    end = std::min(count, first + std::min(count, graphics->getCurrentClipArea().height / rh + 2));
    return true;
}

KVClickListBox::KVClickListBox()
    : last_clicked(-1), deadline(0), clicked_once(false), double_clicked(false)
{
    // First among the listeners: windows read the flag in their own.
    addActionListener(this);
}

KVClickListBox::~KVClickListBox() {}

void KVClickListBox::draw(gcn::Graphics *graphics)
{
    KVListBox::draw(graphics);
}

// The window opens at the first click and is not extended by a second. A click at tick 1000 sets
// the deadline to 1400: the same row at 1300 counts as double, while at 1500 it starts a new
// window. Another row always starts afresh.
void KVClickListBox::action(const gcn::ActionEvent &event)
{
    (void)event;
    const int now = get_gamestate()->frame_tick;
    const int row = getSelected();
    if (!clicked_once || row != last_clicked) {
        clicked_once = true;
        deadline = now + 400;
        double_clicked = false;
        last_clicked = row;
    } else if (now < deadline) {
        double_clicked = true;
    } else {
        deadline = now + 400;
        double_clicked = false;
    }
}

// Hides the base setFont rather than overriding it: a call made through a gcn::Widget pointer
// leaves font unchanged, and beginRows depends on font.
void KVFontListBox::setFont(TrueTypeFont *f)
{
    font = f;
    gcn::Widget::setFont(f);
}

bool KVFontListBox::beginRows(gcn::Graphics *graphics, int &first, int &end)
{
    if (!font || !drawnRows(graphics, first, end))
        return false;
    graphics->setColor(getForegroundColor());
    graphics->setFont(getFont());
    return true;
}
