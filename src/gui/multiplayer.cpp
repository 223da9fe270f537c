/*
 * Shows the list of network rooms with sorting, filters and a text search, and beside it the
 * selected room's details and players. The constructor builds the widgets once; open() asks the
 * directory for the list, lays the widgets out for the current screen size and adds them to the
 * parent container, and close() takes them out again. While the window is visible, update() passes
 * the search text to the list model and fills the details from the selected row. Clicks arrive in
 * action(), which joins a room by name or changes the browser's sorting and filters and then has
 * the model read the data again.
 */
#include "gui/multiplayer.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <guichan/key.hpp>

#include "font.h"
#include "gui/coregui.h"
#include "gui/gcnx/textlisteners.hpp"
#include "gui/kvbutton.h"
#include "gui/kvbuttonimage.h"
#include "gui/kvbuttonimagetoggle.h"
#include "gui/kvmultilistbox.h"
#include "gui/kvscrollareaimage.h"
#include "gui/kvtextboximage.h"
#include "gui/kvtextfieldimage.h"
#include "gui/kvuiimage.h"
#include "gui/multiplayerlistmodel.h"
#include "gui/truetypefont.h"
#include "kv_console.h"
#include "kv_displays_gui.h"
#include "kv_localize.h"
#include "options.h"
#include "sdl.h"
#include "side_hosts.h"
#include "string_util.h"
#include "world_shader.h"

namespace
{

// Positions and widths are in units of a 1280 wide layout and become pixels through S(). A text_id
// of -1 means that the caption has no translation.
struct SortButton {
    const char *caption;
    int x, y, width, text_id;
};

// The first seven rows are the list's columns, in the same order as header_sort, and row 7 is the
// Connect button. The captions double as action event ids, so changing one here also changes what
// action() has to match.
const SortButton sort_buttons[11] = {
    {"#", 25, 90, 50, -1},          {"Room", 79, 90, 194, 95},
    {"Desc", 269, 90, 284, 94},     {"Mod", 549, 90, 214, 96},
    {"Min Belt", 757, 90, 96, 97},  {"Max Belt", 850, 90, 96, 98},
    {"Players", 946, 90, 90, 99},   {"Connect", 1049, 340, 218, 100},
    {"Close", 1055, 620, 0, 14},    {"Create", 1055, 590, 0, 115},
    {"Refresh", 1055, 650, 0, 187},
};

const char *const MP = "data/textures/multiplayer/";

// Returns a temporary, so calling c_str() on it is good only within the same expression. Pass it
// straight to a constructor or loader and don't keep the pointer.
std::string tex(const char *name)
{
    return std::string(MP) + name;
}

// Before the font table exists the slot number itself serves as the font id.
int slot_font(int slot)
{
    return KV_FONTS ? KV_FONTS->slot[slot] : slot;
}

float scale()
{
    return dpiScale > 0 ? dpiScale : 1.0f;
}

// Layout units to pixels, cut off and not rounded: at scale 1.5, S(27) is 40. A sum of S() values
// can therefore be a pixel short of S() of the sum, which is why layout() mostly places widgets by
// their neighbours' real edges.
int S(float v)
{
    return (int)(v * scale());
}

// "#" row 0 .. "Max Belt" row 6 to the browser's sort columns.
const server_sort_type header_sort[7] = {SORT_NUM,     SORT_ROOM,    SORT_DESC,   SORT_MOD,
                                         SORT_MINBELT, SORT_MAXBELT, SORT_PLAYERS};

} // namespace

// Fits the seven columns into W, which is in layout units and not in pixels. As W falls below
// 1280, Room and Desc shrink first; below 1046 Desc goes, below 832 Mod goes too, and below 638
// Room as well. A size of 0 marks a hidden column. The "#" column and the last three keep their
// widths throughout.
MultiplayerColumns multiplayer_columns(int W)
{
    MultiplayerColumns c;
    for (int k = 0; k < 7; k++) {
        c.size[k] = sort_buttons[k].width;
        c.pos[k] = sort_buttons[k].x;
    }
    // The units missing from the full 1280. The caller also gets them as shift and moves what
    // stands right of the list to the left by that much.
    const int d = W >= 1280 ? 0 : 1280 - W;
    c.shift = d;
    if (W >= 1280) {
    } else if (W >= 1330 - 284) {
        // Room and Desc each give up half of what is missing. For W = 1180, d is 100: Room is 144
        // wide, Desc 234 wide at 219, and Mod keeps its 214 but moves to 449.
        c.size[1] = 194 - d / 2;
        c.size[2] = 284 - d / 2;
        c.pos[2] -= d / 2;
        c.pos[3] -= d;
    } else if (W >= 1330 - 284 - 214) {
        // Mod moves into Desc's place and gets both widths, 284 + 214 = 498, less what is missing.
        // For W = 1000, d is 280, so Mod is 218 wide at 265.
        c.size[2] = 0;
        c.size[3] = 498 - d;
        c.pos[3] -= 284;
    } else if (W >= 1330 - 284 - 214 - 194) {
        // Room now has the widths of all three text columns, 194 + 284 + 214 = 692, less what is
        // missing. For W = 800, d is 480 and Room is 212 wide.
        c.size[1] = 692 - d;
        c.size[2] = c.size[3] = 0;
    } else {
        c.size[1] = c.size[2] = c.size[3] = 0;
    }
    // The number columns never shrink, they only slide left: for W = 1000, Min Belt goes from 757
    // to 477.
    for (int k = 4; k < 7; k++)
        c.pos[k] -= d;
    return c;
}

