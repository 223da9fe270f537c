#include "gui/explorer.h"

Explorer::Explorer(gcn::Container *top)
{
    (void)top;
}

Explorer::~Explorer() {}

void Explorer::open() {}

void Explorer::close() {}

bool Explorer::isVisible()
{
    return false;
}

void Explorer::localizeText() {}
