// The sound settings window (display 8): per sound category whether it
// plays and whether the player's own recordings stay unused.
#pragma once

#include <guichan/widgets/button.hpp>
#include <guichan/widgets/checkbox.hpp>
#include <guichan/widgets/label.hpp>

#include "gui/kvwindow.h"
#include "sdl_sound.h"

class TrueTypeFont;

// A dialog that owns all its widgets and its font; the boxes hold a working copy of the settings,
// and the table changes only on commit.
class Sounds : public KVDialog
{
  public:
    explicit Sounds(gcn::Container *top);
    ~Sounds() override;

    void open() override;
    void close() override;
    void commit() override;
    void localizeText() override;

    gcn::Window *getWindow() { return window; }
    // k indexes the array directly, so it must lie in 0 to NUM_SOUND_CATS - 1.
    gcn::CheckBox *getEnableBox(int k) { return enableBoxes[k]; }
    gcn::CheckBox *getDefaultBox(int k) { return defaultBoxes[k]; }
    gcn::Button *getOkButton() { return okButton; }
    gcn::Button *getCancelButton() { return cancelButton; }
    gcn::Label *getEnableLabel() { return enableLabel; }
    gcn::Label *getDefaultLabel() { return defaultLabel; }

  private:
    // Reads the widths of the boxes, headings and buttons, so all of them must exist and have
    // their sizes.
    void place_columns(float scale);

    gcn::Label *enableLabel;
    gcn::Label *defaultLabel;
    // Entry k here and in both box arrays belongs to sound_cats[k].
    gcn::Label *labels[NUM_SOUND_CATS];
    gcn::Button *okButton;
    gcn::Button *cancelButton;
    gcn::CheckBox *enableBoxes[NUM_SOUND_CATS];
    gcn::CheckBox *defaultBoxes[NUM_SOUND_CATS];
    gcn::Window *window;
    TrueTypeFont *font;
};
