/*
 * Shows the stored buddies as a four-column table in a window that can add, remove and join them.
 * The buddy records are shared state that two routines update: refresh, run from draw, takes rooms
 * from the server browser, and refreshPlayer, run on opening and after Add or Remove, stamps the
 * people in the current room as seen now. Both match people by cleaned name, and draw prints what
 * the records then hold. Buttons and list clicks all arrive in action, told apart by their id
 * strings.
 */
#include "gui/buddylist.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include <guichan/graphics.hpp>

#include "font.h"
#include "gui/gcnx/textfield.hpp"
#include "gui/kvscrollarea.h"
#include "gui/truetypefont.h"
#include "kv_bout.h"
#include "kv_browser.h"
#include "kv_buddy.h"
#include "kv_chat.h"
#include "kv_console.h"
#include "kv_displays_gui.h"
#include "kv_draw.h"
#include "kv_spectator.h"
#include "sdl.h"
#include "string_util.h"
#include "struct.h"

// Whole units are cut, not rounded: 150 seconds give "2 minutes ago" and 7200 give "2 hours ago".
// A negative seen, or one later than now, counts as never seen.
std::string buddy_last_seen_text(int64_t seen, int64_t now)
{
    const int64_t d = now - seen;
    char buf[64];
    if (seen < 0 || d < 0)
        return "never seen";
    if (d < 60)
        return "seconds ago";
    if (d < 3600)
        snprintf(buf, sizeof buf, "%i minutes ago", (int)(d / 60));
    else if (d < 88640)
        snprintf(buf, sizeof buf, "%i hours ago", (int)(d / 3600));
    else
        snprintf(buf, sizeof buf, "%i days ago", (int)(d / 86400));
    return std::string(buf).substr(0, 31);
}

int BuddyListModel::getNumberOfElements()
{
    return buddy_list_get_size();
}

std::string BuddyListModel::getElementAt(int i)
{
    return buddy_list_get_at(i);
}

BuddyClickListBox::BuddyClickListBox() : rooms_seen(0) {}

BuddyClickListBox::~BuddyClickListBox() {}

static void set_belt(buddy_t *b, int qi)
{
    n_strncpyz(b->belt, get_rank_name(qi), sizeof b->belt);
}

// Every buddy whose cleaned name is name.
template <typename F> static void each_buddy_named(const char *name, F f)
{
    // The one size passed covers both buffers, so clan and clean must stay equally long. The
    // strcmp below is exact, so it finds buddies whose stored name is already in the cleaned,
    // lower-case form.
    char clan[64], clean[64];
    split_nick_lower(name, sizeof clean, clan, clean);
    for (int i = 0; i < buddy_list_get_size(); i++)
        if (buddy_t *b = buddy_get(i))
            if (!strcmp(b->name, clean))
                f(b);
}

void BuddyClickListBox::updateTime(int i, int64_t now)
{
    if (buddy_t *b = buddy_get(i))
        n_strncpyz(b->last_seen, buddy_last_seen_text(b->last_seen_time, now).c_str(),
                   sizeof b->last_seen);
}

void BuddyClickListBox::refresh()
{
    const Browser *br = get_browser();
    // draw calls this for each frame, so the scan of all rooms is held back until the number of
    // rooms differs from the last scan. rooms_seen starts at 0 and an empty browser returns early,
    // so the first rooms to arrive trigger a scan.
    if (buddy_list_get_size() == 0 || !br || br->get_num_servers() < 1 ||
        br->get_num_servers() == rooms_seen)
        return;
    rooms_seen = br->get_num_servers();
    const int64_t now = (int64_t)time(nullptr);
    for (int i = 0; i < buddy_list_get_size(); i++) {
        updateTime(i, now);
        buddy_t *b = buddy_get(i);
        // A negative qi has no rank to look up, so the belt text is left alone.
        if (b && b->qi >= 0)
            set_belt(b, b->qi);
    }
    server_data_t room;
    for (int r = 0; r < rooms_seen; r++) {
        if (!br->get_server(r, &room))
            continue;
        // The first empty name ends a room's list. Rooms are walked in order, so a buddy found in
        // two of them ends up with the later one.
        for (int p = 0; p < 32 && room.clients[p][0]; p++)
            each_buddy_named(room.clients[p],
                             [&](buddy_t *b) { n_strncpyz(b->server, room.room, sizeof b->server); });
    }
}

