#include "gui/confirmationbox.h"

bool ConfirmationBox::isVisible()
{
    return false;
}
