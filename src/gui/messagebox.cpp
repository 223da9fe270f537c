#include "gui/messagebox.h"

MessageBox::MessageBox(gcn::Container *top)
{
    (void)top;
}

MessageBox::~MessageBox() {}

void MessageBox::open() {}

void MessageBox::close() {}

bool MessageBox::isVisible()
{
    return false;
}

void MessageBox::localizeText() {}

void MessageBox::setMessage(const char *title, const char *text, int buttons)
{
    (void)title;
    (void)text;
    (void)buttons;
}
