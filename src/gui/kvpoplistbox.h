// The player pop-up menu over the HUD's player list: placed at a right
// (or Control) press, kept inside the list's box, performing the row it is
// released on and closing at any release outside it. Its input comes
// through the HUD's listeners.
#pragma once

#include <guichan/mouseevent.hpp>
#include <guichan/widgets/listbox.hpp>

namespace gcn
{
class Container;
class ScrollArea;
} // namespace gcn

class KVPopListBox : public gcn::ListBox
{
  public:
    KVPopListBox();
    ~KVPopListBox() override;

    void setboxresolution(int x, int y, int height, float factor, float scale, float width);
    void setPlayerList(gcn::ListBox *list) { player_list = list; }
    void setContainer(gcn::Container *c) { container = c; }
    void setScrollArea(gcn::ScrollArea *area) { scroll_area = area; }

    void checkmousePressed(gcn::MouseEvent &e);
    void checkmouseMoved(gcn::MouseEvent &e);
    void checkmouseDragged(gcn::MouseEvent &e);
    void checkmouseReleased(gcn::MouseEvent &e, bool controlHeld, bool dragged);
    // Authority and rows for the chosen player.
    void CheckOp();
    // Performs the selected row on the chosen player.
    void run();
    void RebuildHeight(const char *name, const char *clan, const char *text);

    bool isOpen() const { return open; }
    void setOpen(bool o) { open = o; }
    // The menu's height: the shown rows.
    int menuHeight();

  private:
    bool insideMenu(int x, int y, bool inclusive);
    void selectAt(int y);
    void removeArea();
    void addArea(int x, int y);

    bool just_closed;
    float press_x, press_y;
    float menu_x, menu_y;
    bool open;
    gcn::ListBox *player_list;
    gcn::Container *container;
    gcn::ScrollArea *scroll_area;
    int box_x, box_y, box_height;
    float scale;
    float box_width;
};

// Whether a player-list text may go into a server line or a script
// argument: 1..31 bytes, no blank or control character.
bool popup_target_ok(const char *text);
// Releases the relative mouse mode.
void popup_release_grab();
