/*
 * Builds the room form once and shows it folded (name and buttons) or unfolded (with the option
 * rows). Committing joins the room at once, but the password, player limit, belts and description
 * wait in the widgets and step counters until setServerOption sends them as text lines. The
 * pending flag links the two: commit sets it before closing, so that close leaves the options in
 * place. The belt limits live in min_step and max_step, where 0 means no limit, and their fields
 * only display them.
 */
#include "gui/createroom.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "font.h"
#include "gui/gcnx/textfield.hpp"
#include "gui/truetypefont.h"
#include "kv_bout.h"
#include "kv_console.h"
#include "kv_displays_gui.h"
#include "kv_localize.h"
#include "kv_network.h"
#include "matchmake_client.h"
#include "options.h"
#include "sdl.h"
#include "string_util.h"

namespace
{

// The panel's title bar gets this height, and layout adds it again when it works out the folded
// panel's height, so both must use the same value.
const int TITLE_BAR = 30;
// Step s stands for row 21 - s of the belt table: 1 White .. 21 Elite.
const int TOP_STEP = 21;

int slot_font(int slot)
{
    return KV_FONTS ? KV_FONTS->slot[slot] : slot;
}

// A typed text for a room line: CR, LF and NUL removed.
std::string line_text(const std::string &typed)
{
    // NULs go first because c_str() hands on a plain C string, which would end at the first one:
    // "ab", NUL, "cd" must arrive as "abcd", not "ab".
    std::string no_nul;
    for (char c : typed)
        if (c)
            no_nul += c;
    char out[256];
    side_line_arg(no_nul.c_str(), out, sizeof out);
    return out;
}

// form serves as the printf format, so it must be a fixed string with exactly one %s. Typed text
// may only come in as the argument.
void send_line(const char *form, const std::string &text)
{
    char buf[256];
    snprintf(buf, sizeof buf, form, text.c_str());
    net_send_buf(0, buf);
}

} // namespace

CreateRoom::CreateRoom(gcn::Container *top)
    : KVWindow(top), pending(false), min_step(0), max_step(0)
{
    const gcn::Color white(255, 255, 255, 255), red(172, 0, 0, 255);
    field_font = new TrueTypeFont(slot_font(SMALL));
    field_font->setColor(white);
    // Hiding is a setting of the font, not of the field, so the password needs a font object of
    // its own. Sharing field_font would hide the other fields too.
    password_font = new TrueTypeFont(slot_font(SMALL));
    password_font->setColor(white);
    password_font->setHiddenText(true);
    label_font = new TrueTypeFont(slot_font(MEDIUM));
    label_font->setColor(white);

    panel = new gcn::Window("Create Room");
    panel->setFont(label_font);
    panel->setTitleBarHeight(TITLE_BAR);
    panel->setBaseColor(gcn::Color(172, 0, 0, 250));

    const char *captions[ROWS] = {"Room Name:", "Password:", "Max Player:",
                                  "Min Belt:",  "Max Belt:", "Desc:"};
    for (int i = 0; i < ROWS; i++) {
        labels[i] = new gcn::Label(captions[i]);
        labels[i]->setFont(label_font);
        labels[i]->adjustSize();
        fields[i] = new gcn::TypedTextField("");
        fields[i]->setFont(i == 1 ? password_font : field_font);
        fields[i]->adjustSize();
        fields[i]->setWidth(120);
        fields[i]->setBackgroundColor(gcn::Color(24, 24, 24, 255));
        fields[i]->setForegroundColor(white);
        fields[i]->addKeyListener(this);
    }
    // The belt rows take no typing: showBelt writes their text from the step counters, and
    // setServerOption reads the counters, not these fields.
    fields[3]->setEnabled(false);
    fields[4]->setEnabled(false);

    // The event id is kept apart from the caption because action and getButton compare ids, while
    // captions repeat ("+" twice) and change with the language.
    auto make = [&](const char *caption, const char *id) {
        gcn::Button *b = new gcn::Button(caption);
        b->setActionEventId(id);
        b->setBaseColor(red);
        b->setFont(label_font);
        b->adjustSize();
        b->addActionListener(this);
        return b;
    };
    cancel_button = make("cancel", "cancel");
    create_button = make("create", "create");
    option_button = make("option", "option");
    // layout relies on this order: entries 0 and 1 stand right and left of the minimum belt field,
    // 2 and 3 right and left of the maximum.
    const char *small[4][2] = {{"+", "min+"}, {"-", "min-"}, {"+", "max+"}, {"-", "max-"}};
    for (int i = 0; i < 4; i++)
        small_buttons[i] = make(small[i][0], small[i][1]);

    for (int i = 0; i < ROWS; i++) {
        panel->add(labels[i]);
        panel->add(fields[i]);
    }
    for (gcn::Button *b : small_buttons)
        panel->add(b);
    panel->add(option_button);
    panel->add(cancel_button);
    panel->add(create_button);
    layout(false);
}

