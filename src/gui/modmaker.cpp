#include "gui/modmaker.h"

ModMaker::ModMaker(gcn::Container *top, Explorer *explorer)
{
    (void)top;
    (void)explorer;
}

ModMaker::~ModMaker() {}

void ModMaker::open() {}

void ModMaker::close() {}

bool ModMaker::isVisible()
{
    return false;
}

void ModMaker::localizeText() {}

void ModMaker::update() {}

bool ModMaker::isTesting()
{
    return false;
}
