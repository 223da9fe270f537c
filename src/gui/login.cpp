#include "gui/login.h"

void Login::setErrorMessage(const char *text)
{
    (void)text;
}
