// The replays window (display 2): drives the shared file picker over the
// replay folder and its subfolders, and loads, quick-loads, deletes and
// renames replays.
#pragma once

#include <guichan/widgets/button.hpp>
#include <guichan/widgets/label.hpp>
#include <guichan/widgets/textfield.hpp>

#include "gui/pickerwindow.h"

class Replays : public PickerWindow
{
  public:
    Replays(gcn::Container *container, Explorer *explorer);
    ~Replays() override;

    void open() override;
    void close() override;
    void commit() override;
    void loadReplay();
    void quickLoadReplay();
    void deleteReplay();
    void renameReplay(const char *name);
    void localizeText() override;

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
    void released() override;

    gcn::Button *quick_load;
    gcn::Button *delete_button;
    gcn::Button *rename_button;
    gcn::TextField *rename_field;
    gcn::Label *rename_hint;
    gcn::Window *confirmation;
    gcn::Button *cancel_button;
    gcn::Button *ok_button;
};
