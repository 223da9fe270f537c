#include "gui/replays.h"

Replays::Replays(gcn::Container *top, Explorer *explorer)
{
    (void)top;
    (void)explorer;
}

Replays::~Replays() {}

void Replays::open() {}

void Replays::close() {}

bool Replays::isVisible()
{
    return false;
}

void Replays::localizeText() {}

void Replays::removeListener() {}
