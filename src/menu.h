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
    // Hover and scrolling of a list under the mouse (the chat list).
    void mouse(int x, int y);
    void menu_key_up(int flag);
    void menu_key_down(int flag);
    void menu_first();
    void menu_last();
};
