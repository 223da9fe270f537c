#include "gui/shaders.h"

#include <cstring>
#include <string>

#include "dirfiles.h"
#include "gui/explorer.h"
#include "kv_console.h"
#include "kv_displays_gui.h"
#include "kv_localize.h"
#include "string_util.h"

// The world-shader folder's directory list (data/shader, *.inc).
static const int SHADER_LIST = 3;

Shaders::Shaders(gcn::Container *top, Explorer *explorer_)
    : PickerWindow(top, explorer_, disp_shaders_close),
      autoLoad(new gcn::CheckBox("Auto load", true))
{
    autoLoad->setBackgroundColor(gcn::Color(24, 24, 24, 255));
    autoLoad->setForegroundColor(gcn::Color(255, 255, 255, 255));
    autoLoad->adjustSize();
}

Shaders::~Shaders()
{
    delete autoLoad;
}

void Shaders::open()
{
    const bool opening = !explorer->isVisible();
    if (opening) {
        explorer->attach(this, this, this);
        explorer->window->add(autoLoad, 0,
                              explorer->searchField->getY() + explorer->searchField->getHeight());
        // Beside the buttons while its caption leaves them room; a longer
        // one (in some languages) goes on a row of its own below them.
        gcn::Button *close = explorer->closeButton;
        if (autoLoad->getWidth() >= close->getX()) {
            autoLoad->setY(close->getY() + close->getHeight() + 2);
            explorer->window->resizeToContent();
        }
        explorer->openList(SHADER_LIST, getString(145));
    }
    // The file in use is selected; choosing it again loads nothing.
    const int rows = explorer->model->getNumberOfElements();
    for (int row = 0; row < rows; row++) {
        if (explorer->model->getElementAt(row) == world_shader_in_use) {
            explorer->listBox->setSelected(row);
            break;
        }
    }
    // Only a selection the player moves previews a file: opening the
    // window keeps the look in force.
    if (opening)
        explorer->listBox->addSelectionListener(this);
    explorer->updateLoadButton();
}

void Shaders::close()
{
    if (!clearForClose())
        return;
    explorer->window->remove(autoLoad);
    explorer->close();
}

void Shaders::localizeText()
{
    autoLoad->setCaption(getString(146));
    autoLoad->adjustSize();
    explorer->localizeText();
}

void Shaders::released()
{
    explorer->listBox->removeSelectionListener(this);
    explorer->listBox->setSelected(0);
}

void Shaders::commit()
{
    if (!explorer->enterFolder(SHADER_LIST) &&
        explorer->selectedName().find(".inc") != std::string::npos) {
        // The refresh starts the list from its top: the chosen row is found
        // again by its name.
        const std::string chosen = explorer->selectedName();
        refresh_dir_list(SHADER_LIST, explorer->folder, true);
        const int rows = explorer->model->getNumberOfElements();
        for (int row = 0; row < rows; row++)
            if (explorer->model->getElementAt(row) == chosen)
                explorer->listBox->setSelected(row);
        loadShaders();
        disp_shaders_close();
    }
    explorer->clearSearch();
}

void Shaders::loadShaders()
{
    if (explorer->listBox->getSelected() < 0)
        return;
    char path[256];
    if (explorer->pathOf("", explorer->selectedName().c_str(), path, sizeof path) &&
        strstr(path, ".inc") && strcmp(path, world_shader_in_use) != 0)
        api_load_world_shader(path);
    explorer->updateLoadButton();
}

void Shaders::valueChanged(const gcn::SelectionEvent &)
{
    // A closed window previews nothing: its listeners stay until the next
    // frame, while the picker is reset under them.
    if (!explorer->isVisible())
        return;
    if (autoLoad->isSelected())
        loadShaders();
    explorer->updateLoadButton();
}
