/*
 * Runs the popup menu that acts on a player chosen in another list. The window forwards its mouse
 * events to the checkmouse methods, which add the scroll area to the container, highlight rows,
 * and remove the area again. Before the menu is shown, CheckOp finds the user's authority and has
 * the model rebuild its rows for the chosen player. A release on a row calls run, which turns the
 * row into an action and sends, stores or echoes it. The open flag and the menu position tie the
 * separate events together.
 */
#include "gui/kvpoplistbox.h"

#include <cstdio>
#include <cstring>

#include <SDL.h>

#include <guichan/listmodel.hpp>
#include <guichan/widgets/container.hpp>
#include <guichan/widgets/scrollarea.hpp>

#include "events.h"
#include "gui/popupmenumodel.h"
#include "kv_buddy.h"
#include "kv_chat.h"
#include "kv_console.h"
#include "kv_displays_gui.h"
#include "kv_ignore.h"
#include "options.h"
#include "kv_spectator.h"
#include "sdl.h"
#include "string_util.h"
#include "struct.h"

// The menu is this wide whatever the GUI scale.
static const int MENU_WIDTH = 150;

// Room authority bits of a bout's achievement flags: admin, op, halfop.
static const int AUTH_ADMIN = 0x8;
static const int AUTH_OP = 0x10;
static const int AUTH_HALFOP = 0x20;

KVPopListBox::KVPopListBox()
    : just_closed(false), press_x(0), press_y(0), menu_x(0), menu_y(0), open(false),
      player_list(nullptr), container(nullptr), scroll_area(nullptr), box_x(0), box_y(0),
      box_height(0), scale(0), box_width(0)
{
}

KVPopListBox::~KVPopListBox() {}

// The vertical values box_y and box_height are multiplied by scale where they are used, while
// box_x and box_width are used as given.
void KVPopListBox::setboxresolution(int x, int y, int height, float factor, float s, float width)
{
    (void)factor;
    box_x = x;
    box_y = y;
    box_height = height;
    scale = s;
    box_width = width;
}

// Worked out anew on each call, because a rebuild of the model changes the number of rows; zero
// without a model.
int KVPopListBox::menuHeight()
{
    const int n = mListModel ? mListModel->getNumberOfElements() : 0;
    return (int)getRowHeight() * n;
}

void popup_release_grab()
{
    if (SDL_SetRelativeMouseMode(SDL_FALSE) != 0)
        fprintf(stderr, "Failed to unset GrabInput\n");
}

// Moves and drags count the edges as inside, but a release does not. A click released exactly
// where it was pressed lies on the menu's corner and so does not count as choosing a row.
bool KVPopListBox::insideMenu(int x, int y, bool inclusive)
{
    const float M = (float)menuHeight();
    if (inclusive)
        return menu_x <= x && x <= menu_x + MENU_WIDTH && menu_y <= y && y <= menu_y + M;
    return menu_x < x && x < menu_x + MENU_WIDTH && menu_y < y && y < menu_y + M;
}

void KVPopListBox::selectAt(int y)
{
    const int rh = (int)getRowHeight();
    if (rh <= 0)
        return;
    // With menu_y at 100 and rows of 20, a y of 145 gives 45 / 20, which truncates to row 2.
    setSelected((int)(((float)y - menu_y) / (float)rh));
}

void KVPopListBox::removeArea()
{
    // Guichan throws when a container is asked to remove a widget it does not hold, so the parent
    // is checked first.
    if (container && scroll_area && scroll_area->getParent() == container)
        container->remove(scroll_area);
}

void KVPopListBox::addArea(int x, int y)
{
    if (!container || !scroll_area)
        return;
    // Taking the area out first keeps it from being added twice and lets the same call move an
    // open menu.
    removeArea();
    container->add(scroll_area, x, y);
}

