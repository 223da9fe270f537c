#include "gui/login.h"

Login::Login(gcn::Container *top)
{
    (void)top;
}

Login::~Login() {}

void Login::open() {}

void Login::close() {}

bool Login::isVisible()
{
    return false;
}

void Login::localizeText() {}

void Login::setErrorMessage(const char *text)
{
    (void)text;
}
