#include "gui/scripts.h"

#include <cstdio>
#include <cstring>

#include <guichan/key.hpp>

#include "dirfiles.h"
#include "game.h"
#include "gui/explorer.h"
#include "gui/gcnx/textlisteners.hpp"
#include "kv_console.h"
#include "kv_displays_gui.h"
#include "kv_localize.h"
#include "string_util.h"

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
    memset(explorer->folder, 0, sizeof explorer->folder);
    explorer->closeButton->addActionListener(this);
    explorer->loadButton->addActionListener(this);
    explorer->listBox->addActionListener(this);
    explorer->listBox->addKeyListener(this);
    explorer->searchField->addKeyListener(this);
    gcn::addTextListener(explorer->searchField, this);
    explorer->model->setDirectory(SCRIPT_LIST);
    refresh_dir_list(SCRIPT_LIST, explorer->folder, true);
    explorer->open(getString(22));
    explorer->updateLoadButton();
}

void Scripts::toTop()
{
    explorer->scrollArea->setVerticalScrollAmount(0);
    explorer->listBox->setSelected(0);
}

void Scripts::commit()
{
    char text[256];
    const int row = explorer->listBox->getSelected();
    snprintf(text, sizeof text, "%s", explorer->model->getElementAt(row).c_str());
    if (explorer->model->isDir(row)) {
        if (!strcmp(text, ".."))
            memset(explorer->folder, 0, sizeof explorer->folder);
        else
            n_strncpyz(explorer->folder, text, sizeof explorer->folder);
        refresh_dir_list(SCRIPT_LIST, explorer->folder, true);
        explorer->listBox->setSelected(0);
    } else if (strstr(text, ".lua")) {
        refresh_dir_list(SCRIPT_LIST, explorer->folder, true);
        loadMod();
        disp_scripts_close();
    }
    explorer->searchField->setText("");
    explorer->model->searchFile(explorer->searchField->getText().c_str(), explorer->folder);
    toTop();
    explorer->searchLabel->setVisible(true);
}

void Scripts::loadMod()
{
    char path[512];
    const std::string text = explorer->model->getElementAt(explorer->listBox->getSelected());
    if (explorer->folder[0])
        snprintf(path, sizeof path, "%s/%s", explorer->folder, text.c_str());
    else
        snprintf(path, sizeof path, "%s", text.c_str());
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
    explorer->loadButton->removeActionListener(this);
    explorer->closeButton->removeActionListener(this);
    explorer->listBox->removeActionListener(this);
    explorer->listBox->removeKeyListener(this);
    explorer->searchField->removeKeyListener(this);
    gcn::removeTextListener(explorer->searchField, this);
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
    const int key = event.getKey().getValue();
    if (key == gcn::Key::ENTER) {
        commit();
    } else if (explorer->searchField->isFocused()) {
        if (event.getSource() && event.getSource()->getId() == "search" &&
            key == gcn::Key::BACKSPACE) {
            explorer->model->searchFile(explorer->searchField->getText().c_str(), explorer->folder);
            toTop();
            explorer->searchLabel->setVisible(false);
        }
    } else {
        const int row = explorer->model->trickle(key, explorer->listBox->getSelected());
        if (row != -1)
            explorer->listBox->setSelected(row);
    }
    explorer->updateLoadButton();
}

void Scripts::textPressed(gcn::TextEvent &event)
{
    if (!event.getSource() || event.getSource()->getId() != "search")
        return;
    const std::string text = explorer->searchField->getText();
    if (text.size() < 2)
        explorer->model->searchFile(text.c_str(), explorer->folder);
    else
        explorer->model->searchResult(text.c_str(), explorer->folder);
    toTop();
    explorer->searchLabel->setVisible(text.empty());
    explorer->updateLoadButton();
}
