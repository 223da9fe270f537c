#include "gui/boutclicklistbox.h"

#include "gui/truetypefont.h"

// The room's own row colours, marks and flags come with the room records;
// until then the rows are drawn as a plain click list.
BoutClickListBox::BoutClickListBox() {}

BoutClickListBox::~BoutClickListBox() {}

void BoutClickListBox::setFont(TrueTypeFont *font)
{
    gcn::Widget::setFont(font);
}
