// The script picker (display 7): drives the shared file picker over the
// scripts folder; choosing a .lua file runs it and closes the display.
#pragma once

#include <guichan/actionlistener.hpp>
#include <guichan/keylistener.hpp>
#include <guichan/widgets/container.hpp>
#include <guichan/widgets/window.hpp>

#include "gui/gcnx/textinput.hpp"

class Explorer;

class Scripts : public gcn::Window,
                public gcn::ActionListener,
                public gcn::KeyListener,
                public gcn::TextListener
{
  public:
    Scripts(gcn::Container *container, Explorer *explorer);
    ~Scripts() override;
    Scripts(const Scripts &) = delete;
    Scripts &operator=(const Scripts &) = delete;

    void open();
    void close();
    void commit();
    void loadMod();
    bool isVisible();
    void localizeText();
    void removeListener();

    void action(const gcn::ActionEvent &event) override;
    void keyPressed(gcn::KeyEvent &event) override;
    void textPressed(gcn::TextEvent &event) override;

  private:
    gcn::Container *container;
    Explorer *explorer;
    bool detachPending;
};
