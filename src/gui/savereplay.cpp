#include "gui/savereplay.h"

SaveReplay::SaveReplay(gcn::Container *top)
{
    (void)top;
}

SaveReplay::~SaveReplay() {}

void SaveReplay::open() {}

void SaveReplay::close() {}

bool SaveReplay::isVisible()
{
    return false;
}

void SaveReplay::localizeText() {}
