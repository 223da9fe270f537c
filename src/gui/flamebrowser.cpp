/*
 * Builds a window with an id field and a minus and plus button for each flame slot, and turns what
 * it shows into one console command. All buttons report to action(), which tells them apart by
 * event id: words for Close and Load, numbers for the steppers. A stepper rewrites its field's
 * text and calls loadFlame(), which reads every field back, so the texts are the only record of
 * the chosen ids.
 */
#include "gui/flamebrowser.h"

#include <cstdlib>
#include <string>

#include "font.h"
#include "gui/coregui.h"
#include "gui/guicolor.h"
#include "gui/truetypefont.h"
#include "kv_console.h"
#include "kv_custom.h"
#include "kv_displays_gui.h"

// Plus buttons carry the ids 0 to 4 and minus buttons 16 to 20. The offset must stay at least
// FLAME_SLOTS, or the two ranges would overlap in action().
enum { MINUS_ID = 16 };

static int scaled(int v)
{
    return (int)(v * dpiScale);
}

// atoi() gives 0 for empty or non-numeric text, so such a field counts as an empty slot.
static int number_of(const gcn::TextField &field)
{
    return atoi(field.getText().c_str());
}

FlameBrowser::FlameBrowser(gcn::Container *parent_) : KVWindow(parent_)
{
    font = new TrueTypeFont(KV_FONTS ? KV_FONTS->slot[MEDIUM] : (int)MEDIUM);
    font->setColor(gcn::Color(0, 0, 0, 255));

    close_button = new gcn::Button("Close");
    load_button = new gcn::Button("Load");
    close_button->setActionEventId("close");
    load_button->setActionEventId("load");
    for (gcn::Button *b : {close_button, load_button}) {
        b->setFont(font);
        b->adjustSize();
        b->setBaseColor(gcn::Color(255, 255, 255, 255));
        b->addActionListener(this);
    }
    load_button->setWidth(close_button->getWidth());

    for (int i = 0; i < FLAME_SLOTS; i++) {
        plus_buttons[i].setCaption("+");
        plus_buttons[i].setActionEventId(std::to_string(i));
        minus_buttons[i].setCaption("-");
        minus_buttons[i].setActionEventId(std::to_string(i + MINUS_ID));
        for (gcn::Button *b : {&plus_buttons[i], &minus_buttons[i]}) {
            b->adjustSize();
            b->addActionListener(this);
        }
        labels[i].setCaption(std::to_string(i) + ":");
        labels[i].adjustSize();
        id_fields[i].setText("0");
        id_fields[i].setWidth(scaled(40));
        id_fields[i].setBaseColor(gui_color_grey);
        id_fields[i].addFocusListener(&modalFocusListener);
    }

    window = new gcn::Window("Flames(Ctrl+J)");
    window->setFont(font);
    window->setTitleBarHeight(scaled(30));
    window->setBaseColor(gcn::Color(255, 255, 255, 250));

    // Row 0 is measured for every row, so the columns line up. Rows stand two label heights apart:
    // at scale 1 with h = 15 they start at 20, 50, 80, 110 and 140, and the buttons follow at 170.
    // The 10 in the buttons' y is 2 * FLAME_SLOTS and must change with it.
    const int h = labels[0].getHeight();
    const int lw = labels[0].getWidth(), fw = id_fields[0].getWidth(),
              mw = minus_buttons[0].getWidth();
    for (int i = 0; i < FLAME_SLOTS; i++) {
        const int y = scaled(20) + 2 * h * i;
        id_fields[i].setHeight(id_fields[i].getFont()->getHeight() + 2);
        window->add(&labels[i], scaled(5), y);
        window->add(&id_fields[i], lw + scaled(10), y);
        window->add(&minus_buttons[i], lw + fw + scaled(15), y);
        window->add(&plus_buttons[i], lw + fw + mw + scaled(20), y);
    }
    window->add(close_button, scaled(10), scaled(20) + 10 * h);
    window->add(load_button, close_button->getWidth() + scaled(25), scaled(20) + 10 * h);
    window->resizeToContent();
    // The title in the window's font is wider than the rows: show it whole.
    const int title = font->getWidth(window->getCaption()) + 2 * scaled(10);
    if (window->getWidth() < title)
        window->setWidth(title);
}

FlameBrowser::~FlameBrowser()
{
    // The top container may be gone already; a dying window leaves a
    // container that still stands by itself.
    delete window;
    delete close_button;
    delete load_button;
    delete font;
}

void FlameBrowser::open()
{
    // Opening a window that already shows acts as Load and must not attach it twice.
    if (visible) {
        loadFlame();
        return;
    }
    attach(window, scaled(10), scaled(10));
}

void FlameBrowser::close()
{
    if (!visible)
        return;
    // A focused field taken away hears no focusLost: move the focus first
    // so that the game's keys work again.
    for (gcn::TypedTextField &field : id_fields)
        if (field.isFocused())
            close_button->requestFocus();
    detach(window);
}

int FlameBrowser::loadFlame()
{
    // Cache ids run from 1 to the count less one (0 empties the slot): the
    // count itself would name a record the cache never read.
    const int last = flame_cache_size > 0 ? flame_cache_size - 1 : 0;
    std::string args = "0";
    for (gcn::TypedTextField &field : id_fields) {
        int n = number_of(field);
        if (n < 0)
            n = 0;
        if (n > last)
            n = last;
        // The clamped id goes back into the field, so the window shows what is sent. With 100
        // records, 250 becomes 99 and -4 becomes 0.
        field.setText(std::to_string(n));
        args += " " + field.getText();
    }
    return api_loadflame(args.c_str());
}

void FlameBrowser::action(const gcn::ActionEvent &event)
{
    const std::string &id = event.getId();
    if (run_action(
            id, {{"close", [] { disp_flame_browser_close(); }}, {"load", [this] { loadFlame(); }}}))
        return;
    char *end = nullptr;
    const long v = strtol(id.c_str(), &end, 10);
    // An empty id leaves *end at the terminator just as a whole number does, so it needs its own
    // test.
    if (id.empty() || *end)
        return;
    if (v >= 0 && v < FLAME_SLOTS) {
        // Plus wraps at the top: with 100 records, 99 steps to 0.
        const int n = number_of(id_fields[v]) + 1;
        id_fields[v].setText(std::to_string(n < flame_cache_size ? n : 0));
        loadFlame();
    } else if (v >= MINUS_ID && v < MINUS_ID + FLAME_SLOTS) {
        gcn::TextField &field = id_fields[v - MINUS_ID];
        int n = number_of(field);
        // Minus wraps at the bottom: with 100 records, 0 becomes 100 and then 99. With no records
        // it gives -1, which loadFlame() raises to 0.
        if (n == 0)
            n = flame_cache_size;
        field.setText(std::to_string(n - 1));
        loadFlame();
    }
}
