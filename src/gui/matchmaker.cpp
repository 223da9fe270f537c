#include "gui/matchmaker.h"

Matchmaker::Matchmaker(gcn::Container *top)
{
    (void)top;
}

Matchmaker::~Matchmaker() {}

void Matchmaker::open() {}

void Matchmaker::close() {}

bool Matchmaker::isVisible()
{
    return false;
}

void Matchmaker::localizeText() {}