void KVPopListBox::checkmousePressed(gcn::MouseEvent &e)
{
    if (!player_list || player_list->getSelected() < 0 || !container)
        return;
    const float M = (float)menuHeight();
    const int cx = container->getX();

    int px;
    float rx;
    // The largest x, relative to the container, at which the whole menu still fits. With box_x 0
    // and box_width 600 it is 450: for a container at 20, a press at 500 gives px 450 and rx 470,
    // while one at 300 gives 280 and 300.
    const float limit = (float)box_x + box_width - MENU_WIDTH;
    if ((float)(e.getX() - cx) <= limit) {
        px = e.getX() - cx;
        rx = (float)e.getX();
    } else {
        px = (int)limit;
        rx = (float)(cx + px);
    }
    int py;
    float ry;
    // The menu is added 10 pixels above the pointer, and ry is always py + 10. If bottom is 350, a
    // press at 380 gives py 350 and ry 360. checkmouseReleased takes the 10 off again when it
    // reopens the menu.
    const float bottom = scale * (float)box_y + scale * (float)box_height - M;
    if ((float)(e.getY() - 10) <= bottom) {
        py = e.getY() - 10;
        ry = (float)e.getY();
    } else {
        py = (int)bottom;
        ry = (float)(py + 10);
    }

    if (e.getSource() == player_list) {
        if (!open) {
            // Must come before addArea, as it rebuilds the rows and sets the height of the area
            // about to be shown.
            CheckOp();
            addArea(px, py);
            popup_release_grab();
            mod_state = 0;
            open = true;
        } else {
            removeArea();
            popup_release_grab();
            mod_state = 0;
            CheckOp();
            addArea(px, py);
        }
        menu_x = rx;
        menu_y = ry;
    }

    // Remembers the press, pulled back so that a menu starting there would fit. checkmouseReleased
    // leaves the menu open for a release within that rectangle.
    if ((float)e.getX() < box_width) {
        press_x = (float)e.getX();
        press_y = (float)e.getY();
        if (press_x > box_width - MENU_WIDTH)
            press_x = box_width - MENU_WIDTH;
        if (press_y > (float)box_height * scale - M)
            press_y = (float)box_height * scale - M;
    }
    // A new press clears the mark of a menu that was just closed, so the release that follows may
    // open one again.
    just_closed = false;
}

void KVPopListBox::checkmouseMoved(gcn::MouseEvent &e)
{
    if (!open)
        return;
    if (e.getSource() == this)
        selectAt(e.getY());
    else if (!insideMenu(e.getX(), e.getY(), true))
        setSelected(-1);
}

void KVPopListBox::checkmouseDragged(gcn::MouseEvent &e)
{
    if (insideMenu(e.getX(), e.getY(), true)) {
        if (!open)
            return;
        // Guichan keeps sending drag events to the widget where the press began, so a drag started
        // on the player list has to choose menu rows as well.
        if (e.getSource() != this && e.getSource() != player_list)
            return;
        selectAt(e.getY());
    } else if (open) {
        setSelected(-1);
    }
}

void KVPopListBox::checkmouseReleased(gcn::MouseEvent &e, bool controlHeld, bool dragged)
{
    const int M = menuHeight();
    if (open) {
        if (e.getSource() == this && e.getX() > 0 && e.getX() <= MENU_WIDTH && e.getY() > 0 &&
            e.getY() < M) {
            // run reads the selected row and the chosen player, so it comes before the menu is
            // removed and the focus moves.
            run();
            removeArea();
            // Guichan throws if a widget outside the GUI requests focus, hence the parent check.
            if (player_list && player_list->getParent())
                player_list->requestFocus();
        } else {
            removeArea();
        }
        open = false;
        popup_release_grab();
    }

    // From here on only a right click, or a click with control held, matters; other releases have
    // done their work above.
    if (!player_list || player_list->getSelected() < 0 ||
        !(e.getButton() == gcn::MouseEvent::RIGHT || controlHeld))
        return;

    // A right press on the list has already opened the menu, and its release closed it just above.
    // This reopens it at the same place with fresh rows, so it stays up after the button is let
    // go.
    if (!open && e.getSource() == player_list) {
        if (just_closed) {
            just_closed = false;
        } else {
            CheckOp();
            addArea((int)(menu_x - (float)(container ? container->getX() : 0)), (int)(menu_y - 10));
            open = true;
        }
    }

    if (insideMenu(e.getX(), e.getY(), false)) {
        // Only a drag that ends inside chooses a row at once; without a drag the menu stays open
        // for a later click.
        if (!open || !dragged)
            return;
        run();
        removeArea();
        popup_release_grab();
        open = false;
        return;
    }

    if (e.getX() < 200 && open) {
        if (press_x <= e.getX() && e.getX() <= press_x + MENU_WIDTH && press_y <= e.getY() &&
            e.getY() <= press_y + M)
            return;
        removeArea();
        popup_release_grab();
        open = false;
        just_closed = true;
    }
}

