#include "gui/scripts.h"

#include <string>

#include <guichan/key.hpp>

#include "dirfiles.h"
#include "game.h"
#include "gui/explorer.h"
#include "kv_console.h"
#include "kv_displays_gui.h"
#include "kv_localize.h"

// The scripts folder's directory list.
static const int SCRIPT_LIST = 1;

Scripts::Scripts(gcn::Container *container_, Explorer *explorer_)
    : container(container_), explorer(explorer_), detachPending(false)
{
}

Scripts::~Scripts() {}

void Scripts::open()
{
    if (explorer->isVisible())
        return;
    explorer->attach(this, this, this);
    explorer->openList(SCRIPT_LIST, getString(22));
    explorer->updateLoadButton();
}

void Scripts::commit()
{
    if (!explorer->enterFolder(SCRIPT_LIST) &&
        explorer->selectedName().find(".lua") != std::string::npos) {
        refresh_dir_list(SCRIPT_LIST, explorer->folder, true);
        loadMod();
        disp_scripts_close();
    }
    explorer->clearSearch();
}

void Scripts::loadMod()
{
    char path[512];
    if (explorer->pathOf("", explorer->selectedName().c_str(), path, sizeof path))
        api_load_script(path);
}

void Scripts::close()
{
    explorer->model->searchFile("", "");
    explorer->searchField->setText("");
    if (!explorer->isVisible())
        return;
    detachPending = true;
    explorer->close();
    close_menu();
}

bool Scripts::isVisible()
{
    return explorer->isVisible();
}

void Scripts::localizeText()
{
    explorer->localizeText();
}

void Scripts::removeListener()
{
    if (!detachPending)
        return;
    explorer->detach(this, this, this);
    detachPending = false;
}

void Scripts::action(const gcn::ActionEvent &event)
{
    const std::string &id = event.getId();
    if (id == "close") {
        disp_scripts_close();
        return;
    }
    if (explorer->listBox->getListModel() &&
        explorer->listBox->getListModel()->getNumberOfElements() > 0) {
        if ((id == "listBox" && explorer->listBox->isDoubleClicked()) || id == "load")
            commit();
        explorer->updateLoadButton();
        explorer->searchLabel->setVisible(explorer->searchField->getText().empty());
    }
}

void Scripts::keyPressed(gcn::KeyEvent &event)
{
    if (event.getKey().getValue() == gcn::Key::ENTER)
        commit();
    else
        explorer->listKey(event, true);
    explorer->updateLoadButton();
}

void Scripts::textPressed(gcn::TextEvent &event)
{
    if (event.getSource() && event.getSource()->getId() == "search")
        explorer->searchTyped();
}
