// What every game window shares: a widget-library window that listens to
// its own buttons and keys, is put on the top container by open and taken
// off it by close, and re-reads its texts on a language change. The GUI
// root addresses its windows through this face.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

#include <guichan/actionlistener.hpp>
#include <guichan/keylistener.hpp>
#include <guichan/widgets/button.hpp>
#include <guichan/widgets/container.hpp>
#include <guichan/widgets/window.hpp>

#include "noncopyable.h"

// The display switchboard's close of a window's display.
using CloseDisplay = void (*)();

// One entry of a window's table of actions: the event id and its work.
struct ActionRow {
    const char *id;
    std::function<void()> run;
};
// Runs the work of the first row whose id is id; false when none is.
bool run_action(const std::string &id, std::initializer_list<ActionRow> rows);

class KVWindow : public gcn::Window,
                 public gcn::ActionListener,
                 public gcn::KeyListener,
                 private NonCopyable
{
  public:
    ~KVWindow() override = default;

    virtual void open() = 0;
    virtual void close() = 0;
    // Whether the window is on the screen (not the widget's own flag).
    virtual bool isVisible() { return visible; }
    virtual void localizeText() {}
    // A window without buttons hears no actions.
    void action(const gcn::ActionEvent &) override {}

  protected:
    explicit KVWindow(gcn::Container *top_) : top(top_) {}
    // A window that is itself the panel it shows, with its caption.
    KVWindow(gcn::Container *top_, const std::string &caption) : gcn::Window(caption), top(top_) {}

    // Puts the window's panel on the top container at (x, y); it counts
    // as shown from here.
    void attach(gcn::Widget *panel, int x, int y)
    {
        if (top)
            top->add(panel, x, y);
        visible = true;
    }
    // Takes the panel off the top container; it counts as closed.
    void detach(gcn::Widget *panel)
    {
        if (top)
            top->remove(panel);
        visible = false;
    }
    // The same for a panel that keeps the game's keys while it is shown.
    void attachModal(gcn::Widget *panel, int x, int y);
    // Takes a modal panel off: the keys, and with mouse the pointer, go
    // back to the game.
    void detachModal(gcn::Widget *panel, bool mouse);
    // A button in font and base that sends id to this window.
    gcn::Button *makeButton(const char *caption, const char *id, gcn::Font *font,
                            const gcn::Color &base);

    gcn::Container *top;
    bool visible = false;
};

// A window whose OK button commits it and whose Cancel button backs out
// through the display's own close.
class KVDialog : public KVWindow
{
  public:
    virtual void commit() = 0;
    void action(const gcn::ActionEvent &event) override;

  protected:
    // Cancel backs out through close_display_ (a window that backs out
    // otherwise gives none and overrides closeDisplay).
    KVDialog(gcn::Container *top_, CloseDisplay close_display_, const char *ok_id_ = "ok")
        : KVWindow(top_), close_display(close_display_), ok_id(ok_id_)
    {
    }
    virtual void closeDisplay() { close_display(); }

  private:
    CloseDisplay close_display;
    const char *ok_id;
};
