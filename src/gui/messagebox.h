// The message box (display 42): a window with a title, a text and Close,
// optionally Cancel.
#pragma once

#include <guichan/focuslistener.hpp>
#include <guichan/widgets/label.hpp>

#include "gui/kvwindow.h"

class KVButton;
class TrueTypeFont;

class MessageBox : public KVWindow, public gcn::FocusListener
{
  public:
    explicit MessageBox(gcn::Container *parent);
    ~MessageBox() override;

    void open() override;
    void close() override;
    void setMessage(const char *title, const char *text, int buttons);
    void action(const gcn::ActionEvent &event) override;

    // For the box's users and tests.
    gcn::Window *getWindow() { return window; }
    KVButton *getCloseButton() { return close_button; }
    KVButton *getCancelButton() { return cancel_button; }

  private:
    gcn::Window *window;
    TrueTypeFont *button_font;
    TrueTypeFont *text_font;
    gcn::Label *label;
    KVButton *close_button;
    KVButton *cancel_button;
};
