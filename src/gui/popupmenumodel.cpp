/*
 * Shows a filtered view of one global action table, so the menu's row numbers and the table's
 * differ as soon as a row is hidden. The authority sets how many rows from the top can appear, and
 * the two Rebuild methods set the shown flags and recount. The flags sit in the table itself, so
 * they are shared by every model and last until the next rebuild.
 */
#include "gui/popupmenumodel.h"

popup_action_t popup_actions[POPUP_ACTIONS + 1] = {
    {POPUP_INFORMATION, "Information", 0, 1},
    {POPUP_CLAN_INFO, "Get Clan Info", 0, 1},
    {POPUP_WHISPER, "Whisper", 0, 1},
    {POPUP_MUTE, "Mute", 0, 1},
    {POPUP_UNMUTE, "Un Mute", 0, 1},
    {POPUP_IGNORE, "Ignore", 0, 1},
    {POPUP_UNIGNORE, "Unignore", 0, 1},
    {POPUP_ADD_BUDDY, "Add Buddy", 0, 1},
    {POPUP_KICK, "Kick", 3, 1},
    {POPUP_FORCE_SPEC, "Force Spec", 3, 1},
    {POPUP_FORCE_ENTER, "Force Enter", 3, 1},
    {POPUP_FORCE_SPEC_ALL, "Force Spec All", 3, 1},
    {POPUP_NUDGE_UP, "Nudge Up", 4, 1},
    {POPUP_NUDGE_DOWN, "Nudge Down", 4, 1},
    {POPUP_SCRAMBLE, "Scramble", 4, 1},
    {POPUP_OPERATOR, "Operator", 4, 1},
    {POPUP_DE_OPERATOR, "De Operator", 4, 1},
    {POPUP_FKNOCK, "Fknock", 4, 1},
    {POPUP_ACTIONS, "", 0, 1},
};

PopUpMenuModel::PopUpMenuModel() : row_limit(POPUP_ACTIONS), shown_count(POPUP_ACTIONS) {}

PopUpMenuModel::~PopUpMenuModel() {}

int PopUpMenuModel::getNumberOfElements()
{
    return shown_count;
}

// The table row of the i-th shown row; -1 when none is.
int PopUpMenuModel::rowOf(int i) const
{
    if (i < 0 || i > row_limit)
        return -1;
    // Every hidden row passed on the way pushes the wanted row one further.
    int target = i;
    // With only row 1 hidden, i = 1 starts at target 1, row 1 pushes it to 2, and row 2 is
    // returned.
    for (int r = 0; r < row_limit; r++) {
        if (!popup_actions[r].shown)
            target++;
        else if (r == target)
            return r;
    }
    return -1;
}

// A selection on no shown row counts as the first row, "Information".
int PopUpMenuModel::getSelectedElementAt(int i)
{
    const int r = rowOf(i);
    return r < 0 ? 0 : r;
}

std::string PopUpMenuModel::getElementAt(int i)
{
    const int r = rowOf(i);
    return r < 0 ? "-" : popup_actions[r].caption;
}

// Sets only the limit; the row count stays as it was until a Rebuild method recounts, so call this
// first. The limits follow the table's order: 8 ends after Add Buddy, 12 after Force Spec All and
// 18 before the end row. Moving a row means changing them too.
void PopUpMenuModel::SetAuthRebuild(int authority)
{
    if (authority < 3)
        row_limit = 8;
    else if (authority == 3)
        row_limit = 12;
    else
        row_limit = 18;
}

void PopUpMenuModel::recount()
{
    shown_count = 0;
    for (int r = 0; r < row_limit; r++)
        if (popup_actions[r].shown)
            shown_count++;
}

void PopUpMenuModel::RebuildByStatus(bool noClan, bool ignored)
{
    popup_actions[POPUP_CLAN_INFO].shown = !noClan;
    popup_actions[POPUP_WHISPER].shown = 1;
    popup_actions[POPUP_MUTE].shown = 1;
    popup_actions[POPUP_UNMUTE].shown = 1;
    popup_actions[POPUP_ADD_BUDDY].shown = 1;
    popup_actions[POPUP_IGNORE].shown = !ignored;
    popup_actions[POPUP_UNIGNORE].shown = ignored;
    recount();
}

void PopUpMenuModel::RebuildHideSelf(bool noClan)
{
    popup_actions[POPUP_CLAN_INFO].shown = !noClan;
    // These rows stay hidden until RebuildByStatus() turns them on again for another player.
    for (int r :
         {POPUP_WHISPER, POPUP_MUTE, POPUP_UNMUTE, POPUP_IGNORE, POPUP_UNIGNORE, POPUP_ADD_BUDDY})
        popup_actions[r].shown = 0;
    recount();
}
