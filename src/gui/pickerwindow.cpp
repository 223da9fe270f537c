/*
 * Passes the shared picker's events on to the window that is driving it. Keys and picker actions
 * end either in the subclass's commit() or in the picker itself, and the load button is then
 * brought up to date. Closing takes two steps: clearForClose() marks the listeners as due, and a
 * later removeListener() takes them off.
 */
#include "gui/pickerwindow.h"

#include <string>

#include <guichan/key.hpp>

#include "gui/explorer.h"

PickerWindow::PickerWindow(gcn::Container *top_, Explorer *explorer_,
                           CloseDisplay close_display_)
    : KVWindow(top_), explorer(explorer_), close_display(close_display_)
{
}

bool PickerWindow::isVisible()
{
    return explorer->isVisible();
}

void PickerWindow::localizeText()
{
    explorer->localizeText();
}

void PickerWindow::removeListener()
{
    if (!detachPending)
        return;
    // The flag is cleared last, so one close detaches and calls released() once, however often
    // this runs.
    explorer->detach(this, this, this);
    released();
    detachPending = false;
}

void PickerWindow::keyPressed(gcn::KeyEvent &event)
{
    pickerKey(event, true);
}

void PickerWindow::pickerKey(gcn::KeyEvent &event, bool trickle)
{
    if (event.getKey().getValue() == gcn::Key::ENTER)
        commit();
    else
        explorer->listKey(event, trickle);
    explorer->updateLoadButton();
}

void PickerWindow::textPressed(gcn::TextEvent &event)
{
    if (event.getSource() && event.getSource()->getId() == "search")
        explorer->searchTyped();
}

void PickerWindow::action(const gcn::ActionEvent &event)
{
    const std::string &id = event.getId();
    if (id == "close") {
        closeDisplay();
        return;
    }
    pickerAction(id);
}

void PickerWindow::pickerAction(const std::string &id)
{
    if (explorer->model->getNumberOfElements() > 0) {
        if ((id == "listBox" && explorer->listBox->isDoubleClicked()) || id == "load")
            commit();
        explorer->updateLoadButton();
        explorer->searchLabel->setVisible(explorer->searchField->getText().empty());
    }
}

bool PickerWindow::clearForClose()
{
    // The search is emptied even when the picker is hidden; only a shown picker leaves a detach
    // pending.
    explorer->model->searchFile("", "");
    explorer->searchField->setText("");
    if (!explorer->isVisible())
        return false;
    detachPending = true;
    return true;
}