void BuddyClickListBox::refreshPlayer()
{
    const gamestate_t *gs = get_gamestate();
    if (gs->num_bouts + gs->num_specs == 0 || buddy_list_get_size() == 0)
        return;
    const int64_t now = (int64_t)time(nullptr);
    // Stamps the buddy with the current time, so the text made from now and now is "seconds ago".
    // The server column is not touched here.
    auto seen = [&](const char *name, int qi) {
        each_buddy_named(name, [&](buddy_t *b) {
            b->last_seen_time = now;
            n_strncpyz(b->last_seen, buddy_last_seen_text(now, now).c_str(), sizeof b->last_seen);
            b->qi = qi;
            set_belt(b, qi);
        });
    };
    for (int i = 0; i < gs->num_bouts; i++)
        if (const bout_t *bt = get_bout(i))
            seen(bt->name, bt->rank.qi);
    const Spectator *sp = get_spectator();
    // Without spectator data the loop does not start; NUM_SPECTATORS bounds the arrays even if
    // num_specs is larger.
    for (int s = 0; sp && s < gs->num_specs && s < NUM_SPECTATORS; s++)
        seen(sp->names[s], sp->ranks[s].qi);
}

void BuddyClickListBox::draw(gcn::Graphics *graphics)
{
    if (!mListModel)
        return;
    refresh();
    int first, end;
    if (!beginRows(graphics, first, end))
        return;
    const int rh = (int)getRowHeight();
    for (int i = first; i < end; i++) {
        // The name comes from the model and the other columns from the record, so both must go by
        // the same index.
        const buddy_t *b = buddy_get(i);
        if (!b)
            continue;
        font->setColorgi(cur_color_text, i == mSelected ? 1.0f : 0.7f);
        const int y = i * rh;
        font->drawString(graphics, mListModel->getElementAt(i), 0, y);
        font->drawString(graphics, b->belt, 120, y);
        font->drawString(graphics, b->last_seen, 260, y);
        font->drawString(graphics, b->server, 380, y);
    }
}

BuddyList::BuddyList(gcn::Container *top) : KVWindow(top)
{
    const gcn::Color light(255, 255, 255, 160);
    font = new TrueTypeFont(KV_FONTS ? KV_FONTS->slot[SMALL] : SMALL);
    panel = new gcn::Window("Buddy List (Ctrl+B)");
    panel->setBaseColor(light);

    model = new BuddyListModel();
    list = new BuddyClickListBox();
    list->setListModel(model);
    list->setFont(font);
    list->setActionEventId("buddyList");
    list->addActionListener(this);
    list->addKeyListener(this);
    list->addMouseListener(this);
    list->setFocusable(true);
    list->setSize(500, 600);
    list->setBackgroundColor(gcn::Color(255, 255, 255, 0));
    list->setForegroundColor(gcn::Color(0, 0, 0, 255));
    list->setBaseColor(gcn::Color(0, 0, 100, 191));

    area = new KVScrollArea(list);
    area->setSize(500, 400);
    area->setVerticalScrollPolicy(gcn::ScrollArea::SHOW_NEVER);
    area->setHorizontalScrollPolicy(gcn::ScrollArea::SHOW_NEVER);
    area->setFrameSize(0);
    area->setBackgroundColor(gcn::Color(255, 255, 255, 0));
    area->setOpaque(true);

    // The captions are also the action ids that action compares, so changing a word here means
    // changing it there.
    const char *captions[4] = {"Add", "Remove", "Join", "Close"};
    for (int i = 0; i < 4; i++) {
        buttons[i] = new gcn::Button(captions[i]);
        buttons[i]->setActionEventId(captions[i]);
        buttons[i]->setBaseColor(light);
        buttons[i]->adjustSize();
        buttons[i]->addActionListener(this);
    }
    // All four take the width of "Remove", so they look alike.
    for (gcn::Button *b : buttons)
        b->setWidth(buttons[1]->getWidth());
    field = new gcn::TypedTextField("");
    field->setWidth(500);
    field->setBaseColor(light);

    const int bh = buttons[0]->getHeight();
    // The buttons start one button height below the area, and the field ends where they begin.
    // With buttons 20 high and a field 18 high, the buttons sit at 420 and the field at 402, clear
    // of the list's 400.
    const int row_y = area->getHeight() + bh;
    panel->add(area, 0, 0);
    panel->add(field, 0, row_y - field->getHeight());
    panel->add(buttons[0], 0, row_y);
    panel->add(buttons[1], 150, row_y);
    panel->add(buttons[2], 300, row_y);
    panel->add(buttons[3], 500 - buttons[3]->getWidth(), row_y);
    panel->resizeToContent();
}