// The list text of the chosen player, at most 255 bytes.
static void chosen_text(gcn::ListBox *list, char *out, int size)
{
    // The result is a valid empty string when nothing is chosen, which popup_target_ok then
    // rejects.
    out[0] = '\0';
    if (!list || !list->getListModel() || list->getSelected() < 0)
        return;
    n_strncpyz(out, list->getListModel()->getElementAt(list->getSelected()).c_str(), size);
}

static int authority_of(int flags)
{
    // The higher right wins: flags of 0x30 hold both op and halfop and give 4.
    if (flags & (AUTH_ADMIN | AUTH_OP))
        return 4;
    if (flags & AUTH_HALFOP)
        return 3;
    return 0;
}

void KVPopListBox::CheckOp()
{
    char text[256], clan[256], name[256];
    chosen_text(player_list, text, sizeof text);
    split_nick_lower(text, 256, clan, name);

    // The user's own row among the room's bouts gives the authority, else
    // the user's entry among the spectators.
    const char *me = get_master_nick_clean();
    const gamestate_t *gs = get_gamestate();
    // -1 stands for "not found", since 0 is a valid set of flags for a user without rights. Both
    // loops stop once it is replaced.
    int flags = -1;
    for (int i = 0; i < gs->num_bouts && flags < 0; i++) {
        const bout_t *b = get_bout(i);
        if (!b)
            break;
        char bclan[256], bname[256];
        split_nick_lower(b->name, 256, bclan, bname);
        if (strcmp(bname, me) == 0)
            flags = b->rank.achievements;
    }
    const Spectator *specs = get_spectator();
    for (int i = 0; specs && flags < 0 && i < gs->num_specs && i < NUM_SPECTATORS; i++) {
        char sclan[256], sname[256];
        split_nick_lower(specs->names[i], 256, sclan, sname);
        if (strcmp(sname, me) == 0)
            flags = specs->ranks[i].achievements;
    }
    // A user found in neither list leaves the menu as it was last built.
    if (flags < 0)
        return;
    if (PopUpMenuModel *m = dynamic_cast<PopUpMenuModel *>(mListModel)) {
        // The model gets the user's authority first; RebuildHeight then adapts the rows to the
        // chosen player.
        m->SetAuthRebuild(authority_of(flags));
        RebuildHeight(name, clan, text);
    }
}

// Takes the split name and clan as well as the full list text. The user's own row gets the self
// variant of the menu, and any other row depends on whether the player has a clan and is ignored.
// The ignore list is asked for both spellings, as an entry may be stored with or without the clan.
void KVPopListBox::RebuildHeight(const char *name, const char *clan, const char *text)
{
    PopUpMenuModel *m = dynamic_cast<PopUpMenuModel *>(mListModel);
    if (!m)
        return;
    if (strcmp(name, get_master_nick_clean()) != 0) {
        const bool ignored = ignore_ismember(text) || ignore_ismember(name);
        m->RebuildByStatus(clan[0] == '\0', ignored);
    } else {
        m->RebuildHideSelf(clan[0] == '\0');
    }
    // The row count may have changed, so the list is resized first and the scroll area then takes
    // its height.
    adjustSize();
    if (scroll_area)
        scroll_area->setHeight(getHeight());
}

// Accepts 1 to 31 bytes with no blank, control character or DEL. The unsigned comparison lets
// bytes from 0x80 up pass, so names with accented or other non-ASCII letters remain usable, while
// "a b" is refused.
bool popup_target_ok(const char *text)
{
    const size_t n = strlen(text);
    if (n == 0 || n > 31)
        return false;
    for (size_t i = 0; i < n; i++) {
        const unsigned char c = (unsigned char)text[i];
        if (c <= ' ' || c == 0x7f)
            return false;
    }
    return true;
}