// Builds the text of the details box, one item per line. The order matters to fitDetails(): the
// description must follow the name directly and the "Players:" row must be the last one, since it
// drops and keeps rows by those positions.
std::string multiplayer_details(const server_data_t *r, bool players)
{
    std::string out = getString(108) + " " + r->room + "\n";
    // The first character of desc only tells whether there is a description; the text shown starts
    // at the second. Setting desc[0] to 0 is thus enough to leave the description out, as update()
    // does to count its rows.
    if (r->desc[0]) {
        char wrapped[512];
        buf2linesformat(r->desc + 1, 24, wrapped, sizeof wrapped);
        out += wrapped;
        out += "\n";
    }
    if (r->rules.mod[0])
        out += getString(96) + ": " + r->rules.mod + "\n";
    if (r->ranked)
        out += getString(215) + "\n";
    char line[128];
    // One limit above zero is enough to print both, so a room with no minimum and a maximum of 5
    // shows "0 - 5".
    if (r->min_rank > 0 || r->max_rank > 0) {
        snprintf(line, sizeof line, "%s: %i - %i\n", getString(107).c_str(), r->min_rank,
                 r->max_rank);
        out += line;
    }
    if (r->min_elo > 0 || r->max_elo > 0) {
        snprintf(line, sizeof line, "%s: %i - %i\n", getString(106).c_str(), r->min_elo,
                 r->max_elo);
        out += line;
    }
    // Only the heading goes into the text. The names themselves stand in player_list, which
    // update() places right below it.
    if (players)
        out += getString(99) + ":\n";
    if (out.size() > 511)
        out.resize(511);
    return out;
}

