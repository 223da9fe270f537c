#include "gui/boutlistmodel.h"

#include "struct.h"

BoutListModel::BoutListModel() {}

BoutListModel::~BoutListModel() {}

int BoutListModel::getNumberOfElements()
{
    const gamestate_t *gs = get_gamestate();
    return gs->num_bouts + gs->num_specs;
}

// Spectator names arrive with the room's user list; until then a row past
// the bouts reads as no one.
std::string BoutListModel::getElementAt(int i)
{
    const gamestate_t *gs = get_gamestate();
    if (i >= 0 && i < gs->num_bouts) {
        if (const bout_t *b = get_bout(i))
            return b->name;
    }
    return "---";
}