CreateRoom::~CreateRoom()
{
    // Closing comes first because it still empties fields, lays out the buttons and takes the
    // panel from its container. The fonts go last, as the widgets point to them.
    close();
    for (gcn::Button *b : small_buttons)
        delete b;
    delete option_button;
    delete cancel_button;
    delete create_button;
    for (int i = 0; i < ROWS; i++) {
        delete labels[i];
        delete fields[i];
    }
    delete panel;
    delete label_font;
    delete password_font;
    delete field_font;
}

gcn::Button *CreateRoom::getButton(const std::string &id)
{
    for (gcn::Button *b : {cancel_button, create_button, option_button, small_buttons[0],
                           small_buttons[1], small_buttons[2], small_buttons[3]})
        if (b->getActionEventId() == id)
            return b;
    return nullptr;
}

// Rows are 30 pixels apart, with fields at 12 + 30 * i. The fixed heights of the belt buttons
// follow from that: 102 is row 3 and 132 is row 4, so a moved row needs its buttons moved too.
void CreateRoom::layout(bool unfolded)
{
    int L = 0;
    for (int i = 1; i < ROWS; i++)
        L = std::max(L, labels[i]->getWidth());
    const int side = fields[3]->getHeight();
    for (gcn::Button *b : small_buttons)
        b->setSize(side, side);
    for (int i = 0; i < ROWS; i++)
        labels[i]->setPosition(0, 10 + 30 * i);
    const int minus_x = L + 10;
    small_buttons[1]->setPosition(minus_x, 102);
    small_buttons[3]->setPosition(minus_x, 132);
    const int field_x = minus_x + side;
    for (int i = 0; i < ROWS; i++)
        fields[i]->setPosition(field_x, 12 + 30 * i);
    small_buttons[0]->setPosition(field_x + fields[3]->getWidth(), 102);
    small_buttons[2]->setPosition(field_x + fields[4]->getWidth(), 132);
    for (int i = 1; i < ROWS; i++) {
        labels[i]->setVisible(unfolded);
        fields[i]->setVisible(unfolded);
    }
    for (gcn::Button *b : small_buttons)
        b->setVisible(unfolded);
    option_button->setVisible(!unfolded);
    const int right = small_buttons[0]->getX() + small_buttons[0]->getWidth();
    // Shares the width left over by the three buttons between two gaps, but never less than 10
    // pixels each. With right at 300 and buttons 60 wide, g is (300 - 180) / 2 = 60.
    int g = (right - option_button->getWidth() - cancel_button->getWidth() -
             create_button->getWidth()) / 2;
    if (g < 10)
        g = 10;
    if (unfolded) {
        cancel_button->setPosition(0, 200);
        create_button->setPosition(cancel_button->getWidth() + g, 200);
    } else {
        option_button->setPosition(0, 50);
        cancel_button->setPosition(option_button->getWidth() + g, 50);
        create_button->setPosition(cancel_button->getX() + cancel_button->getWidth() + g, 50);
    }
    panel->resizeToContent();
    // Folded, the hidden rows below do not count: the panel ends under the
    // bottom row of buttons (with the window's padding, as resizing to the
    // content leaves it).
    if (!unfolded)
        panel->setHeight(option_button->getY() + option_button->getHeight() + TITLE_BAR +
                         (int)panel->getPadding());
}

// Row 0 is left out, so the room name is still there the next time the window opens.
void CreateRoom::clear_options()
{
    for (int i = 1; i < ROWS; i++)
        fields[i]->setText("");
    min_step = max_step = 0;
}

void CreateRoom::open()
{
    if (visible)
        return;
    visible = true;
    clear_options();
    // Laid out before it is added, because centring the panel needs its folded width.
    layout(false);
    if (top)
        top->add(panel, options[OPT_WIDTH].value / 2 - panel->getWidth() / 2, 200);
    // Guichan throws when a widget without a focus handler asks for focus, which is the case while
    // the panel hangs in no container.
    if (fields[0]->_getFocusHandler())
        fields[0]->requestFocus();
}

void CreateRoom::close()
{
    if (!visible)
        return;
    visible = false;
    if (!pending)
        clear_options();
    layout(false);
    if (top)
        top->remove(panel);
}

