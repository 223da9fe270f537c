#include "gui/flameforge.h"

#include <cstdlib>
#include <cstring>

#include "downloader.h"
#include "gui/coregui.h"
#include "gui/gcnx/textfield.hpp"
#include "gui/guicolor.h"
#include "kv_displays_gui.h"
#include "struct.h"
#include "urlencode.h"

enum { EMIT_AMOUNT = 20, PLUS_ID = 128, MINUS_ID = 256 };

static custom_flame_t *edited_flame()
{
    player_t *p = get_player(0);
    return p ? &p->custom.flame_items[0] : nullptr;
}

static bool flame_is_empty(const custom_flame_t *f)
{
    for (int i = 0; i < FLAME_PARAMS; i++)
        if (f->raw[i] != 0)
            return false;
    return true;
}

// The value the sliders start from: the player's own flame, or the
// table's default where the slot holds none.
static int start_value(const custom_flame_t *f, int i)
{
    if (!f || flame_is_empty(f))
        return (int)flames[i].def;
    return f->raw[i];
}

static int scaled(int v)
{
    return (int)(v * dpiScale);
}

FlameForge::FlameForge(gcn::Container *parent_) : KVWindow(parent_)
{
    cancel_button = new gcn::Button("cancel");
    create_button = new gcn::Button("create");
    for (gcn::Button *b : {cancel_button, create_button}) {
        b->setActionEventId(b->getCaption());
        b->adjustSize();
        b->addActionListener(this);
    }

    name_field = new gcn::TypedTextField("my zawesome flame");
    name_field->setWidth(scaled(180));
    name_field->setBaseColor(gui_color_grey);
    name_field->addFocusListener(&modalFocusListener);

    window = new gcn::Window("Flame Forge (Ctrl + L)");
    window->setTitleBarHeight(scaled(24));

    // Building the window only reads the flame: a rebuild of the GUI (a
    // language or graphics change) must not reset what the player made.
    const custom_flame_t *flame = edited_flame();
    int height[FLAME_TABS] = {0};
    for (int i = 0; i < FLAME_PARAMS; i++) {
        const ParamRow r = row(i);
        param_row_make(r, flames[i].min, flames[i].max, std::to_string(i),
                       std::to_string(i + PLUS_ID), std::to_string(i + MINUS_ID), this, dpiScale);
        param_row_show(r, flames[i].name, start_value(flame, i));
        int &y = height[flames[i].group];
        param_row_place(r, &tabs[flames[i].group], y, scaled(5), dpiScale);
        y += labels[i].getHeight();
    }

    int h = 0;
    for (int y : height)
        h = y > h ? y : h;
    h += scaled(40);
    tabbed_area = new gcn::TabbedArea();
    tabbed_area->setSize(scaled(310), h);
    std::string captions[FLAME_TABS];
    for (int t = 0; t < FLAME_TABS; t++)
        captions[t] = flames_cat[t].name;
    tabbed_pages_add(tabbed_area, tabs, captions, FLAME_TABS);

    window->add(tabbed_area, 0, 0);
    window->add(name_field, scaled(5), h + scaled(10));
    const int buttons_y = h + scaled(10) + name_field->getHeight() + scaled(10);
    window->add(cancel_button, scaled(5), buttons_y);
    window->add(create_button, scaled(5) + cancel_button->getWidth() + scaled(10), buttons_y);
    window->resizeToContent();
}

FlameForge::~FlameForge()
{
    // The top container may be gone already; a dying window leaves a
    // container that still stands by itself.
    delete window;
    delete tabbed_area;
    delete cancel_button;
    delete create_button;
    delete name_field;
}

ParamRow FlameForge::row(int i)
{
    return {&sliders[i], &minus_buttons[i], &plus_buttons[i], &labels[i]};
}

void FlameForge::showRaw(int i)
{
    const custom_flame_t *flame = edited_flame();
    if (flame)
        param_row_show(row(i), flames[i].name, flame->raw[i]);
}

void FlameForge::open()
{
    custom_flame_t *flame = edited_flame();
    if (!visible) {
        attach(window, scaled(5), scaled(5));
        // The editor edits the flame the player wears now: one loaded from
        // the item file or the flame browser since the sliders were set
        // shows on them instead of being overwritten by them.
        if (flame && !flame_is_empty(flame))
            for (int i = 0; i < FLAME_PARAMS; i++)
                showRaw(i);
    }
    if (!flame)
        return;
    if (flame->raw[EMIT_AMOUNT] == 0) {
        set_flame(flame, EMIT_AMOUNT, 30);
        param_row_show(row(EMIT_AMOUNT), flames[EMIT_AMOUNT].name, 30);
    }
    for (int i = 0; i < FLAME_PARAMS; i++)
        set_flame(flame, i, (float)sliders[i].getValue());
    get_worldstate()->flame_playback = 1;
}

void FlameForge::close()
{
    if (!visible)
        return;
    // A focused field taken away hears no focusLost: move the focus first
    // so that the game's keys work again.
    if (name_field->isFocused())
        cancel_button->requestFocus();
    detach(window);
    get_worldstate()->flame_playback = 0;
}

std::string FlameForge::pageAddress()
{
    // Built whole and encoded: the typed name must not add fields of its
    // own to the query, and a long name must not cut off the flame.
    std::string url = std::string(web_host()) +
                      "/kavo_flame.php?preview=1&name=" + url_encoded(name_field->getText());
    const custom_flame_t *flame = edited_flame();
    for (int i = 0; flame && i < FLAME_PARAMS; i++)
        url += std::string("&") + flames[i].name + "=" + std::to_string(flame->raw[i]);
    return url;
}

void FlameForge::action(const gcn::ActionEvent &event)
{
    const std::string &id = event.getId();
    if (run_action(id, {{"cancel", [] { disp_menu_toggle(); }},
                        {"create", [this] { item_page_open("flame", pageAddress()); }}}))
        return;
    custom_flame_t *flame = edited_flame();
    char *end = nullptr;
    const long v = strtol(id.c_str(), &end, 10);
    if (!flame || id.empty() || *end)
        return;
    if (v >= 0 && v < FLAME_PARAMS) {
        set_flame(flame, (int)v, (float)sliders[v].getValue());
        param_row_caption(row((int)v), flames[v].name, flame->raw[v]);
        return;
    }
    int i, step;
    if (v >= PLUS_ID && v < PLUS_ID + FLAME_PARAMS) {
        i = (int)v - PLUS_ID;
        step = 1;
    } else if (v >= MINUS_ID && v < MINUS_ID + FLAME_PARAMS) {
        i = (int)v - MINUS_ID;
        step = -1;
    } else {
        return;
    }
    int value = flame->raw[i] + step;
    if (value > flames[i].max)
        value = (int)flames[i].max;
    if (value < flames[i].min)
        value = (int)flames[i].min;
    set_flame(flame, i, (float)value);
    showRaw(i);
}
