#include "gui/register.h"

Register::Register(gcn::Container *top)
{
    (void)top;
}

Register::~Register() {}

void Register::open() {}

void Register::close() {}

bool Register::isVisible()
{
    return false;
}

void Register::localizeText() {}
