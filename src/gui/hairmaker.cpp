/*
 * Edits the hair slots of player 0 through a grid of slider rows, one tab per slot. Each slider,
 * plus and minus button carries its kind, widget index, slot and setting as four numbers in its
 * action id. action parses them back and passes the new value to setValue, which stores it and
 * shows the row again. reset_hair is called once at the end of an action, not in setValue, so that
 * a change to many slots restarts the hair a single time.
 */
#include "gui/hairmaker.h"

#include <cstdio>

#include "downloader.h"
#include "kv_displays_gui.h"
#include "kv_game.h"
#include "struct.h"

// The KIND values are the first number of a widget id; POSITION_Y is a setting index.
enum { KIND_SLIDER = 1, KIND_PLUS = 2, KIND_MINUS = 3, POSITION_Y = 3 };

// Null without a player 0 or for a slot out of range, so callers test the result.
static custom_hair_t *hair_slot(int slot)
{
    player_t *p = get_player(0);
    return p && slot >= 0 && slot < HAIR_SLOTS ? &p->custom.hair_slots[slot] : nullptr;
}

// The plus button of slot 0, setting 3 gets "2 3 0 3".
static std::string widget_id(int kind, int w, int slot, int setting)
{
    char id[64];
    snprintf(id, sizeof id, "%i %i %i %i", kind, w, slot, setting);
    return id;
}

HairMaker::HairMaker(gcn::Container *parent_) : KVWindow(parent_)
{
    close_button = new gcn::Button("close");
    create_button = new gcn::Button("create");
    reset_button = new gcn::Button("reset");
    default_button = new gcn::Button("default");
    for (gcn::Button *b : {close_button, create_button, reset_button, default_button}) {
        // The caption doubles as the action id that action and getButton compare.
        b->setActionEventId(b->getCaption());
        b->adjustSize();
        b->addActionListener(this);
    }
    update_all = new gcn::CheckBox("Update All", true);
    update_all->adjustSize();
    window = new gcn::Window("Hair Maker (Ctrl + O)");

    // Building the window only reads the hair: a rebuild of the GUI (a
    // language or graphics change) must not turn on sixteen default slots.
    for (int i = 0; i < HAIR_SLOTS; i++) {
        const custom_hair_t *hair = hair_slot(i);
        for (int s = 0; s < HAIR_SETTINGS; s++) {
            const int w = i * HAIR_SETTINGS + s;
            const ParamRow r = row(w);
            param_row_make(r, hair_settings[s].min, hair_settings[s].max,
                           widget_id(KIND_SLIDER, w, i, s), widget_id(KIND_PLUS, w, i, s),
                           widget_id(KIND_MINUS, w, i, s), this, 1.0f);
            param_row_show(r, hair_settings[s].name, hair ? hair->raw[s] : 0);
            // With labels 15 high, setting 2 lands at (15 + 5) * 2 + 5 = 45.
            const int y = (labels[0].getHeight() + 5) * s + 5;
            param_row_place(r, &tabs[i], y, 0, 1.0f);
        }
    }

    tabbed_area = new gcn::TabbedArea();
    tabbed_area->setSize(350, 450);
    std::string captions[HAIR_SLOTS];
    for (int i = 0; i < HAIR_SLOTS; i++)
        captions[i] = std::to_string(i);
    tabbed_pages_add(tabbed_area, tabs, captions, HAIR_SLOTS);

    window->add(tabbed_area, 0, 0);
    int x = 16;
    for (gcn::Widget *b :
         {(gcn::Widget *)close_button, (gcn::Widget *)create_button, (gcn::Widget *)reset_button,
          (gcn::Widget *)default_button, (gcn::Widget *)update_all}) {
        window->add(b, x, 460);
        x += b->getWidth() + 10;
    }
    window->resizeToContent();
}

HairMaker::~HairMaker()
{
    // The top container may be gone already; a dying window leaves a
    // container that still stands by itself.
    delete window;
    // Sliders, labels, tabs and the plus and minus buttons are members and go after this body;
    // just the pointers need deleting.
    delete tabbed_area;
    delete close_button;
    delete create_button;
    delete reset_button;
    delete default_button;
    delete update_all;
}

ParamRow HairMaker::row(int w)
{
    return {&sliders[w], &minus_buttons[w], &plus_buttons[w], &labels[w]};
}

gcn::Button *HairMaker::getButton(const std::string &id)
{
    for (gcn::Button *b : {close_button, create_button, reset_button, default_button})
        if (b->getActionEventId() == id)
            return b;
    return nullptr;
}

