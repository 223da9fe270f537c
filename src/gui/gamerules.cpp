#include "gui/gamerules.h"

GameRules::GameRules(gcn::Container *top)
{
    (void)top;
}

GameRules::~GameRules() {}

void GameRules::open() {}

void GameRules::close() {}

bool GameRules::isVisible()
{
    return false;
}

void GameRules::localizeText() {}
