#include "gui/buddylist.h"

BuddyList::BuddyList(gcn::Container *top)
{
    (void)top;
}

BuddyList::~BuddyList() {}

void BuddyList::open() {}

void BuddyList::close() {}

bool BuddyList::isVisible()
{
    return false;
}

void BuddyList::localizeText() {}
