/*
 * Shows a modal panel with a title, a message and up to two buttons, and turns OK into one https
 * post. The setters only store the code, data, text and route; open() then measures the text, lays
 * out the panel for that code and attaches it centered. commit() maps the code to an action name
 * and posts it through the Lua client or the download client, closing the box only once the post
 * was handed over. The code thus decides title, buttons and action, so the setters must run before
 * open().
 */
#include "gui/confirmationbox.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <SDL.h>

#include "OVCurl.h"
#include "downloader.h"
#include "font.h"
#include "font_ttf.h"
#include "gui/buttonmodern.h"
#include "gui/textboxmodern.h"
#include "gui/truetypefont.h"
#include "kv_displays_gui.h"
#include "kv_localize.h"
#include "lua_network.h"
#include "lua_wrapper.h"
#include "options.h"

// Pairs an action code with the string id that setAction() gives to getString(). 1000, 1001 and
// 2000 have titles but no row in gateway_actions: these boxes only inform. Code 0 ends the walk,
// so it can't be used for an action.
const confirm_title_t confirmTitles[] = {
    {1, 216},   {2, 217},    {3, 218},    {4, 219},    {5, 220},   {6, 221},
    {7, 222},   {8, 223},    {9, 224},    {10, 225},   {101, 226}, {110, 227},
    {120, 228}, {130, 229},  {200, 230},  {201, 231},  {202, 232}, {203, 233},
    {204, 234}, {205, 235},  {300, 236},  {301, 237},  {302, 238}, {303, 239},
    {304, 240}, {1000, 241}, {1001, 242}, {2000, 243}, {0, 0},
};

static const struct {
    int code;
    const char *action;
} gateway_actions[] = {
    {1, "deactivate"},
    {2, "activate"},
    {3, "set_add"},
    {4, "set_remove"},
    {5, "unpack"},
    {6, "upgrade_item"},
    {7, "reset_texture"},
    {8, "fuse_effect"},
    {9, "set_effect_upgrade"},
    {10, "purge_effects"},
    {101, "replay_vote"},
    {110, "set_bounty"},
    {120, "forge_flame"},
    {130, "battlepass_level_purchase"},
    {200, "clan_join"},
    {201, "clan_leave"},
    {202, "clan_invite_user"},
    {203, "clan_war"},
    {204, "clan_war_response"},
    {205, "clan_official"},
    {300, "marketplace&do=sell"},
    {301, "marketplace&do=buy"},
    {302, "marketplace&do=update"},
    {303, "marketplace&do=cancel"},
    {304, "marketplace&do=save_shop"},
};

// Null is the normal answer for the informing codes: open() then shows no data and commit() just
// closes.
const char *confirm_gateway_action(int code)
{
    for (const auto &row : gateway_actions)
        if (row.code == code)
            return row.action;
    return nullptr;
}

static int screen_width()
{
    return options[OPT_WIDTH].value;
}

static int screen_height()
{
    return options[OPT_HEIGHT].value;
}

// The caption doubles as the action event id, which is how the listener tells "ok" from "cancel";
// changing a caption changes the id too. The width is only a start value, since open() sets it
// again.
static gcn::ButtonModern *make_button(const char *caption, TrueTypeFont *font,
                                      gcn::ActionListener *listener)
{
    gcn::ButtonModern *b = new gcn::ButtonModern(caption);
    b->setActionEventId(caption);
    b->addActionListener(listener);
    b->setFont(font);
    b->setSize(screen_width() / 5, 40);
    b->setBaseColor(gcn::Color(155, 28, 28, 255));
    b->setHoverColor(gcn::Color(140, 23, 23, 255));
    b->setPressedColor(gcn::Color(204, 64, 64, 255));
    b->setForegroundColor(gcn::Color(255, 255, 255, 255));
    return b;
}

// Read-only text: disabled as well as not editable, so it can't take the keyboard focus. The width
// leaves 20 pixels each side in a panel of half the screen.
static gcn::TextboxModern *make_box(TrueTypeFont *font, gcn::Color color, int height)
{
    gcn::TextboxModern *t = new gcn::TextboxModern();
    t->setFont(font);
    t->setForegroundColor(color);
    t->setSize(screen_width() / 2 - 40, height);
    t->setEditable(false);
    t->setEnabled(false);
    t->setAlignment(gcn::Graphics::CENTER);
    return t;
}

ConfirmationBox::ConfirmationBox(gcn::Container *parent_)
    : KVDialog(parent_, nullptr), action_code(0), lua_network(false)
{
    font = new TrueTypeFont(gui_font_id(MEDIUM));
    font->setColor(gcn::Color(255, 255, 255, 255));
    cancel_button = make_button("cancel", font, this);
    ok_button = make_button("ok", font, this);
    title_box = make_box(font, gcn::Color(255, 255, 255, 210), 30);
    text_box = make_box(font, gcn::Color(255, 255, 255, 255), 80);

    panel = new gcn::Container();
    panel->setBaseColor(gcn::Color(171, 28, 28, 255));
    panel->setOpaque(true);
    panel->setWidth(screen_width() / 2);
    panel->add(title_box, 20, 20);
    panel->add(text_box, 20, 70);
    // Both buttons start at the same spot; open() places them once the height of the text is
    // known.
    panel->add(cancel_button, 0, 110);
    panel->add(ok_button, 0, 110);
}

// The top container may be gone already; a dying widget leaves its
// container by itself.
ConfirmationBox::~ConfirmationBox()
{
    // A guichan container doesn't own its children, so each widget is deleted here. The font goes
    // last because the boxes and buttons hold a pointer to it.
    delete title_box;
    delete text_box;
    delete cancel_button;
    delete ok_button;
    delete panel;
    delete font;
}

