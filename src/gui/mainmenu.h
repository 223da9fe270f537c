// A menu panel: a column of buttons built from a menu table; a click opens
// the display its row names. With "newmenu" on, the main menu is the
// scripted one instead and the panel is never shown.
#pragma once

#include <guichan/actionlistener.hpp>
#include <guichan/keylistener.hpp>
#include <guichan/widgets/container.hpp>
#include <guichan/widgets/window.hpp>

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

class MainMenu : public gcn::Window, public gcn::ActionListener, public gcn::KeyListener
{
  public:
    MainMenu(gcn::Container *parent, menu_t *table, int count);
    ~MainMenu() override;
    MainMenu(const MainMenu &) = delete;
    MainMenu &operator=(const MainMenu &) = delete;

    void action(const gcn::ActionEvent &event) override;

    void open();
    void close();
    bool isVisible();
    void localizeText();
    void setArg(const char *arg);

    // For the panel's users and tests.
    KVButton *button(int i);
    gcn::Container *getPanel() { return panel; }
    const char *scriptCommand() const { return script_command; }

  private:
    menu_t *table;
    int count;
    KVButton *buttons;
    gcn::Container *parent;
    gcn::Container *panel;
    bool visible;
    TrueTypeFont *font;
    char script_command[512];
    bool scripted;
};
