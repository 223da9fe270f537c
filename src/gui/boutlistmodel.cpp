/*
 * Feeds a guichan list with player names read from the live game state at each call, so it keeps
 * no copy that could go stale.
 */
#include "gui/boutlistmodel.h"

#include "kv_spectator.h"
#include "sdl.h"
#include "struct.h"

int BoutListModel::getNumberOfElements()
{
    const gamestate_t *gs = get_gamestate();
    return gs->num_bouts + gs->num_specs;
}

std::string BoutListModel::getElementAt(int i)
{
    const gamestate_t *gs = get_gamestate();
    if (i >= 0 && i < gs->num_bouts) {
        if (const bout_t *b = get_bout(i))
            return b->name;
    }
    // Negative when get_bout gave null above, which ends in the dashes.
    const int s = i - gs->num_bouts;
    const Spectator *sp = get_spectator();
    if (sp && s >= 0 && s < gs->num_specs && s < NUM_SPECTATORS)
        return sp->names[s];
    return "---";
}
