/*
 * Connects the shared Explorer to the scripts folder: a chosen folder is entered, while a chosen
 * .lua file goes to api_load_script and the display closes.
 */
#include "gui/scripts.h"

#include <string>

#include "dirfiles.h"
#include "game.h"
#include "gui/explorer.h"
#include "kv_console.h"
#include "kv_displays_gui.h"
#include "kv_localize.h"

// The scripts folder's directory list.
static const int SCRIPT_LIST = 1;

Scripts::Scripts(gcn::Container *container_, Explorer *explorer_)
    : PickerWindow(container_, explorer_, disp_scripts_close)
{
}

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
    // Folders are tried first, so one with ".lua" in its name is opened, not run.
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
    // When clearForClose says no, neither the explorer nor the menu is touched.
    if (!clearForClose())
        return;
    explorer->close();
    close_menu();
}