// Builds the widgets without showing them: content, images[0] and title_label belong to no
// container until open() adds them to top. Sizes set here are partly provisional, as layout() sets
// many of them again for the current screen.
Multiplayer::Multiplayer(gcn::Container *top) : KVWindow(top), refresh_time(0), refresh_ok(false)
{
    setOpaque(false);
    setEnabled(false);
    setFocusable(false);
    setMovable(false);

    font = new TrueTypeFont(slot_font(MEDIUM));
    // Black: the browser stands on the built-in world's white background.
    font->setColori(7, 1.0f);
    font->SetFontChange(true);
    header_font = new TrueTypeFont(slot_font(SMALL));
    header_font->setColori(30, 1.0f);
    connect_font = new TrueTypeFont(slot_font(MEDIUM));
    connect_font->setColori(1, 1.0f);
    // White: the details stand in their own dark box.
    detail_font = new TrueTypeFont(slot_font(SMALL));
    detail_font->setColori(1, 1.0f);
    detail_font->SetFontChange(true);

    content = new gcn::Container();
    content->setOpaque(false);
    content->setActionEventId("window");
    content->setFont(font);

    images[0] = new KVUiImage(tex("splat.tga").c_str());
    images[0]->setSize(S(64), S(128));
    images[1] = new KVUiImage(tex("logo.tga").c_str());
    images[1]->setSize(S(150), S(170));
    content->add(images[1]);

    title_label = new gcn::Label("Multiplayer");
    title_label->setFont(font);
    title_label->adjustSize();

    // Each row holds the address of a member pointer, so that the loop can create the toggle and
    // store it in its member. The toggles start hidden; the gear button shows and hides them.
    struct {
        KVButtonImageToggle **t;
        const char *normal, *pressed, *id, *text;
        int w;
    } toggles[4] = {
        {&belt_toggle, "buttondleft.tga", "buttonleft.tga", "showAllBelt", "Belt Restriction", 160},
        {&rank_toggle, "buttondmid.tga", "buttonmid.tga", "showAllRank", "Rank Restriction", 160},
        {&duel_toggle, "buttondmid.tga", "buttonmid.tga", "showAllDuel", "Duel Servers", 160},
        {&tourney_toggle, "buttondright.tga", "buttonright.tga", "showAllTourney",
         "Auto Tournaments", 170},
    };
    for (auto &t : toggles) {
        *t.t = new KVButtonImageToggle(tex(t.normal).c_str(), tex(t.pressed).c_str());
        (*t.t)->setFont(header_font);
        (*t.t)->setSelectedTextColor(gcn::Color(255, 255, 255, 255));
        (*t.t)->setCaption(t.text);
        (*t.t)->setActionEventId(t.id);
        (*t.t)->setSize(S(t.w), S(30));
        (*t.t)->setVisible(false);
        (*t.t)->addActionListener(this);
        (*t.t)->addKeyListener(this);
        content->add(*t.t);
    }
    // The belt restriction is on from the start. A selected belt toggle means that not all belts
    // are shown, so action() passes its state on negated, unlike that of the other three.
    belt_toggle->setSelected(true);

    settings_button = new KVButtonImage(tex("gear.tga").c_str());
    settings_button->setSize(S(42), S(40));
    settings_button->setActionEventId("settings");
    settings_button->addActionListener(this);
    content->add(settings_button);

    search_field = new KVTextfieldImage(search_text, tex("search.tga").c_str());
    // textPressed() and keyPressed() tell the search field from the other widgets by this id.
    search_field->setId("search");
    search_field->setSize(S(192), S(27));
    search_field->setTextX((float)S(28));
    search_field->setBaseColor(gcn::Color(255, 255, 255, 160));
    search_field->setBackgroundColor(gcn::Color(255, 255, 255, 160));
    search_field->addKeyListener(this);
    gcn::addTextListener(search_field, this);
    content->add(search_field);

    // Seven column headers and, as number 7, the Connect button, which has its own pictures, font
    // and centred caption.
    for (int i = 0; i < 8; i++) {
        const SortButton &r = sort_buttons[i];
        const char *file = i == 0 ? "sortleft.tga" : i == 6 ? "sortright.tga" : i == 7 ? "enter.tga"
                                                                                   : "sortmid.tga";
        KVButtonImage *h = new KVButtonImage(tex(file).c_str());
        if (i >= 1 && i <= 5)
            h->loadBorderTexture(tex("sortborder.tga").c_str());
        if (i == 7)
            h->loadPressedTexture(tex("enterd.tga").c_str());
        h->setCaption(r.caption);
        // The id stays the table's English caption even after localizeText() has changed the
        // visible one, so action() works in any language.
        h->setActionEventId(r.caption);
        h->setFont(i == 7 ? connect_font : header_font);
        h->setAlignment(i == 7 ? gcn::Graphics::CENTER : gcn::Graphics::LEFT);
        h->setSpacing(10);
        h->setSelectionColor(gcn::Color(172, 0, 0, 255));
        h->addActionListener(this);
        headers[i] = h;
        content->add(h);
    }

    room_list = new KVMultiListBox();
    room_list->setActionEventId("multiplayer");
    room_list->addActionListener(this);
    room_list->addKeyListener(this);
    room_list->setBaseColor(gcn::Color(0, 0, 0, 191));
    room_list->setSelectionColor(gcn::Color(198, 221, 229));
    room_list->setTextShift(S(18));
    room_list->setRowHeight(S(40));
    room_list->setColumnScale(1.0f);
    list_model = new MultiplayerListModel();
    room_list->setModel(list_model);
    room_list->setListModel(list_model);
    room_list->setWidth(S(1270));

    for (auto &a : areas) {
        a = new KVScrollAreaImage();
        a->setOpaque(true);
        a->setScrollbarWidth(S(12));
        content->add(a);
    }
    areas[0]->setContent(room_list);
    areas[0]->setVerticalScrollPolicy(gcn::ScrollArea::SHOW_ALWAYS);
    areas[0]->setHorizontalScrollPolicy(gcn::ScrollArea::SHOW_NEVER);

    player_model = new ServerListModel(room_list, list_model);
    player_list = new gcn::ListBox(player_model);
    player_list->setActionEventId("playerlist");
    player_list->addActionListener(this);
    player_list->addKeyListener(this);
    player_list->setBackgroundColor(gcn::Color(243, 243, 243, 243));
    player_list->setWrappingEnabled(false);
    player_list->setSize(S(218), S(130));
    areas[1]->setContent(player_list);
    areas[1]->setImageVisible(false);
    // Names are shortened to the list's width: no bar along the bottom
    // takes a row's place.
    areas[1]->setHorizontalScrollPolicy(gcn::ScrollArea::SHOW_NEVER);
    areas[1]->setSize(S(210), S(130));

    details = new KVTextBoxImage("");
    details->setBaseColor(gcn::Color(0, 0, 0, 191));
    details->setEnabled(false);
    details->setEditable(false);
    details->setFont(detail_font);
    details->setSize(S(212), S(220));
    content->add(details);

    detail_header = new KVButtonImage(tex("detail.tga").c_str());
    detail_header->setCaption("ROOM DETAIL");
    detail_header->setFont(header_font);
    // A button used just for its picture and caption: disabled and without focus, it takes no
    // clicks or keys.
    detail_header->setEnabled(false);
    detail_header->setFocusable(false);
    detail_header->setSize(S(217), S(45));
    content->add(detail_header);

    const char *ids[3] = {"Close", "Create", "Refresh"};
    for (int i = 0; i < 3; i++) {
        buttons[i] = new KVButton();
        buttons[i]->setActionEventId(ids[i]);
        buttons[i]->setFont(font);
        buttons[i]->setBaseColor(gcn::Color(255, 255, 255, 100));
        buttons[i]->addActionListener(this);
        content->add(buttons[i]);
    }
    set_button_caption(buttons[0], "Back");
    set_button_caption(buttons[1], "New Room");
    set_button_caption(buttons[2], "Refresh");

    status_label = new gcn::Label("Loading server list");
    status_label->adjustSize();
    content->add(status_label);
}

