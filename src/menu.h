// The list cursor of menus and chat lists: which rows of a list the game
// draws itself are visible, selected and hovered, and where it stands.
#pragma once

class KvMenu
{
  public:
    KvMenu();
    int selected; // selected row of the visible window; -1 none
    int count;
    int visible;
    int hover; // visible row under the pointer; -1 none
    int hover_x;
    int list_x;
    int row_height;
    int list_y;
    int scroll; // entry shown in the first visible row
    unsigned char kind; // 0 selection list, 1 hover list
    // Set by the per-frame step to move the list once.
    bool scroll_down;
    bool scroll_up;

    // The per-frame step's moves: one step as the keys do.
    void menu_up();
    void menu_down();
    void set_num_menus(int count, int max);
    void setListPos(int x, int y, int rowHeight);
    int getListPos(int row) const;
    int get_selected_menu();
    // Hover test of a hover list at pointer (x, y).
    void mouse(int x, int y);
    void menu_key_up(int flag);
    void menu_key_down(int flag);
    void menu_first();
    void menu_last();
    void menu_pageup();
    void menu_pagedown();
};
