#include "gui/mods.h"

Mods::Mods(gcn::Container *top, Explorer *explorer)
{
    (void)top;
    (void)explorer;
}

Mods::~Mods() {}

void Mods::open() {}

void Mods::close() {}

bool Mods::isVisible()
{
    return false;
}

void Mods::localizeText() {}

void Mods::removeListener() {}
