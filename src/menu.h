// The list cursor of menus and chat lists.
#pragma once

class KvMenu
{
  public:
    KvMenu();
    int count;
    int selected; // -1 none
    int hover;    // -1 when the mouse is over no row
    bool scroll_down;
    bool scroll_up;

    void menu_up();
    void menu_down();
    int get_selected_menu();
};
