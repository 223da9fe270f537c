// The small window after the tutorials: three buttons that open the
// community pages (addresses from the settings, none by default).
#pragma once

#include <guichan/focuslistener.hpp>

#include "gui/kvwindow.h"

class KVButton;
class TrueTypeFont;

// The settings keys of the three pages, in button order.
extern const char *const post_tutorial_page_keys[3];

class PostTutorial : public KVWindow, public gcn::FocusListener
{
  public:
    explicit PostTutorial(gcn::Container *parent);
    ~PostTutorial() override;

    void action(const gcn::ActionEvent &event) override;

    void open() override;
    void close() override;
    void setFontsAlpha(float alpha);

    gcn::Window *getPanel() { return panel; }
    KVButton *getButton(int n) { return buttons[n]; }

  private:
    KVButton *buttons[3];
    gcn::Window *panel;
    TrueTypeFont *font;
    TrueTypeFont *highlight_font;
};
