#include "menu.h"

KvMenu::KvMenu() : count(0), selected(-1), hover(-1), scroll_down(false), scroll_up(false) {}

// No list is shown yet, so there is nothing to move over.
void KvMenu::menu_up() {}
void KvMenu::menu_down() {}
int KvMenu::get_selected_menu()
{
    return selected;
}
