#include "gui/hairmaker.h"

HairMaker::HairMaker(gcn::Container *top)
{
    (void)top;
}

HairMaker::~HairMaker() {}

void HairMaker::open() {}

void HairMaker::close() {}

bool HairMaker::isVisible()
{
    return false;
}

void HairMaker::localizeText() {}
