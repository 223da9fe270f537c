#include "gui/shaders.h"

Shaders::Shaders(gcn::Container *top, Explorer *explorer)
{
    (void)top;
    (void)explorer;
}

Shaders::~Shaders() {}

void Shaders::open() {}

void Shaders::close() {}

bool Shaders::isVisible()
{
    return false;
}

void Shaders::localizeText() {}

void Shaders::removeListener() {}
