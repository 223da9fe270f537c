#include "gui/credits.h"

Credits::Credits(gcn::Container *top)
{
    (void)top;
}

Credits::~Credits() {}

void Credits::open() {}

void Credits::close() {}

bool Credits::isVisible()
{
    return false;
}

void Credits::localizeText() {}

void Credits::update() {}
