#include "gui/setup.h"

Setup::Setup(gcn::Container *top)
{
    (void)top;
}

Setup::~Setup() {}

void Setup::open() {}

void Setup::close() {}

bool Setup::isVisible()
{
    return false;
}

void Setup::localizeText() {}
