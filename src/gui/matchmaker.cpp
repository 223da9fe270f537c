/*
 * Shows and edits the local search record returned by get_matchmake(). That record, not the
 * widgets, holds the state: action() writes a click into it, sends it when connected, and
 * refresh() then copies record and lobby counts back into boxes, captions and button states.
 * logic() runs the same refresh, so changes from the network appear without an event. A refresh
 * ends in placeWidgets(), since new captions change the widget sizes the layout is built from.
 */
#include "gui/matchmaker.h"

#include <cstdio>

#include "font.h"
#include "gui/kvbutton.h"
#include "gui/kvcheckbox.h"
#include "gui/kvlabel.h"
#include "gui/kvuiimage.h"
#include "gui/truetypefont.h"
#include "kv_localize.h"
#include "kv_matchmake.h"
#include "kv_network.h"
#include "matchmake_client.h"
#include "sdl.h"

// One bit per box, in the order used by group_name(), group_count() and groups[]: the first and
// third box ticked give 1 + 4 = 5 in mod_type. Changing the order in one place needs the same
// change in the others.
const int matchmaker_group_bit[MATCHMAKER_GROUPS] = {1, 2, 4, 8};

namespace
{

// The group names; "Fun" has no entry in the text tables.
const char *group_name(int i)
{
    static const int text_id[3] = {192, 193, 194};
    return i < 3 ? getText(text_id[i]) : "Fun";
}

// The lobby's searchers per group, in box order.
int group_count(int i)
{
    switch (i) {
    case 0:
        return matchmake_client_get_matching_grappling();
    case 1:
        return matchmake_client_get_matching_kicking();
    case 2:
        return matchmake_client_get_matching_striking();
    default:
        return matchmake_client_get_matching_fun();
    }
}

const int WIDTH = 300;
const int HEIGHT = 290;

} // namespace

Matchmaker::Matchmaker(gcn::Container *top_) : KVWindow(top_, "")
{
    font = new TrueTypeFont(gui_font_id(MEDIUM));
    font->setColor(gcn::Color(255, 255, 255, 255));
    font->SetFontChange(true);

    setTitleBarHeight(0);
    setMovable(true);
    setOpaque(false);
    setFrameSize(0);
    setSize(WIDTH, HEIGHT);

    background = new KVUiImage("data/textures/matchmake-bg.tga");
    background->setSize(WIDTH, HEIGHT);
    add(background, 0, 0);

    title = new KVLabel();
    groups_label = new KVLabel();
    counts = new KVLabel();
    for (KVLabel *l : {title, groups_label, counts}) {
        l->setFont(font);
        add(l);
    }
    for (int i = 0; i < MATCHMAKER_GROUPS; i++) {
        groups[i] = new KVCheckBox();
        groups[i]->setActionEventId("group");
        groups[i]->addActionListener(this);
        add(groups[i]);
    }
    ranked_box = new KVCheckBox();
    ranked_box->setActionEventId("ranked");
    ranked_box->addActionListener(this);
    add(ranked_box);

    search_button = new KVButton();
    search_button->setActionEventId("search");
    pause_button = new KVButton();
    pause_button->setActionEventId("pause");
    close_button = new KVButton();
    close_button->setActionEventId("close");
    for (KVButton *b : {search_button, pause_button, close_button}) {
        b->addActionListener(this);
        add(b);
    }
    // Last, since it uses the labels, boxes and buttons made above; it also gives them their texts
    // and positions, which is why they were added without any.
    localizeText();
}

// Dying widgets leave their containers by themselves, so the top container
// may already be gone.
Matchmaker::~Matchmaker()
{
    for (KVCheckBox *b : groups)
        delete b;
    delete ranked_box;
    delete title;
    delete groups_label;
    delete counts;
    delete search_button;
    delete pause_button;
    delete close_button;
    delete background;
    delete font;
}

// Both looks of the button get the font and the text in their own colour; adjustSize() comes last
// because placeWidgets() reads the width.
void Matchmaker::setCaption(KVButton *b, const char *text)
{
    b->setFont(font);
    b->setHighlightFont(font);
    b->setCaption(colour_coded(7, text));
    b->setHighLightCaption(colour_coded(67, text));
    b->adjustSize();
}

