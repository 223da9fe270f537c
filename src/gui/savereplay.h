// The save-replay window (display 6): a name and Save.
#pragma once

#include <guichan/actionlistener.hpp>
#include <guichan/keylistener.hpp>
#include <guichan/widgets/button.hpp>
#include <guichan/widgets/container.hpp>
#include <guichan/widgets/label.hpp>
#include <guichan/widgets/textfield.hpp>
#include <guichan/widgets/window.hpp>

class TrueTypeFont;

class SaveReplay : public gcn::Window, public gcn::ActionListener, public gcn::KeyListener
{
  public:
    explicit SaveReplay(gcn::Container *container);
    ~SaveReplay() override;
    SaveReplay(const SaveReplay &) = delete;
    SaveReplay &operator=(const SaveReplay &) = delete;

    void open();
    void close();
    bool isVisible();
    void commit();
    void localizeText();

    void action(const gcn::ActionEvent &event) override;

    gcn::Window *getPanel() { return panel; }
    gcn::TextField *getNameField() { return name_field; }

  private:
    gcn::Container *container;
    gcn::Window *panel;
    TrueTypeFont *small_font;
    TrueTypeFont *medium_font;
    gcn::TextField *name_field;
    gcn::Label *label;
    gcn::Button *cancel_button;
    gcn::Button *save_button;
    bool visible;
};