Multiplayer::~Multiplayer()
{
    // A window torn down open still hands the world shader back.
    close();
    // The callback that refresh() installs holds a pointer to this window. Without clearing it, a
    // directory answer arriving later would run on a deleted object.
    if (Browser *b = get_browser())
        b->on_refreshed(nullptr);
    gcn::removeTextListener(search_field, this);
    delete status_label;
    for (KVButton *b : buttons)
        delete b;
    delete detail_header;
    delete details;
    // Users go before what they use: the list before its model, and player_model before room_list
    // and list_model, which it was built on.
    delete player_list;
    delete player_model;
    for (KVScrollAreaImage *a : areas)
        delete a;
    delete room_list;
    delete list_model;
    for (KVButtonImage *h : headers)
        delete h;
    delete search_field;
    delete settings_button;
    delete belt_toggle;
    delete rank_toggle;
    delete duel_toggle;
    delete tourney_toggle;
    delete title_label;
    for (KVUiImage *im : images)
        delete im;
    delete content;
    // The widgets hold bare pointers to these fonts, so the fonts are deleted after them.
    delete connect_font;
    delete detail_font;
    delete header_font;
    delete font;
}

// The order is the one layout() places the toggles in, left to right. An index outside 0 to 3
// gives nullptr.
KVButtonImageToggle *Multiplayer::getToggle(int i)
{
    KVButtonImageToggle *t[4] = {belt_toggle, rank_toggle, duel_toggle, tourney_toggle};
    return i >= 0 && i < 4 ? t[i] : nullptr;
}

// Sets the normal and the highlighted caption from the same text, each with two-digit font codes
// in front of the marker and of the body; the highlighted one has a further code after each font.
// The button's height follows from adjustSize(), and layout() stacks the buttons by that height.
void Multiplayer::set_button_caption(KVButton *b, const std::string &text)
{
    const int marker = slot_font(3), body = slot_font(MEDIUM);
    char buf[256];
    snprintf(buf, sizeof buf, "~%02i> ~%02i%s", marker, body, text.c_str());
    b->setCaption(buf);
    snprintf(buf, sizeof buf, "~%02i^%02i> ~%02i^%02i%s", marker, 67, body, 67, text.c_str());
    b->setHighLightCaption(buf);
    b->adjustSize();
}

// The failure names the directory asked and the setting that chooses it,
// so that a player without a list knows what to set.
static std::string unable_text()
{
    return std::string("Unable to load server list from ") + side_directory_address() +
           " (setting \"directoryhost\")";
}

