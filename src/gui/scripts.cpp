#include "gui/scripts.h"

Scripts::Scripts(gcn::Container *top, Explorer *explorer)
{
    (void)top;
    (void)explorer;
}

Scripts::~Scripts() {}

void Scripts::open() {}

void Scripts::close() {}

bool Scripts::isVisible()
{
    return false;
}

void Scripts::localizeText() {}

void Scripts::removeListener() {}
