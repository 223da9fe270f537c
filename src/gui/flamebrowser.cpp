#include "gui/flamebrowser.h"

FlameBrowser::FlameBrowser(gcn::Container *top)
{
    (void)top;
}

FlameBrowser::~FlameBrowser() {}

void FlameBrowser::open() {}

void FlameBrowser::close() {}

bool FlameBrowser::isVisible()
{
    return false;
}

void FlameBrowser::localizeText() {}
