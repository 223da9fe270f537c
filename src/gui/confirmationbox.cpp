#include "gui/confirmationbox.h"

ConfirmationBox::ConfirmationBox(gcn::Container *top)
{
    (void)top;
}

ConfirmationBox::~ConfirmationBox() {}

void ConfirmationBox::open() {}

void ConfirmationBox::close() {}

bool ConfirmationBox::isVisible()
{
    return false;
}

void ConfirmationBox::setText(const char *text)
{
    (void)text;
}

void ConfirmationBox::setAction(int action)
{
    (void)action;
}

void ConfirmationBox::setActionData(const char *data)
{
    (void)data;
}

void ConfirmationBox::setLuaNetwork(bool luaNetwork)
{
    (void)luaNetwork;
}
