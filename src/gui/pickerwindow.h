// A window that drives the shared file picker (replays, scripts, worlds,
// world shaders): it is shown while the picker is, hooks its listeners to
// the picker when it opens and lets go of them at the end of the frame it
// closed in, so that the picker's events of that frame still reach it.
#pragma once

#include "gui/gcnx/textinput.hpp"
#include "gui/kvwindow.h"

class Explorer;

class PickerWindow : public KVWindow, public gcn::TextListener
{
  public:
    bool isVisible() override;
    void localizeText() override;
    // Loads the selected row, or goes into the folder it names.
    virtual void commit() = 0;
    // Takes the listeners off the picker once a close asked for it.
    virtual void removeListener();

    // Close ends the display; the other picker events go to pickerAction.
    void action(const gcn::ActionEvent &event) override;
    void keyPressed(gcn::KeyEvent &event) override;
    void textPressed(gcn::TextEvent &event) override;

  protected:
    PickerWindow(gcn::Container *top, Explorer *explorer, CloseDisplay close_display);

    // Enter loads the selected row; another key goes to the picker (with
    // `trickle`, a letter on the list selects the next row starting with
    // it). Either way the load button follows the selection.
    void pickerKey(gcn::KeyEvent &event, bool trickle);
    // A picker event past the Close button: Load or a double click on a
    // row loads it, while the list has rows.
    void pickerAction(const std::string &id);
    // The start of a close: the search is emptied; false when the picker
    // was not shown, else the listeners are due to come off.
    bool clearForClose();
    // What a window lets go of beside its listeners, as they come off.
    virtual void released() {}
    void closeDisplay() { close_display(); }

    Explorer *explorer;
    // The switchboard's close of the window's display.
    CloseDisplay close_display;
    bool detachPending = false;
};