// The message is kept apart from the widget because open() builds the shown text from it anew;
// data added for one opening doesn't pile up in the next.
void ConfirmationBox::setText(const char *t)
{
    text = t ? t : "";
    text_box->setText(text);
}

void ConfirmationBox::setAction(int code)
{
    action_code = code;
    // An unknown code leaves id at 0, so the title becomes string 0.
    int id = 0;
    for (int i = 0; confirmTitles[i].code != 0; i++)
        if (confirmTitles[i].code == code) {
            id = confirmTitles[i].text;
            break;
        }
    title_box->setText(getString(id));
}

void ConfirmationBox::setActionData(const char *data)
{
    action_data = data ? data : "";
}

void ConfirmationBox::setLuaNetwork(bool on)
{
    lua_network = on;
}

void ConfirmationBox::open()
{
    if (visible)
        return;
    set_modal(1);
    set_mouse_modal(1);

    // A script's text alone may misdescribe what OK posts: the data that
    // goes to the gateway is shown under it.
    std::string shown = text;
    // Text "Sell?" with data "item=7" gives two rows. Without a message the data starts on the
    // first row, with no blank row above it.
    if (confirm_gateway_action(action_code) && !action_data.empty())
        shown += (shown.empty() ? "" : "\n") + action_data;
    text_box->setText(shown);

    const std::string title = title_box->getTextRow(0);
    int w = (int)get_message_length_utf(gui_font_id(BIG), title.c_str(), (unsigned)title.size());
    for (int i = 0; i < text_box->getNumberOfRows(); i++) {
        const std::string row = text_box->getTextRow(i);
        w = std::max(
            w, (int)get_message_length_utf(gui_font_id(MEDIUM), row.c_str(), (unsigned)row.size()));
    }

    // Each row gets 30 pixels. Two rows make the box 60 high; as it starts at y 70, the buttons go
    // to 70 + 60 + 20 = 150 and the panel ends at 150 + 40 + 20 = 210.
    text_box->setHeight(text_box->getNumberOfRows() * 30);
    const int ok_y = text_box->getY() + text_box->getHeight() + 20;
    title_box->setWidth(w);
    text_box->setWidth(w);
    panel->setWidth(w + 40);

    // Keeps two buttons inside a narrow panel. At screen width 1280 and text width 400 the panel
    // is 440 wide and bw is min(256, 190) = 190: cancel spans 20 to 210 and OK 230 to 420.
    const int bw = std::min(screen_width() / 5, panel->getWidth() / 2 - 30);
    ok_button->setWidth(bw);
    cancel_button->setWidth(bw);
    ok_button->setY(ok_y);
    cancel_button->setY(ok_y);

    // Tested before the range above 999, which also contains 2000. Without buttons the panel ends
    // where they would have begun.
    if (action_code == 2000) {
        panel->setHeight(ok_y);
        ok_button->setVisible(false);
        cancel_button->setVisible(false);
    } else {
        ok_button->setVisible(true);
        panel->setHeight(ok_y + ok_button->getHeight() + 20);
        if (action_code > 999) {
            ok_button->setX((panel->getWidth() - bw) / 2);
            cancel_button->setVisible(false);
        } else {
            ok_button->setX(panel->getWidth() / 2 + 10);
            cancel_button->setVisible(true);
            cancel_button->setX(panel->getWidth() / 2 - bw - 10);
        }
    }
    attach(panel, (int)(screen_width() * 0.5 - panel->getWidth() * 0.5),
           (int)(screen_height() * 0.5 - panel->getHeight() * 0.5));
}

void ConfirmationBox::close()
{
    if (!visible)
        return;
    detachModal(panel, true);
    // The script is given the pointer's present position, wherever it moved while the box was
    // open.
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    if (DIRodAvoruvo *lw = get_lua_wrapper())
        lw->mouse_move_callback(x, y);
}
// The credentials go as form fields of the https post beside "data",
// never in the address, where logs would keep them and 256 characters
// would cut them.
void ConfirmationBox::commit()
{
    // A code that posts nothing needs no client.
    const char *what = confirm_gateway_action(action_code);
    if (!what) {
        close();
        return;
    }
    OVCurl *client = lua_network ? lua_network_curl : curl;
    if (!client) {
        fprintf(stderr, "dialog box error\n");
        return;
    }
    // A running transfer is never cleared for the post: the box stays open
    // and OK can be pressed again once the client is free.
    if (lua_network) {
        // This call gets the action and data and does the posting itself; the download client and
        // its mutex are not touched on this route.
        if (!lua_network_post_action(what, action_data.c_str())) {
            fprintf(stderr, "dialog box busy\n");
            return;
        }
        close();
        return;
    }
    char url[256];
    // An action may carry a second query field: "marketplace&do=buy" ends the address as
    // action=marketplace&do=buy.
    snprintf(url, sizeof url, "%s/kavo_gateway.php?action=%s", web_host(), what);
    {
        // The download worker shares its client with its own thread.
        std::lock_guard<std::recursive_mutex> lock(download_mutex);
        // The lock covers the test, the clearing and the post together, so the worker can't start
        // a transfer on the client in between. Clear() comes before the fields are added, or it
        // would drop them.
        if (client->IsRunning()) {
            fprintf(stderr, "dialog box busy\n");
            return;
        }
        client->Clear();
        gateway_add_credentials(client, "steamid");
        client->FormAdd("data", action_data.c_str());
        client->PostUrlFinal(url);
    }
    close();
}