// Starts a request and returns without waiting for the answer. Without a browser, or when
// refreshMaster() returns anything but 0, the failure text is set at once and no callback is
// installed.
void Multiplayer::refresh()
{
    Browser *b = get_browser();
    const bool started = b && b->refreshMaster() == 0;
    refresh_ok = started;
    status_label->setCaption(started ? "Loading server list" : unable_text());
    status_label->adjustSize();
    // The start time feeds the ten second wait in update() before the Refresh button comes back.
    refresh_time = started ? (int)SDL_GetTicks() : 0;
    if (started) {
        // The directory answers over the next frames; the list follows it.
        b->on_refreshed([this](bool ok) {
            if (!ok) {
                refresh_ok = false;
                status_label->setCaption(unable_text());
                status_label->adjustSize();
                refresh_time = 0;
            }
            list_model->refreshServerData();
        });
    }
    // Shows what the browser holds right now; the callback does the same again once the directory
    // has answered.
    list_model->refreshServerData();
}

// Places everything for the current screen size and scale. It reads the heights of the buttons, so
// their captions and fonts have to be set before it runs.
void Multiplayer::layout()
{
    const float sc = scale();
    // The screen width in layout units: 1920 pixels at scale 1.5 give 1280, so nothing has to
    // shrink.
    const int W = (int)(options[OPT_WIDTH].value / sc);
    const MultiplayerColumns cols = multiplayer_columns(W);
    const int a = cols.shift;
    // The column sizes and positions go into shared arrays as well, apart from the header widgets
    // placed below.
    for (int k = 0; k < 7; k++) {
        mp_button_size[k] = cols.size[k];
        mp_button_pos[k] = cols.pos[k];
    }
    // Rows from the top: the filter toggles and the gear, the search field,
    // the column headers over the list. A header reaches at most to the
    // next shown one: the columns' widths overlap where a caption's
    // spacing stands.
    const int head_y = S(95);
    headers[0]->setPosition(S(sort_buttons[0].x - 10), head_y);
    headers[0]->setSize(S(54), S(47));
    for (int k = 1; k < 7; k++) {
        headers[k]->setVisible(cols.size[k] > 0);
        headers[k]->setPosition(S(cols.pos[k] - 10), head_y);
        headers[k]->setSize(S(k == 6 ? 90 : cols.size[k]), S(47));
    }
    // Cuts each shown header at the left edge of the next shown one, skipping hidden columns. At
    // scale 1 and full width, Room starts at 69 and would end at 263, but Desc starts at 259, so
    // Room becomes 190 wide.
    for (int k = 0; k < 6; k++) {
        int next = k + 1;
        while (next < 7 && !headers[next]->isVisible())
            next++;
        if (next < 7 && headers[k]->isVisible())
            headers[k]->setWidth(
                std::min(headers[k]->getWidth(), headers[next]->getX() - headers[k]->getX()));
    }
    areas[0]->setPosition(headers[0]->getX() + S(2), head_y + headers[0]->getHeight());
    search_field->setPosition(S(20), S(65));
    const int toggle_x[4] = {571, 731, 891, 1051};
    for (int i = 0; i < 4; i++)
        getToggle(i)->setPosition(S(toggle_x[i] - a), S(35));
    settings_button->setPosition(S(1221 - a), S(30));

    // Right of the list, top to bottom: the caption bar in the headers'
    // row, the details (a room with players shows them in the details'
    // lower part, update), Connect, the logo and the three buttons.
    detail_header->setPosition(S(1049 - a), head_y);
    details->setPosition(S(1052 - a), head_y + detail_header->getHeight());
    details->setSize(S(212), S(220));
    areas[1]->setPosition(S(1059 - a), details->getY() + details->getHeight());
    areas[1]->setSize(details->getX() + details->getWidth() - areas[1]->getX(), 0);
    const int gap = S(5);
    // Connect and the logo hang below the details box. At scale 1 the details end at 95 + 45 + 220
    // = 360, Connect stands at 365 and the logo at 416, ending at 586, just above the buttons at
    // 590.
    headers[7]->setSize(S(218), S(46));
    headers[7]->setPosition(S(1049 - a), details->getY() + details->getHeight() + gap);
    images[1]->setPosition(S(1085 - a), headers[7]->getY() + headers[7]->getHeight() + gap);

    const int height = options[OPT_HEIGHT].value;
    int stack_h = 0;
    for (KVButton *b : buttons)
        stack_h += b->getHeight() + S(3);
    // Without room for the logo the buttons take its place.
    const bool stack = 660 * sc > height || S(590) + stack_h > height;
    images[1]->setVisible(!stack);
    // On a screen 600 high at scale 1 the logo is hidden and the buttons start at 416 instead of
    // 590.
    int y = stack ? images[1]->getY() : S(590);
    // From top to bottom: New Room, Back, Refresh. Refresh comes last so that hiding it leaves no
    // gap between the others.
    for (int i : {1, 0, 2}) {
        buttons[i]->setPosition(S(1045 - a), y);
        y += buttons[i]->getHeight() + S(3);
    }
    const int width = std::min(options[OPT_WIDTH].value, S(1280));
    content->setSize(width, height);
    int list_h = height - (options[OPT_HIGHDPI].value ? 400 : 200);
    areas[0]->setSize(S(1006 - a), std::max(100, list_h));
    status_label->setFont(room_list->getFont());
    status_label->adjustSize();
    status_label->setPosition(S(15), height - S(28) - status_label->getHeight());

    // Drops the old selection; update() selects the first row as soon as there is one.
    room_list->setSelected(-1);
    room_list->setModel(list_model);
    room_list->setListModel(list_model);
    room_list->adjustSize();
    room_list->setWidth(S(1270));
    player_list->setListModel(player_model);
}

