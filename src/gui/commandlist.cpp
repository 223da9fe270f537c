#include "gui/commandlist.h"

CommandList::CommandList(gcn::Container *top)
{
    (void)top;
}

CommandList::~CommandList() {}

void CommandList::open() {}

void CommandList::close() {}

bool CommandList::isVisible()
{
    return false;
}

void CommandList::localizeText() {}
