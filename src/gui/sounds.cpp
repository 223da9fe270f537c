#include "gui/sounds.h"

Sounds::Sounds(gcn::Container *top)
{
    (void)top;
}

Sounds::~Sounds() {}

void Sounds::open() {}

void Sounds::close() {}

bool Sounds::isVisible()
{
    return false;
}

void Sounds::localizeText() {}
