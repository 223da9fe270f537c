// The flame editor (display 31): one slider row per flame parameter on six
// tabs, a name field, "cancel" and "create". It edits player 0's first
// flame live; "create" opens the flame's page on the community site.
#pragma once

#include <string>

#include <guichan/widgets/button.hpp>
#include <guichan/widgets/label.hpp>
#include <guichan/widgets/slider.hpp>
#include <guichan/widgets/tabbedarea.hpp>
#include <guichan/widgets/textfield.hpp>

#include "gui/kvwindow.h"
#include "custom_params.h"
#include "gui/item_editor.h"

enum { FLAME_TABS = 6 };

class FlameForge : public KVWindow
{
  public:
    explicit FlameForge(gcn::Container *parent);
    ~FlameForge() override;

    void open() override;
    void close() override;

    void action(const gcn::ActionEvent &event) override;

    // The address "create" opens for the current flame and name.
    std::string pageAddress();

    gcn::Window *getPanel() { return window; }
    gcn::Slider *getSlider(int i) { return &sliders[i]; }
    gcn::Label *getLabel(int i) { return &labels[i]; }
    gcn::Button *getPlusButton(int i) { return &plus_buttons[i]; }
    gcn::Button *getMinusButton(int i) { return &minus_buttons[i]; }
    gcn::TextField *getNameField() { return name_field; }
    gcn::Button *getCancelButton() { return cancel_button; }
    gcn::Button *getCreateButton() { return create_button; }
    gcn::TabbedArea *getTabbedArea() { return tabbed_area; }
    gcn::Container *getTab(int i) { return &tabs[i]; }

  private:
    ParamRow row(int i);
    // Caption and slider of parameter i show the flame's raw value.
    void showRaw(int i);

    gcn::Slider sliders[FLAME_PARAMS];
    gcn::Label labels[FLAME_PARAMS];
    gcn::TextField *name_field;
    gcn::Button *cancel_button, *create_button;
    gcn::Button plus_buttons[FLAME_PARAMS], minus_buttons[FLAME_PARAMS];
    gcn::Window *window;
    gcn::Container tabs[FLAME_TABS];
    gcn::TabbedArea *tabbed_area;
};