// Rows whose action puts the target into a line for the server or into a
// script argument.
static bool row_sends_target(int r)
{
    switch (r) {
    case POPUP_IGNORE:
    case POPUP_UNIGNORE:
    case POPUP_ADD_BUDDY:
    case POPUP_FORCE_SPEC_ALL:
    case POPUP_SCRAMBLE:
        return false;
    // A newly added action has its target checked unless it is listed above.
    default:
        return true;
    }
}

// format is used as a printf format, so it must be a fixed text with a single %s and never a
// player's name.
static void echo(const char *format, const char *t)
{
    char line[300];
    snprintf(line, sizeof line, format, t);
    push_chat_message(line, 8);
}

void KVPopListBox::run()
{
    PopUpMenuModel *m = dynamic_cast<PopUpMenuModel *>(mListModel);
    if (!m)
        return;
    // The rows shown vary with authority and player, so the row number has to be translated into
    // an action by the model.
    const int r = m->getSelectedElementAt(getSelected());
    if (r < 0 || r >= POPUP_ACTIONS)
        return;
    char t[256];
    chosen_text(player_list, t, sizeof t);
    // The list text comes from the server: a blank, a line break or another
    // control character would change the line sent or add script arguments.
    if (row_sends_target(r) && !popup_target_ok(t)) {
        push_chat_message("That player name cannot be used in a command", 4);
        return;
    }

    // Holds the longest prefix, "system/clans.lua " with 17 characters, plus the 255 bytes that
    // chosen_text can return and the terminator.
    char buf[300];
    switch (r) {
    case POPUP_INFORMATION:
        api_stats(t);
        break;
    case POPUP_CLAN_INFO:
        if (options[OPT_NEWMENU].value) {
            snprintf(buf, sizeof buf, "clans %s", t);
            open_menu_arg(buf);
        } else {
            snprintf(buf, sizeof buf, "system/clans.lua %s", t);
            api_load_script2(buf);
        }
        break;
    case POPUP_WHISPER:
        echo("whisper %s hi", t);
        snprintf(buf, sizeof buf, "%s hi", t);
        api_whisper(buf);
        break;
    case POPUP_MUTE:
        echo("mute %s", t);
        api_mute(t);
        break;
    case POPUP_UNMUTE:
        echo("unmute %s", t);
        api_unmute(t);
        break;
    case POPUP_IGNORE:
        echo("ignore %s", t);
        ignore_add(t);
        break;
    case POPUP_UNIGNORE:
        echo("unignore %s", t);
        ignore_remove(t);
        break;
    case POPUP_ADD_BUDDY:
        // Any nonzero result is reported as an existing buddy.
        if (buddy_add(t, -1, -1, 0, 0) != 0)
            push_chat_message("Buddy already exist", 8);
        else
            echo("Added buddy %s", t);
        break;
    case POPUP_KICK:
        echo("kick %s", t);
        api_kick(t);
        break;
    case POPUP_FORCE_SPEC:
        echo("fspec %s", t);
        api_fspec(t);
        break;
    case POPUP_FORCE_ENTER:
        echo("fenter %s", t);
        api_fenter(t);
        break;
    case POPUP_FORCE_SPEC_ALL:
        echo("spec all %s", t);
        api_spec_all(t);
        break;
    case POPUP_NUDGE_UP:
        echo("nudge up %s", t);
        api_nudge_up(t);
        break;
    case POPUP_NUDGE_DOWN:
        echo("nudge down %s", t);
        api_nudge_down(t);
        break;
    case POPUP_SCRAMBLE:
        push_chat_message("scramble", 8);
        // Acts on the room rather than on a player, so the chosen name is not passed.
        api_scramble("");
        break;
    case POPUP_OPERATOR:
        echo("op %s", t);
        api_op(t);
        break;
    case POPUP_DE_OPERATOR:
        echo("de op %s", t);
        api_deop(t);
        break;
    case POPUP_FKNOCK:
        echo("fknock %s", t);
        api_fknock(t);
        break;
    default:
        break;
    }
}
