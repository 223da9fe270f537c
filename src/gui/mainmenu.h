// A menu panel: a column of buttons built from a menu table; a click opens
// the display its row names. With "newmenu" on, the main menu is the
// scripted one instead and the panel is never shown.
#pragma once

#include "gui/kvwindow.h"

class KVButton;
class TrueTypeFont;

struct menu_t {
    int order;           // -1 ends the table
    const char *caption; // English caption, also the button's action id
    int display;
    int flag;
    int reserved;
    int text; // localised caption id
};

extern menu_t menus[];
extern menu_t sub_menu_setup[];
extern menu_t fs_menus[];
extern menu_t sub_menu_utils[];

class MainMenu : public KVWindow
{
  public:
    MainMenu(gcn::Container *parent, menu_t *table, int count);
    ~MainMenu() override;

    void action(const gcn::ActionEvent &event) override;

    void open() override;
    void close() override;
    void localizeText() override;
    void setArg(const char *arg);

    // For the panel's users and tests.
    KVButton *button(int i);
    gcn::Container *getPanel() { return panel; }
    const char *scriptCommand() const { return script_command; }

  private:
    menu_t *table;
    int count;
    KVButton *buttons;
    gcn::Container *panel;
    TrueTypeFont *font;
    char script_command[512];
    bool scripted;
};
