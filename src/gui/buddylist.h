// The buddy list (display 36): each buddy's name, belt, when and where last
// seen, with Add, Remove and Join. Whereabouts come from the server
// browser's rooms and from the room this client is in.
#pragma once

#include <cstdint>
#include <string>

#include <guichan/listmodel.hpp>
#include <guichan/widgets/button.hpp>
#include <guichan/widgets/textfield.hpp>

#include "gui/kvwindow.h"
#include "gui/kvclicklistbox.h"

class KVScrollArea;
class TrueTypeFont;

// "never seen", "seconds ago", "%i minutes ago", "%i hours ago" or
// "%i days ago" for a buddy last seen at seen, now being now (seconds).
std::string buddy_last_seen_text(int64_t seen, int64_t now);

class BuddyListModel : public gcn::ListModel
{
  public:
    int getNumberOfElements() override;
    std::string getElementAt(int i) override;
};

class BuddyClickListBox : public KVFontListBox
{
  public:
    BuddyClickListBox();
    ~BuddyClickListBox() override;

    void draw(gcn::Graphics *graphics) override;
    // From the browser's rooms, when their number changed since the last.
    void refresh();
    // From the people of the room this client is in.
    void refreshPlayer();
    void updateTime(int i, int64_t now);

  private:
    int rooms_seen;
};

class BuddyList : public KVWindow
{
  public:
    explicit BuddyList(gcn::Container *top);
    ~BuddyList() override;

    void open() override;
    void close() override;
    void addBuddy();
    void removeBuddy();
    void join();

    void action(const gcn::ActionEvent &event) override;
    void mouseWheelMovedUp(gcn::MouseEvent &event) override;
    void mouseWheelMovedDown(gcn::MouseEvent &event) override;

    // For tests.
    gcn::TextField *getField() { return field; }
    BuddyClickListBox *getList() { return list; }
    gcn::Button *getButton(int i) { return buttons[i]; }
    gcn::Window *getPanel() { return panel; }

  private:
    void name_from_selection();

    gcn::Window *panel;
    TrueTypeFont *font;
    BuddyClickListBox *list;
    BuddyListModel *model;
    KVScrollArea *area;
    gcn::Button *buttons[4]; // Add, Remove, Join, Close
    gcn::TextField *field;
};
