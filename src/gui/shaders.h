// The Shaders window (display 4): drives the shared file picker over
// data/shader/; choosing a .inc file makes it the user's world shader.
// With "Auto load" ticked, moving the selection applies each file at once
// so that looks can be previewed.
#pragma once

#include <guichan/actionlistener.hpp>
#include <guichan/keylistener.hpp>
#include <guichan/selectionlistener.hpp>
#include <guichan/widgets/checkbox.hpp>
#include <guichan/widgets/container.hpp>
#include <guichan/widgets/window.hpp>

#include "gui/gcnx/textinput.hpp"

class Explorer;

class Shaders : public gcn::Window,
                public gcn::ActionListener,
                public gcn::KeyListener,
                public gcn::SelectionListener,
                public gcn::TextListener
{
  public:
    Shaders(gcn::Container *top, Explorer *explorer);
    ~Shaders() override;
    Shaders(const Shaders &) = delete;
    Shaders &operator=(const Shaders &) = delete;

    void open();
    void close();
    bool isVisible();
    void localizeText();
    void removeListener();
    void commit();
    void loadShaders();

    void action(const gcn::ActionEvent &event) override;
    void keyPressed(gcn::KeyEvent &event) override;
    void textPressed(gcn::TextEvent &event) override;
    void valueChanged(const gcn::SelectionEvent &event) override;

    gcn::CheckBox *autoLoad;

  private:
    gcn::Container *container;
    Explorer *explorer;
    bool detachPending;
};
