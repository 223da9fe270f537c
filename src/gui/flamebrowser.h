// The flame browser (display 5): a flame-cache id per flame slot of
// player 0, stepped with "-" and "+"; every change loads the five chosen
// flames onto the figure through the /loadflame command.
#pragma once

#include <guichan/widgets/button.hpp>
#include <guichan/widgets/label.hpp>
#include <guichan/widgets/textfield.hpp>

#include "gui/kvwindow.h"
#include "gui/gcnx/textfield.hpp"
#include "gui/item_editor.h"

class TrueTypeFont;

enum { FLAME_SLOTS = 5 };

class FlameBrowser : public KVWindow
{
  public:
    explicit FlameBrowser(gcn::Container *parent);
    ~FlameBrowser() override;

    void open() override;
    void close() override;
    // Brings the five ids into the cache's range and loads them; the
    // command's answer (0 loaded).
    int loadFlame();

    void action(const gcn::ActionEvent &event) override;

    gcn::Window *getPanel() { return window; }
    gcn::Button *getCloseButton() { return close_button; }
    gcn::Button *getLoadButton() { return load_button; }
    gcn::Button *getPlusButton(int slot) { return &plus_buttons[slot]; }
    gcn::Button *getMinusButton(int slot) { return &minus_buttons[slot]; }
    gcn::TextField *getIdField(int slot) { return &id_fields[slot]; }

  private:
    gcn::Button *close_button;
    gcn::Button *load_button;
    gcn::Button plus_buttons[FLAME_SLOTS];
    gcn::Button minus_buttons[FLAME_SLOTS];
    gcn::Label labels[FLAME_SLOTS];
    gcn::TypedTextField id_fields[FLAME_SLOTS];
    gcn::Window *window;
    TrueTypeFont *font;
};
