#include "gui/createroom.h"

CreateRoom::CreateRoom(gcn::Container *top)
{
    (void)top;
}

CreateRoom::~CreateRoom() {}

void CreateRoom::open() {}

void CreateRoom::close() {}

bool CreateRoom::isVisible()
{
    return false;
}

void CreateRoom::localizeText() {}

void CreateRoom::setServerOption() {}