// step is the caller's counter and is corrected in place. With a maximum of 5, raising the minimum
// from 5 to 6 brings it back to 5. With a minimum of 5, a first "+" on the maximum makes 1, which
// jumps to 5. Below 1 the limit is dropped and the field blank.
void CreateRoom::showBelt(int row, int &step, int other, bool lower)
{
    if (step < 1) {
        step = 0;
        fields[row]->setText("");
        return;
    }
    if (step > TOP_STEP)
        step = TOP_STEP;
    else if (other && (lower ? other < step : other > step))
        step = other;
    fields[row]->setText(get_rank_name(get_belt_level(TOP_STEP - step)));
}

void CreateRoom::setMinBelt()
{
    showBelt(3, min_step, max_step, true);
}

void CreateRoom::setMaxBelt()
{
    showBelt(4, max_step, min_step, false);
}

void CreateRoom::commit()
{
    const std::string name = line_text(fields[0]->getText());
    if (name.empty() || name == " ")
        return;
    api_join(name.c_str());
    // Must be set before close, which otherwise empties the options that are still to be sent.
    pending = true;
    close();
    disp_multi_close();
}

// The lowest belt as minimum and the highest as maximum restrict nothing:
// each leaves out its own line and the rest still goes (the top belt has
// no higher one to bound it).
void CreateRoom::setServerOption()
{
    if (!pending)
        return;
    const std::string pass = line_text(fields[1]->getText());
    if (!pass.empty())
        send_line("passwd %s\n", pass);
    const std::string max_players = line_text(fields[2]->getText());
    char buf[256];
    // atoi keeps only the leading number, so "8 players" goes out as 8. An empty field sends no
    // line.
    if (!max_players.empty()) {
        snprintf(buf, sizeof buf, "maxclients %i\n", atoi(max_players.c_str()));
        net_send_buf(0, buf);
    }
    if (min_step > 0) {
        const int qi = get_belt_level(TOP_STEP - min_step);
        if (qi > 0) {
            snprintf(buf, sizeof buf, "minbelt %i\n", qi);
            net_send_buf(0, buf);
        }
    }
    // The limit is the last level below the next belt up. Step 3 reads row 21 - 1 - 3 = 17, the
    // belt of step 4, and subtracts 1 from its level. Step 21 would read row -1, hence the upper
    // bound.
    if (max_step > 0 && max_step < TOP_STEP) {
        snprintf(buf, sizeof buf, "maxbelt %i\n", get_belt_level(TOP_STEP - 1 - max_step) - 1);
        net_send_buf(0, buf);
    }
    const std::string desc = line_text(fields[5]->getText());
    if (!desc.empty())
        send_line("desc %s\n", desc);
    clear_options();
}

void CreateRoom::action(const gcn::ActionEvent &event)
{
    const std::string &id = event.getId();
    if (id == "cancel") {
        close();
        game_display = 1;
    } else if (id == "create") {
        commit();
    } else if (id == "option") {
        // Unfolding has no button to undo it; close, open and localizeText fold the window again.
        layout(true);
    } else if (id == "min+" || id == "min-") {
        // The counter may leave its range here for a moment; setMinBelt passes it to showBelt,
        // which corrects it before it is used.
        min_step += id == "min+" ? 1 : -1;
        setMinBelt();
    } else if (id == "max+" || id == "max-") {
        max_step += id == "max+" ? 1 : -1;
        setMaxBelt();
    }
}

void CreateRoom::localizeText()
{
    // A null result keeps the present font. Otherwise every widget using label_font is moved to
    // the new one before the old is deleted, so none is left pointing to freed memory.
    if (TrueTypeFont *f = font_change_to(label_font, gui_font_id(locale_font_slot(2)))) {
        panel->setFont(f);
        for (gcn::Label *l : labels)
            l->setFont(f);
        for (gcn::Button *b : {cancel_button, create_button, option_button, small_buttons[0],
                               small_buttons[1], small_buttons[2], small_buttons[3]})
            b->setFont(f);
        delete label_font;
        label_font = f;
    }
    panel->setCaption(getString(115));
    const int ids[ROWS] = {108, 109, 110, 111, 112, 113};
    for (int i = 0; i < ROWS; i++) {
        labels[i]->setCaption(getString(ids[i]));
        labels[i]->adjustSize();
    }
    create_button->setCaption(getString(64));
    cancel_button->setCaption(getString(25));
    option_button->setCaption(getString(114));
    for (gcn::Button *b : {cancel_button, create_button, option_button})
        b->adjustSize();
    // Has to follow the adjustSize calls, as the columns and gaps are computed from the new
    // widths.
    layout(false);
}
