/*
 * Builds the slider rows and tabbed pages from widgets the caller supplies, switches modal state
 * with keyboard focus and opens web pages. A row goes through param_row_make first, because
 * param_row_place reads the slider's width to position the rest. After that, param_row_show or
 * param_row_caption refreshes what the row displays.
 */
#include "gui/item_editor.h"

#include <cstdio>

#include <guichan/widgets/button.hpp>
#include <guichan/widgets/container.hpp>
#include <guichan/widgets/label.hpp>
#include <guichan/widgets/slider.hpp>
#include <guichan/widgets/tab.hpp>
#include <guichan/widgets/tabbedarea.hpp>

#include "downloader.h"
#include "kv_console.h"
#include "kv_displays_gui.h"
#include "sdl.h"
#include "string_util.h"

void param_row_make(const ParamRow &row, float min, float max, const std::string &slider_id,
                    const std::string &plus_id, const std::string &minus_id,
                    gcn::ActionListener *listener, float scale)
{
    row.slider->setScale(min, max);
    row.slider->setSize((int)(60 * scale), (int)(10 * scale));
    row.slider->setMarkerLength((int)(10 * scale));
    // Whole steps match the caption, which prints the value as an integer.
    row.slider->setStepLength(1.0);
    row.slider->setActionEventId(slider_id);
    row.slider->addActionListener(listener);
    struct {
        gcn::Button *b;
        const char *caption;
        const std::string &id;
    } buttons[] = {{row.plus, "+", plus_id}, {row.minus, "-", minus_id}};
    for (auto &b : buttons) {
        b.b->setCaption(b.caption);
        b.b->setSize((int)(10 * scale), (int)(15 * scale));
        b.b->setActionEventId(b.id);
        b.b->addActionListener(listener);
    }
}

// At scale 1 the slider is 60 wide and starts at 5, so "-" lands at 70, "+" at 80 and the caption
// at 93.
void param_row_place(const ParamRow &row, gcn::Container *page, int y, int slider_dy, float scale)
{
    const int sw = row.slider->getWidth();
    page->add(row.slider, (int)(5 * scale), y + slider_dy);
    page->add(row.minus, sw + (int)(10 * scale), y);
    page->add(row.plus, sw + (int)(20 * scale), y);
    page->add(row.caption, sw + (int)(33 * scale), y);
}

// The area keeps pointers to the elements of pages, so the array must outlive its use there.
void tabbed_pages_add(gcn::TabbedArea *area, gcn::Container *pages, const std::string *captions,
                      int count)
{
    for (int i = 0; i < count; i++) {
        pages[i].setOpaque(true);
        area->addTab(captions[i], &pages[i]);
    }
    // The bar's height is read from a tab, so the pages are added before they are sized. A 200 x
    // 150 area with a 20 px tab gives pages of 198 x 128.
    const gcn::Tab *tab = area->getSelectedTab();
    const int bar = tab ? tab->getHeight() : 0;
    for (int i = 0; i < count; i++)
        pages[i].setSize(area->getWidth() - 2, area->getHeight() - bar - 2);
}

void param_row_caption(const ParamRow &row, const char *name, int value)
{
    char text[128];
    // Text beyond 127 characters is cut off.
    snprintf(text, sizeof text, "%s: %i", name, value);
    row.caption->setCaption(text);
    row.caption->adjustSize();
}

void param_row_show(const ParamRow &row, const char *name, int value)
{
    param_row_caption(row, name, value);
    row.slider->setValue(value);
}

ModalFocusListener modalFocusListener;

void ModalFocusListener::focusGained(const gcn::Event &)
{
    set_modal(1);
}

void ModalFocusListener::focusLost(const gcn::Event &)
{
    set_modal(0);
}

void item_page_open(const char *page, const std::string &url)
{
    // An empty host ends the call here, leaving url unused.
    if (!*web_host()) {
        console_print(va("The %s page needs the setting webhost (custom.cfg).", page), 4);
        return;
    }
    LaunchWebPage(url.c_str(), nullptr);
}