void HairMaker::setValue(int slot, int setting, int value)
{
    custom_hair_t *hair = hair_slot(slot);
    if (!hair || setting < 0 || setting >= HAIR_SETTINGS)
        return;
    set_hair_setting(hair, setting, value);
    // Shown from hair->raw and not from value, so the row displays what was really stored.
    param_row_show(row(slot * HAIR_SETTINGS + setting), hair_settings[setting].name,
                   hair->raw[setting]);
}

void HairMaker::open()
{
    if (visible)
        return;
    attach(window, 5, 5);
    refresh();
}

void HairMaker::refresh()
{
    for (int i = 0; i < HAIR_SLOTS; i++) {
        const custom_hair_t *hair = hair_slot(i);
        // The slot index is in range here, so null means that there is no player 0 and later slots
        // would fail too.
        if (!hair)
            return;
        if (hair->enabled) {
            for (int s = 0; s < HAIR_SETTINGS; s++)
                setValue(i, s, hair->raw[s]);
        } else {
            setValue(i, 0, 0);
        }
    }
}

void HairMaker::close()
{
    if (visible)
        detach(window);
}

// Each setting becomes one parameter listing the enabled slots' values in slot order. With slots 0
// and 2 enabled and holding 5 and 9, it reads "&name=5,9"; disabled slots leave no gap, and with
// none enabled the value is empty.
std::string HairMaker::pageAddress()
{
    // Built whole: sixteen slots of sixteen settings do not fit a fixed
    // buffer, and a cut address would lose the last settings.
    std::string url = std::string(web_host()) + "/kavo_hair.php?preview=1";
    for (int s = 0; s < HAIR_SETTINGS; s++) {
        url += std::string("&") + hair_settings[s].name + "=";
        bool first = true;
        for (int i = 0; i < HAIR_SLOTS; i++) {
            const custom_hair_t *hair = hair_slot(i);
            if (!hair || !hair->enabled)
                continue;
            if (!first)
                url += ",";
            url += std::to_string(hair->raw[s]);
            first = false;
        }
    }
    return url;
}

void HairMaker::action(const gcn::ActionEvent &event)
{
    const std::string &id = event.getId();
    if (run_action(id, {{"close", [] { disp_hairmaker_close(); }},
                        {"create", [this] { item_page_open("hair", pageAddress()); }}}))
        return;
    if (id == "default") {
        for (int i = 0; i < HAIR_SLOTS; i++)
            for (int s = 0; s < HAIR_SETTINGS; s++)
                setValue(i, s, (int)hair_settings[s].def);
        // Runs after the defaults, which would otherwise overwrite it: the slots are spread 30
        // apart, slot 2 at 60.
        for (int i = 0; i < HAIR_SLOTS; i++)
            setValue(i, POSITION_Y, 30 * i);
        reset_hair();
        return;
    }
    if (id == "reset") {
        // Writes the stored values back, which brings sliders and labels in line with the player
        // again.
        for (int i = 0; i < HAIR_SLOTS; i++)
            for (int s = 0; s < HAIR_SETTINGS; s++)
                if (const custom_hair_t *hair = hair_slot(i))
                    setValue(i, s, hair->raw[s]);
        reset_hair();
        return;
    }
    int kind, w, i, s;
    char rest;
    // The extra %c catches trailing text: "1 3 0 3" converts four items, while "1 3 0 3x" converts
    // five and is refused.
    if (sscanf(id.c_str(), "%i %i %i %i%c", &kind, &w, &i, &s, &rest) != 4)
        return;
    const custom_hair_t *hair = hair_slot(i);
    if (hair && w >= 0 && w < HAIR_WIDGETS && s >= 0 && s < HAIR_SETTINGS) {
        if (kind == KIND_SLIDER) {
            const int value = (int)sliders[w].getValue();
            // Update All spreads a slider's value over the same setting of every slot; plus and
            // minus change their own slot alone.
            if (update_all->isSelected())
                for (int k = 0; k < HAIR_SLOTS; k++)
                    setValue(k, s, value);
            else
                setValue(i, s, value);
        } else if (kind == KIND_PLUS || kind == KIND_MINUS) {
            // The step starts from the stored value and is held to the setting's range: at a
            // maximum of 10, plus gives 11 and then 10 again.
            int value = hair->raw[s] + (kind == KIND_PLUS ? 1 : -1);
            if (value > hair_settings[s].max)
                value = (int)hair_settings[s].max;
            if (value < hair_settings[s].min)
                value = (int)hair_settings[s].min;
            setValue(i, s, value);
        }
    }
    reset_hair();
}