// Does nothing when already open, so the widgets are not added to top twice. refresh() comes
// before layout(), which sizes the status label by the caption just set.
void Multiplayer::open()
{
    if (visible)
        return;
    refresh();
    layout();
    if (top) {
        // Containers draw their children in the order added, so the splash picture goes in first
        // and stands behind the title and the content.
        top->add(images[0], 0, 0);
        top->add(title_label, S(55), S(14));
        top->add(content, top->getWidth() / 2 - content->getWidth() / 2, 0);
    }
    visible = true;
    background_reset();
    buttons[2]->setVisible(false);
}

// The visible check lets the destructor call this whether or not the window is open. It matches
// open(): the three widgets leave top and background_load_previous() answers background_reset().
void Multiplayer::close()
{
    if (!visible)
        return;
    for (int k = 2; k < 7; k++) {
        mp_button_pos[k] = sort_buttons[k].x;
        mp_button_size[k] = sort_buttons[k].width;
        headers[k]->setWidth(S(sort_buttons[k].width));
    }
    if (top) {
        top->remove(content);
        top->remove(images[0]);
        top->remove(title_label);
    }
    background_load_previous();
    list_model->clearCopies();
    list_model->setSearchText(list_model->getSearchText());
    visible = false;
}

// Brings the widgets in line with the model while the window is visible. The details are worked
// out anew on each call, as the selection, the room's data or its players may have changed.
void Multiplayer::update()
{
    if (!visible)
        return;
    // Comparing the texts also catches changes of the field that reach neither textPressed() nor
    // keyPressed().
    if (search_field->getText() != list_model->getSearchText())
        list_model->setSearchText(search_field->getText());
    const int rows = list_model->getNumberOfElements();
    // The loading or failure message shows only without a search text; a search that finds nothing
    // leaves the list simply empty.
    status_label->setVisible(rows == 0 && search_field->getText().empty());
    status_label->adjustSize();
    if (rows > 0 && room_list->getSelected() < 0)
        room_list->setSelected(0);
    // After a failed refresh the button is there at once.
    buttons[2]->setVisible(!refresh_ok || (int)SDL_GetTicks() - refresh_time > 10000);
    const int sel = room_list->getSelected();
    if (rows == 0 || sel < 0)
        return;
    const server_data_t *r = list_model->copy(list_model->row(sel));
    const bool players = r && player_model->getNumberOfElements() > 0;
    // The description's rows are the ones that give way when the text is
    // too long: they stand after the name's.
    const int text_w = S(212) - S(16);
    // fitDetails() must know which rows hold the description. The wrapped name gives the first
    // one, and the row count with the description less the count without it gives their number: 7
    // rows against 4 make 3. The full text is set last, so it is what fitDetails() finds in the
    // box.
    int name_rows = 0, desc_rows = 0;
    if (r) {
        details->setText(wrap_to_width(details->getFont(), getString(108) + " " + r->room, text_w));
        name_rows = (int)details->getNumberOfRows();
        server_data_t plain = *r;
        plain.desc[0] = 0;
        details->setText(
            wrap_to_width(details->getFont(), multiplayer_details(&plain, players), text_w));
        desc_rows = -(int)details->getNumberOfRows();
        details->setText(
            wrap_to_width(details->getFont(), multiplayer_details(r, players), text_w));
        desc_rows += (int)details->getNumberOfRows();
    } else {
        details->setText("");
    }
    // Has to run before the height is read below, since it may shorten the text.
    fitDetails(players, name_rows, desc_rows);
    // The text box is as high as its text now: the player list takes the
    // rest of the details' 220 units below it, in whole rows, each name
    // shortened to the list's width.
    const int text_h = details->getHeight();
    const int rh = std::max(1, (int)player_list->getRowHeight());
    int list_h = players ? S(220) - text_h : 0;
    // Keeps whole rows only: 70 pixels left with rows 16 high make 64, which is four rows. If the
    // text is higher than the box, the result is zero or negative and the other branch below hides
    // the list.
    list_h -= list_h % rh;
    player_list->setWidth(areas[1]->getWidth() - areas[1]->getScrollbarWidth());
    player_model->setFit(player_list->getFont(), player_list->getWidth() - S(4));
    if (list_h > 0) {
        areas[1]->setY(details->getY() + text_h);
        areas[1]->setHeight(list_h);
        details->setSize(S(212), text_h);
    } else {
        areas[1]->setY(details->getY() + S(220));
        areas[1]->setHeight(0);
        details->setSize(S(212), S(220));
    }
}

