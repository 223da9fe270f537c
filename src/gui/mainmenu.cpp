#include "gui/mainmenu.h"

MainMenu::MainMenu(gcn::Container *top)
{
    (void)top;
}

MainMenu::~MainMenu() {}

void MainMenu::open() {}

void MainMenu::close() {}

bool MainMenu::isVisible()
{
    return false;
}

void MainMenu::localizeText() {}

void MainMenu::setArg(const char *arg)
{
    (void)arg;
}
