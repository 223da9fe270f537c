// The message box (display 42): a window with a title, a text and Close,
// optionally Cancel.
#pragma once

#include <guichan/actionlistener.hpp>
#include <guichan/focuslistener.hpp>
#include <guichan/keylistener.hpp>
#include <guichan/widgets/container.hpp>
#include <guichan/widgets/label.hpp>
#include <guichan/widgets/window.hpp>

class KVButton;
class TrueTypeFont;

class MessageBox : public gcn::Window,
                   public gcn::ActionListener,
                   public gcn::KeyListener,
                   public gcn::FocusListener
{
  public:
    explicit MessageBox(gcn::Container *parent);
    ~MessageBox() override;
    MessageBox(const MessageBox &) = delete;
    MessageBox &operator=(const MessageBox &) = delete;

    void open();
    void close();
    bool isVisible();
    void localizeText();
    void setMessage(const char *title, const char *text, int buttons);
    void action(const gcn::ActionEvent &event) override;

    // For the box's users and tests.
    gcn::Window *getWindow() { return window; }
    KVButton *getCloseButton() { return close_button; }
    KVButton *getCancelButton() { return cancel_button; }

  private:
    gcn::Container *parent;
    gcn::Window *window;
    TrueTypeFont *button_font;
    TrueTypeFont *text_font;
    gcn::Label *label;
    KVButton *close_button;
    KVButton *cancel_button;
    bool visible;
};
