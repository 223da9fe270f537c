#include "gui/hud.h"

Hud::Hud(gcn::Container *top)
{
    (void)top;
}

Hud::~Hud() {}

void Hud::open() {}

void Hud::close() {}

bool Hud::isVisible()
{
    return false;
}

void Hud::localizeText() {}

void Hud::update() {}

void Hud::showPostGame(bool show, const char *text)
{
    (void)show;
    (void)text;
}

bool Hud::isPostGameVisible()
{
    return false;
}

void Hud::showMatchmaker(bool show)
{
    (void)show;
}