// Each line of text no wider than width pixels of font: a line that is
// wider breaks after its last blank that fits, or inside a word with no
// blank (a room's or a world's name).
std::string wrap_to_width(const gcn::Font *font, const std::string &text, int width)
{
    std::string out;
    size_t start = 0;
    // The test is <= so that a text ending in a line break gets a last, empty pass; the output
    // keeps the same line breaks as the input, plus the added ones.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        while (font->getWidth(line) > width) {
            std::string head = KVMultiListBox::cut_to(font, line, width);
            // A blank at position 0 doesn't count: breaking there would give an empty piece and
            // the loop would not get on. For example, if "Blue Room D" is what fits of "Blue Room
            // Dojo", the piece becomes "Blue Room".
            const size_t blank = head.rfind(' ');
            if (blank != std::string::npos && blank > 0)
                head.resize(blank);
            out += head + "\n";
            // The rest starts with the blank broken at, which is removed so that the next row
            // isn't indented: " Dojo" becomes "Dojo".
            line = line.substr(head.size());
            if (!line.empty() && line[0] == ' ')
                line.erase(0, 1);
        }
        out += line;
        if (end < text.size())
            out += "\n";
        start = end + 1;
    }
    return out;
}

// Works on the rows already in the details box and sets the text again only if there are too many.
// first_desc is the index of the description's first row and desc_rows their number, which may be
// 0.
void Multiplayer::fitDetails(bool players, int first_desc, int desc_rows)
{
    // With players listed, the list below keeps room for up to three of
    // them; the description's rows that do not fit are left out, the last
    // one kept ending in "...", so that the name, the world and the
    // "Players:" row stay. Should that not be enough, the rows at the end
    // give way too, the "Players:" row staying.
    const int fh = details->getFont()->getHeight();
    const int shown = players ? std::min(player_model->getNumberOfElements(), 3) : 0;
    const int keep = shown * player_list->getFont()->getHeight();
    // One row stays for the empty one after "Players:".
    const int max_rows = std::max(1, (S(220) - keep) / std::max(1, fh) - 1);
    int rows = (int)details->getNumberOfRows();
    // Empty rows at the end take no part in the count, so the last row counted is "Players:" when
    // players are listed.
    while (rows > 0 && details->getTextRow(rows - 1).empty())
        rows--;
    if (rows <= max_rows)
        return;
    std::vector<std::string> kept;
    // Drops no more than the description has. Example with 12 rows, at most 9 allowed, the
    // description in rows 1 to 6: drop is 3, rows 4 to 6 go and row 3 gets the "...". If the whole
    // description goes, no row is marked.
    const int drop = std::min(rows - max_rows, desc_rows);
    if (drop > 0 && first_desc + desc_rows <= rows) {
        for (int i = 0; i < rows; i++) {
            if (i >= first_desc + desc_rows - drop && i < first_desc + desc_rows)
                continue;
            kept.push_back(details->getTextRow(i));
            if (i >= first_desc && i == first_desc + desc_rows - drop - 1)
                kept.back() += "...";
        }
        std::string text;
        for (size_t i = 0; i < kept.size(); i++)
            text += (i ? "\n" : "") + kept[i];
        details->setText(text);
        rows -= drop;
        if (rows <= max_rows)
            return;
        kept.clear();
    }
    // Still too many rows: the box now holds the text without the description's dropped rows, and
    // its first rows are kept. With players one row fewer is taken, to leave a place for
    // "Players:". If just one row is allowed, that heading is all that stays.
    const int body = players ? max_rows - 1 : max_rows;
    for (int i = 0; i < body; i++)
        kept.push_back(details->getTextRow(i));
    if (!kept.empty())
        kept.back() += "...";
    if (players)
        kept.push_back(details->getTextRow(rows - 1));
    std::string text;
    for (size_t i = 0; i < kept.size(); i++)
        text += (i ? "\n" : "") + kept[i];
    details->setText(text);
}