BuddyList::~BuddyList()
{
    // The panel has to leave its parent while it still exists. The model and the font go after the
    // list that uses them.
    if (visible)
        detach(panel);
    for (gcn::Button *b : buttons)
        delete b;
    delete field;
    delete area;
    delete list;
    delete model;
    delete font;
    delete panel;
}

void BuddyList::open()
{
    if (visible)
        return;
    list->setSelected(0);
    list->setListModel(model);
    // Run before the panel is attached, so the first frame already shows who is in the room.
    list->refreshPlayer();
    attach(panel, 100, 50);
}

void BuddyList::close()
{
    if (!visible)
        return;
    // Tied to the visible check above, so closing twice saves once.
    buddy_save();
    detach(panel);
}

// Names under three bytes are ignored and stay in the field. Otherwise the field is emptied
// whether or not the buddy was new, and refreshPlayer fills in a new buddy who is in the room
// right now.
void BuddyList::addBuddy()
{
    const std::string name = field->getText();
    if (name.size() < 3)
        return;
    if (buddy_add(name.c_str(), -1, -1, 0, 0) != 0)
        push_chat_message("Buddy already exist", 4);
    field->setText("");
    list->refreshPlayer();
}

void BuddyList::removeBuddy()
{
    const std::string name = field->getText();
    if (name.size() < 3)
        return;
    if (buddy_remove(name.c_str(), 0) != 0)
        push_chat_message("Buddy does not exist", 4);
    field->setText("");
    list->refreshPlayer();
}

// A buddy seen nowhere ("offline") has no room to join.
void BuddyList::join()
{
    const int s = list->getSelected();
    if (!visible || s < 0 || s >= buddy_list_get_size())
        return;
    const buddy_t *b = buddy_get(s);
    if (!b || !b->server[0] || !strcmp(b->server, "offline"))
        return;
    char room[256];
    // A copy, because b->server belongs to the shared record, which refresh can rewrite.
    n_strncpyz(room, b->server, sizeof room);
    api_join(room);
    close_menu_and_play(36);
}

// Remove works on the field's text while Join works on the selection; copying the selected name
// into the field keeps the two on the same buddy.
void BuddyList::name_from_selection()
{
    const int s = list->getSelected();
    if (s >= 0 && s < buddy_list_get_size())
        field->setText(model->getElementAt(s));
}

void BuddyList::action(const gcn::ActionEvent &event)
{
    const std::string &id = event.getId();
    if (id == "Add")
        addBuddy();
    else if (id == "Remove")
        removeBuddy();
    else if (id == "Join")
        join();
    else if (id == "Close")
        close_menu_and_play(36);
    else if (id == "buddyList")
        name_from_selection();
}

// Wheel turns over the list update the field too, so it does not keep the name of a row chosen
// earlier.
void BuddyList::mouseWheelMovedUp(gcn::MouseEvent &event)
{
    (void)event;
    name_from_selection();
}

void BuddyList::mouseWheelMovedDown(gcn::MouseEvent &event)
{
    (void)event;
    name_from_selection();
}
