// The hair editor (display 32): sixteen tabs, one per hair slot of
// player 0, each with a slider row per hair setting; "close", "create",
// "reset", "default" and "Update All" below. Every change restarts the
// hair of the first two players so it shows at once.
#pragma once

#include <string>

#include <guichan/widgets/button.hpp>
#include <guichan/widgets/checkbox.hpp>
#include <guichan/widgets/label.hpp>
#include <guichan/widgets/slider.hpp>
#include <guichan/widgets/tabbedarea.hpp>

#include "gui/kvwindow.h"
#include "custom_params.h"
#include "gui/item_editor.h"

enum { HAIR_SLOTS = 16, HAIR_WIDGETS = HAIR_SLOTS * HAIR_SETTINGS };

class HairMaker : public KVWindow
{
  public:
    explicit HairMaker(gcn::Container *parent);
    ~HairMaker() override;

    // Stores value as the setting of player 0's slot and shows it.
    void setValue(int slot, int setting, int value);
    void open() override;
    void refresh();
    void close() override;

    void action(const gcn::ActionEvent &event) override;

    // The address "create" opens for player 0's enabled slots.
    std::string pageAddress();

    gcn::Window *getPanel() { return window; }
    gcn::Slider *getSlider(int slot, int setting)
    {
        return &sliders[slot * HAIR_SETTINGS + setting];
    }
    gcn::Label *getLabel(int slot, int setting) { return &labels[slot * HAIR_SETTINGS + setting]; }
    gcn::Button *getPlusButton(int slot, int setting)
    {
        return &plus_buttons[slot * HAIR_SETTINGS + setting];
    }
    gcn::Button *getMinusButton(int slot, int setting)
    {
        return &minus_buttons[slot * HAIR_SETTINGS + setting];
    }
    gcn::Button *getButton(const std::string &id);
    gcn::CheckBox *getUpdateAll() { return update_all; }
    gcn::TabbedArea *getTabbedArea() { return tabbed_area; }

  private:
    ParamRow row(int w);

    gcn::Slider sliders[HAIR_WIDGETS];
    gcn::Label labels[HAIR_WIDGETS];
    gcn::Button *close_button, *create_button, *reset_button, *default_button;
    gcn::Button plus_buttons[HAIR_WIDGETS], minus_buttons[HAIR_WIDGETS];
    gcn::Window *window;
    gcn::Container tabs[HAIR_SLOTS + 1];
    gcn::TabbedArea *tabbed_area;
    gcn::CheckBox *update_all;
};
