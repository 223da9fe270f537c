// The sound settings window (display 8): per sound category whether it
// plays and whether the player's own recordings stay unused.
#pragma once

#include <guichan/actionlistener.hpp>
#include <guichan/keylistener.hpp>
#include <guichan/widgets/button.hpp>
#include <guichan/widgets/checkbox.hpp>
#include <guichan/widgets/container.hpp>
#include <guichan/widgets/label.hpp>
#include <guichan/widgets/window.hpp>

#include "sdl_sound.h"

class TrueTypeFont;

class Sounds : public gcn::Window, public gcn::ActionListener, public gcn::KeyListener
{
  public:
    explicit Sounds(gcn::Container *top);
    ~Sounds() override;
    Sounds(const Sounds &) = delete;
    Sounds &operator=(const Sounds &) = delete;

    void action(const gcn::ActionEvent &event) override;
    void keyPressed(gcn::KeyEvent &event) override;

    void open();
    void close();
    bool isVisible();
    void commit();
    void localizeText();

    gcn::Window *getWindow() { return window; }
    gcn::CheckBox *getEnableBox(int k) { return enableBoxes[k]; }
    gcn::CheckBox *getDefaultBox(int k) { return defaultBoxes[k]; }
    gcn::Button *getOkButton() { return okButton; }
    gcn::Button *getCancelButton() { return cancelButton; }
    gcn::Label *getEnableLabel() { return enableLabel; }
    gcn::Label *getDefaultLabel() { return defaultLabel; }

  private:
    void place_columns(float scale);

    gcn::Label *enableLabel;
    gcn::Label *defaultLabel;
    gcn::Label *labels[NUM_SOUND_CATS];
    gcn::Button *okButton;
    gcn::Button *cancelButton;
    gcn::CheckBox *enableBoxes[NUM_SOUND_CATS];
    gcn::CheckBox *defaultBoxes[NUM_SOUND_CATS];
    gcn::Container *top;
    gcn::Window *window;
    TrueTypeFont *font;
    bool visible;
};
