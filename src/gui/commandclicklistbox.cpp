/*
 * Draws only the list rows that can be in view, working out the range from the scroll offset and
 * the clip height.
 */
#include "gui/commandclicklistbox.h"

#include <guichan/graphics.hpp>
#include <guichan/listmodel.hpp>

#include "gui/truetypefont.h"
#include "kv_draw.h"

CommandClickListBox::CommandClickListBox() : row_font(nullptr) {}

CommandClickListBox::~CommandClickListBox() {}

void CommandClickListBox::draw(gcn::Graphics *graphics)
{
    if (!mListModel)
        return;
    graphics->setColor(getForegroundColor());
    graphics->setFont(getFont());
    const int rh = (int)getRowHeight();
    if (rh <= 0)
        return;
    // The 2 extra rows cover those cut off at the top and bottom edges. With rh = 20, a clip
    // height of 400 and y = -50, drawing starts at row 2 and tries 22 rows.
    const int rows = graphics->getCurrentClipArea().height / rh + 2;
    const int first = getY() < 0 ? -getY() / rh : 0;
    const int elements = mListModel->getNumberOfElements();
    TrueTypeFont *font = row_font ? row_font : dynamic_cast<TrueTypeFont *>(getFont());
    if (!font)
        return;
    for (int i = first; i < first + rows && i < elements; i++) {
        font->setColorgi(cur_color_text, i == mSelected ? 1.0f : 0.7f);
        font->drawString(graphics, mListModel->getElementAt(i), 0, i * rh);
    }
}
