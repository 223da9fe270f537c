// The replays window (display 2): drives the shared file picker over the
// replay folder and its subfolders, and loads, quick-loads, deletes and
// renames replays.
#pragma once

#include <guichan/actionlistener.hpp>
#include <guichan/keylistener.hpp>
#include <guichan/widgets/button.hpp>
#include <guichan/widgets/container.hpp>
#include <guichan/widgets/label.hpp>
#include <guichan/widgets/textfield.hpp>
#include <guichan/widgets/window.hpp>

#include "gui/gcnx/textinput.hpp"

class Explorer;

class Replays : public gcn::Window,
                public gcn::ActionListener,
                public gcn::KeyListener,
                public gcn::TextListener
{
  public:
    Replays(gcn::Container *container, Explorer *explorer);
    ~Replays() override;
    Replays(const Replays &) = delete;
    Replays &operator=(const Replays &) = delete;

    void open();
    void close();
    bool isVisible();
    void commit();
    void loadReplay();
    void quickLoadReplay();
    void deleteReplay();
    void renameReplay(const char *name);
    void localizeText();
    void removeListener();

    void action(const gcn::ActionEvent &event) override;
    void keyPressed(gcn::KeyEvent &event) override;
    void textPressed(gcn::TextEvent &event) override;
    void keyReleased(gcn::KeyEvent &event) override;
    void mouseWheelMovedUp(gcn::MouseEvent &event) override;
    void mouseWheelMovedDown(gcn::MouseEvent &event) override;

    // For tests.
    gcn::Button *getQuickLoadButton() { return quick_load; }
    gcn::Button *getDeleteButton() { return delete_button; }
    gcn::Button *getRenameButton() { return rename_button; }
    gcn::TextField *getRenameField() { return rename_field; }
    gcn::Window *getConfirmation() { return confirmation; }

  private:
    void layout();
    // Whether the selected row is a replay file.
    bool selectedIsReplay();
    void relist();

    gcn::Container *container;
    Explorer *explorer;
    gcn::Button *quick_load;
    gcn::Button *delete_button;
    gcn::Button *rename_button;
    gcn::TextField *rename_field;
    gcn::Label *rename_hint;
    gcn::Window *confirmation;
    gcn::Button *cancel_button;
    gcn::Button *ok_button;
    bool detachPending;
};
