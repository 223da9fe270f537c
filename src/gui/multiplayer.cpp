#include "gui/multiplayer.h"

Multiplayer::Multiplayer(gcn::Container *top)
{
    (void)top;
}

Multiplayer::~Multiplayer() {}

void Multiplayer::open() {}

void Multiplayer::close() {}

bool Multiplayer::isVisible()
{
    return false;
}

void Multiplayer::localizeText() {}

void Multiplayer::update() {}

void Multiplayer::commit() {}
