#include "gui/coregui.h"

#include "gui/confirmationbox.h"

CoreGui *coregui = nullptr;

CoreGui::CoreGui() : confirmationbox(new ConfirmationBox()) {}

CoreGui::~CoreGui()
{
    delete confirmationbox;
    confirmationbox = nullptr;
}

void CoreGui::run() {}

void CoreGui::pushInput(SDL_Event event)
{
    (void)event;
}

void CoreGui::resize() {}

void CoreGui::localizeText() {}

bool CoreGui::isModal()
{
    return false;
}

void CoreGui::unFocus(int id)
{
    (void)id;
}

bool CoreGui::isModmakerTesting()
{
    return false;
}
