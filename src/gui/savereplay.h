// The save-replay window (display 6): a name and Save.
#pragma once

#include <guichan/widgets/button.hpp>
#include <guichan/widgets/label.hpp>
#include <guichan/widgets/textfield.hpp>

#include "gui/kvwindow.h"

class TrueTypeFont;

class SaveReplay : public KVDialog
{
  public:
    explicit SaveReplay(gcn::Container *container);
    ~SaveReplay() override;

    void open() override;
    void close() override;
    // Saves just under a plain file name not yet taken; an empty or refused name leaves the dialog
    // open.
    void commit() override;
    void localizeText() override;

    gcn::Window *getPanel() { return panel; }
    gcn::TextField *getNameField() { return name_field; }

  private:

    gcn::Window *panel;
    // Both fonts are owned here and used by the widgets, so the destructor deletes them after
    // those.
    TrueTypeFont *small_font;
    TrueTypeFont *medium_font;
    gcn::TextField *name_field;
    gcn::Label *label;
    gcn::Button *cancel_button;
    gcn::Button *save_button;
};