// Joins the selected room by its name. With no selection, no data for the row or an empty name it
// does nothing, and the callers close the window all the same.
void Multiplayer::joinServer()
{
    const int sel = room_list->getSelected();
    if (sel < 0)
        return;
    const server_data_t *r = list_model->copy(list_model->row(sel));
    if (!r || !r->room[0])
        return;
    char name[256];
    n_strncpyz(name, r->room, sizeof name);
    api_join(name);
}

void Multiplayer::commit()
{
    joinServer();
    disp_multi_close();
}

// Handles the list first, then the fixed buttons through run_action(), and last the sort headers
// and filters, which need a browser and are ignored without one.
void Multiplayer::action(const gcn::ActionEvent &event)
{
    const std::string &id = event.getId();
    Browser *b = get_browser();
    if (id == "multiplayer") {
        // A single click only selects, and update() then shows that room's details; a double click
        // joins.
        if (room_list->isDoubleClicked()) {
            joinServer();
            disp_multi_close();
        }
        return;
    }
    if (run_action(id, {{"Connect",
                         [this] {
                             joinServer();
                             disp_multi_close();
                         }},
                        {"Close", [] { disp_multi_close(); }},
                        {"Create", [] { open_display(30); }},
                        {"Refresh", [this] { refresh(); }},
                        {"settings", [this] {
                             for (int i = 0; i < 4; i++)
                                 getToggle(i)->setVisible(!getToggle(i)->isVisible());
                         }}}))
        return;
    if (b) {
        // The headers' ids are compared with the table's captions, and the row found picks the
        // sort column at the same index in header_sort.
        for (int k = 0; k < 7; k++) {
            if (id == sort_buttons[k].caption) {
                b->toggle_server_sort(header_sort[k]);
                list_model->refreshServerData();
                return;
            }
        }
        if (id == "showAllBelt")
            b->toggle_show_all_belt(!belt_toggle->isSelected());
        else if (id == "showAllRank")
            b->toggle_show_all_rank(rank_toggle->isSelected());
        else if (id == "showAllTourney")
            b->toggle_show_only_tourney(tourney_toggle->isSelected());
        else if (id == "showAllDuel")
            b->toggle_show_only_duel(duel_toggle->isSelected());
        else
            return;
        // Reached only when a filter has changed; other ids have returned above, so the list is
        // not read again for nothing.
        list_model->refreshServerData();
    }
}

void Multiplayer::textPressed(gcn::TextEvent &event)
{
    if (event.getSource() && event.getSource()->getId() == "search")
        list_model->setSearchText(search_field->getText());
}

// Backspace takes text away and enters none, so it is handled here and not in textPressed().
void Multiplayer::keyPressed(gcn::KeyEvent &event)
{
    if (event.getSource() && event.getSource()->getId() == "search" &&
        event.getKey().getValue() == gcn::Key::BACKSPACE)
        list_model->setSearchText(search_field->getText());
}

void Multiplayer::localizeText()
{
    // A null result means that the font stays as it is. Otherwise the widgets get the new font
    // first and the old one is deleted after, so none of them is left pointing at a deleted font.
    if (TrueTypeFont *f = font_change_to(font, gui_font_id(locale_font_slot(2)))) {
        f->setColori(7, 1.0f);
        content->setFont(f);
        title_label->setFont(f);
        for (KVButton *bt : buttons)
            bt->setFont(f);
        delete font;
        font = f;
    }
    // Starts at 1 because the "#" header has no text id. The ids used for actions are left alone.
    for (int i = 1; i < 8; i++)
        headers[i]->setCaption(getString(sort_buttons[i].text_id));
    // Follows the font change, so that the buttons' sizes are taken with the new font.
    set_button_caption(buttons[0], getString(14));
    set_button_caption(buttons[1], getString(115));
    set_button_caption(buttons[2], getString(187));
    title_label->setCaption(getString(1));
    title_label->adjustSize();
    status_label->setCaption(getString(101));
    status_label->adjustSize();
    belt_toggle->setCaption(getString(102));
    rank_toggle->setCaption(getString(103));
    tourney_toggle->setCaption(getString(105));
    duel_toggle->setCaption(getString(207));
}