void Matchmaker::localizeText()
{
    // A null result keeps the current font. Otherwise the labels and boxes are moved to the new
    // font before the old one is deleted, and the buttons follow in setCaption() below, before
    // anything is drawn.
    if (TrueTypeFont *f = font_change_to(font, gui_font_id(locale_font_slot(2)))) {
        for (KVLabel *l : {title, groups_label, counts})
            l->setFont(f);
        for (KVCheckBox *b : groups)
            b->setFont(f);
        ranked_box->setFont(f);
        delete font;
        font = f;
    }
    groups_label->setCaption(getText(198));
    groups_label->adjustSize();
    ranked_box->setFont(font);
    ranked_box->setCaption(getText(202));
    ranked_box->adjustSize();
    setCaption(search_button, getText(199));
    setCaption(pause_button, getText(205));
    setCaption(close_button, getText(74));
    refresh();
}

void Matchmaker::placeWidgets()
{
    // Rows flow down from the top by font height, buttons are measured from the lower edge. A font
    // 14 high gives line = 20: title at 12, group heading at 38, boxes at 58, 78, 98 and 118,
    // ranked at 144, counts at 170.
    const int line = font->getHeight() + 6;
    int y = 12;
    title->setPosition(14, y);
    y += line + 6;
    groups_label->setPosition(14, y);
    y += line;
    for (KVCheckBox *b : groups) {
        b->setPosition(28, y);
        y += line;
    }
    y += 6;
    ranked_box->setPosition(14, y);
    y += line + 6;
    counts->setPosition(14, y);
    const int bottom = HEIGHT - search_button->getHeight() - 12;
    search_button->setPosition(14, bottom);
    pause_button->setPosition(search_button->getX() + search_button->getWidth() + 16, bottom);
    close_button->setPosition(WIDTH - close_button->getWidth() - 14, bottom);
}

void Matchmaker::refresh()
{
    const matchmake_t *m = get_matchmake();
    const bool active = matchmake_client_is_active();
    const bool connected = matchmake_client_is_connected();
    // Search is enabled when this is false and Pause when it is true, so one of the two can be
    // pressed at a time.
    const bool searching = active && !m->paused;

    std::string t = getText(195);
    if (active)
        t += std::string(" ") + getText(m->paused ? 196 : 197);
    title->setCaption(t);
    title->adjustSize();

    for (int i = 0; i < MATCHMAKER_GROUPS; i++) {
        // The tick is taken from the record on each refresh: a click that action() did not write
        // there would vanish at the next logic pass.
        groups[i]->setSelected((m->mod_type & matchmaker_group_bit[i]) != 0);
        char caption[300];
        if (connected)
            snprintf(caption, sizeof caption, "%s (%i)", group_name(i), group_count(i));
        else
            snprintf(caption, sizeof caption, "%s", group_name(i));
        groups[i]->setFont(font);
        groups[i]->setCaption(caption);
        groups[i]->adjustSize();
    }
    // Values the lobby sends besides 0 and 2 show unticked and go back as
    // they came until the box is used.
    ranked_box->setSelected(m->ranked == 2);

    char text[128] = "";
    if (connected)
        snprintf(text, sizeof text, "%i searching, %i online", matchmake_client_get_matchmake_count(),
                 matchmake_client_get_matchmake_connections());
    counts->setCaption(text);
    counts->adjustSize();

    search_button->setEnabled(!searching);
    pause_button->setEnabled(searching);
    placeWidgets();
}

void Matchmaker::open()
{
    if (visible)
        return;
    visible = true;
    refresh();
    // The position is the window's own, so it opens again where it was dragged to.
    if (top)
        top->add(this, getX(), getY());
}

void Matchmaker::close()
{
    if (visible)
        detach(this);
}

void Matchmaker::logic()
{
    refresh();
    gcn::Window::logic();
}

void Matchmaker::sendSearch()
{
    if (matchmake_client_is_connected())
        matchmake_client_send_matchmake();
}

void Matchmaker::action(const gcn::ActionEvent &event)
{
    matchmake_t *m = get_matchmake();
    const std::string &id = event.getId();
    if (id == "group") {
        // The four boxes share one action id, so the event's source tells which was used. Its bit
        // alone changes: unticking the third box turns mod_type 5 into 1.
        for (int i = 0; i < MATCHMAKER_GROUPS; i++) {
            if (event.getSource() != groups[i])
                continue;
            if (groups[i]->isSelected())
                m->mod_type |= matchmaker_group_bit[i];
            else
                m->mod_type &= ~matchmaker_group_bit[i];
            sendSearch();
        }
    } else if (id == "ranked") {
        m->ranked = ranked_box->isSelected() ? 2 : 0;
        sendSearch();
    } else if (id == "search") {
        // Cleared before the update call, which would otherwise still find the record paused.
        m->paused = 0;
        net_matchmake_update(); // connects first when needed
    } else if (id == "pause") {
        matchmake_client_pause();
    } else if (id == "close") {
        close();
        return;
    }
    refresh();
}
