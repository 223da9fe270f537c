#include "gui/flameforge.h"

FlameForge::FlameForge(gcn::Container *top)
{
    (void)top;
}

FlameForge::~FlameForge() {}

void FlameForge::open() {}

void FlameForge::close() {}

bool FlameForge::isVisible()
{
    return false;
}

void FlameForge::localizeText() {}
