/*
 * Moves a selection through a list that shows a window of visible rows. selected counts rows
 * within that window, so the entry it means is selected + scroll; the arrow moves step the row
 * first and shift the window only at its edge. The moves rely on the count and window size from
 * set_num_menus, and the hover test on the geometry from setListPos.
 */
#include "menu.h"

#include "gui/coregui.h"
#include "kv_chat.h"

KvMenu::KvMenu()
    : selected(0), count(0), visible(5), hover(-1), hover_x(0), list_x(0), row_height(0), list_y(0),
      scroll(0), kind(0), scroll_down(false), scroll_up(false)
{
}

void KvMenu::menu_up()
{
    menu_key_up(0);
}

void KvMenu::menu_down()
{
    menu_key_down(0);
}

void KvMenu::set_num_menus(int n, int max)
{
    count = n;
    visible = n < max ? n : max;
    // A hover list keeps its view so new lines do not move what is read.
    if (kind == 0) {
        selected = 0;
        scroll = 0;
    }
}

void KvMenu::setListPos(int x, int y, int rowHeight)
{
    list_x = x;
    list_y = y;
    row_height = rowHeight;
}

int KvMenu::getListPos(int row) const
{
    // Only the row offset is scaled: list_y 100, row height 20 and dpiScale 1.5 put row 2 at 160.
    return (int)(list_y + row * row_height * dpiScale);
}

int KvMenu::get_selected_menu()
{
    return selected == -1 ? -1 : selected + scroll;
}

void KvMenu::mouse(int x, int y)
{
    for (int n = 0; n < visible; n++) {
        int top = getListPos(n);
        if (top < y && y < top + row_height * dpiScale && x > 0) {
            hover = n;
            hover_x = x;
            return;
        }
    }
    hover = -1;
}

void KvMenu::menu_key_up(int flag)
{
    chat_is_dirty = 1;
    if (count == 0)
        return;
    // A hover list, or a nonzero flag, moves the window alone and stops at the top instead of
    // wrapping.
    if (kind == 1 || flag) {
        if (scroll == 0)
            return;
        if (flag == 0)
            selected = 0;
        scroll--;
        return;
    }
    if (selected != -1 && selected + scroll > 0) {
        if (selected > 0)
            selected--;
        else
            scroll--;
        return;
    }
    // Wraps to the last entry: 12 entries in 5 rows give row 4 and scroll 7, which is entry 11.
    selected = visible - 1;
    if (count - visible > 0)
        scroll = count - visible;
}

void KvMenu::menu_key_down(int flag)
{
    chat_is_dirty = 1;
    if (count == 0)
        return;
    int last = count - 1;
    if (flag) {
        if (scroll + visible >= count || selected + scroll >= last)
            return;
        scroll++;
        return;
    }
    if (kind == 1) {
        if (scroll + selected >= last)
            return;
        // Puts the row at the bottom of the window so that the code below scrolls instead of
        // stepping the row.
        selected = visible - 1;
    }
    if (selected != -1) {
        if (selected + scroll >= last) {
            selected = 0;
            scroll = 0;
        } else if (selected == visible - 1) {
            scroll++;
        } else {
            selected++;
        }
        return;
    }
    if (last >= 0) {
        if (visible == 0)
            scroll++;
        else
            selected = 0;
    } else {
        selected = 0;
        scroll = 0;
    }
}

void KvMenu::menu_first()
{
    selected = 0;
    scroll = 0;
    chat_is_dirty = 1;
}

void KvMenu::menu_last()
{
    selected = visible - 1;
    scroll = count - visible;
    chat_is_dirty = 1;
}

void KvMenu::menu_pageup()
{
    if (scroll > 0) {
        scroll -= visible;
        if (scroll < 0)
            scroll = 0;
    } else {
        chat_is_dirty = 1;
        if (selected != -1)
            selected = 0;
    }
}

void KvMenu::menu_pagedown()
{
    // With 12 entries, 5 rows and row 0 selected, the first call finds 7 left and scrolls to 5;
    // the next finds 2 and jumps to the end, scroll 7.
    int rest = count - (selected + scroll + visible);
    if (rest < visible) {
        chat_is_dirty = 1;
        if (selected != -1)
            selected = visible - 1;
        scroll = count - visible;
    } else {
        scroll += visible;
    }
}
