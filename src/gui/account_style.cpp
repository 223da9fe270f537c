/*
 * Creates the widgets of the account windows with shared colours and sizes, and looks up and wraps
 * their text. The factories take positions and sizes in layout units, which put scales through px
 * before adding the widget to the panel. Captions start empty and are filled in by the window.
 * Widgets and fonts are created with new and handed to the caller, who must delete them and keep a
 * font alive while a widget uses it.
 */
#include "gui/account_style.h"

#include <cstring>

#include <guichan/widgets/container.hpp>

#include "font.h"
#include "gui/buttonmodern.h"
#include "gui/checkboxmodern.h"
#include "gui/coregui.h"
#include "gui/kvlabel.h"
#include "gui/textboxmodern.h"
#include "gui/textfieldmodern.h"
#include "gui/truetypefont.h"
#include "kv_localize.h"
#include "options.h"
#include "sdl.h"
#include "string_util.h"
#include "unicode.h"

namespace account_style
{

// The fraction is cut off: 15 units at scale 1.5 are 22.5 and give 22.
int px(float units)
{
    return (int)(units * dpiScale);
}

// Makes a new font on each call, owned by the caller. Without a font table, the slot number itself
// is passed on.
TrueTypeFont *font(int slot)
{
    TrueTypeFont *f = new TrueTypeFont(KV_FONTS ? KV_FONTS->slot[slot] : slot);
    f->setColor(text);
    return f;
}

// Tries the loaded localisation, then the built-in texts, then falls back to the key. The pointer
// refers to the row's own string or to key, so it is valid only as long as that is.
const char *text_of(const char *key)
{
    const localize_t *row = localization ? localization->getLocalize(key) : nullptr;
    if (row)
        return row->text.c_str();
    for (int i = 0; i < LOCALIZE_TEXTS; i++)
        if (default_local[i].key == key)
            return default_local[i].text.c_str();
    return key;
}

gcn::Container *panel_box()
{
    auto *p = new gcn::Container();
    p->setOpaque(true);
    p->setBaseColor(panel);
    p->setSize(px(400), px(650));
    return p;
}

// The free width is split 85 to 15: at 1920 x 1080 and scale 1, x is 1520 * 0.85 = 1292 and y is
// 430 / 2 = 215. A screen smaller than the panel gives negative offsets.
void place(gcn::Container *parent, gcn::Container *p)
{
    int x = (int)((options[OPT_WIDTH].value - 400 * dpiScale) * 0.85f);
    int y = (int)((options[OPT_HEIGHT].value - 650 * dpiScale) * 0.5f);
    parent->add(p, x, y);
}

// Puts widget on the panel at (x, y), w by h units.
template <typename W> static W *put(gcn::Container *panel, W *widget, int x, int y, int w, int h)
{
    widget->setDimension(gcn::Rectangle(px(x), px(y), px(w), px(h)));
    panel->add(widget);
    return widget;
}

// The panel's base; the border colour under the pointer, the focus one
// while pressed.
static void button_colours(gcn::ButtonModern *b)
{
    b->setBaseColor(base);
    b->setHoverColor(border);
    b->setPressedColor(focus);
}

// At x 310 and 40 wide it ends at 350, level with the right edge of a field placed at 50 and 300
// wide.
gcn::ButtonModern *show_button(gcn::Container *p, Texture2 *image, gcn::ActionListener *listener,
                               int y)
{
    auto *b = new gcn::ButtonModern(image, px(24), px(24));
    b->setActionEventId("show");
    b->addActionListener(listener);
    button_colours(b);
    return put(p, b, 310, y, 40, 40);
}

gcn::TextFieldModern *field(gcn::Container *panel, TrueTypeFont *f, int x, int y, int w, int h)
{
    auto *t = new gcn::TextFieldModern("");
    t->setFont(f);
    t->setScale(0.7f);
    t->setPadding(px(15), px(15));
    t->setBorder(1);
    t->setBorderColor(border);
    t->setBaseColor(base);
    t->setBackgroundColor(base);
    t->setFocusedBackgroundColor(focus);
    t->setForegroundColor(text);
    return put(panel, t, x, y, w, h);
}

static gcn::ButtonModern *plain_button(gcn::Container *panel, TrueTypeFont *f, const char *id,
                                       gcn::ActionListener *listener, int x, int y, int w, int h)
{
    auto *b = new gcn::ButtonModern("");
    b->setActionEventId(id);
    b->addActionListener(listener);
    b->setFont(f);
    button_colours(b);
    b->setForegroundColor(text);
    return put(panel, b, x, y, w, h);
}

gcn::ButtonModern *button(gcn::Container *panel, TrueTypeFont *f, const char *id,
                          gcn::ActionListener *listener, int x, int y, int w, int h)
{
    return plain_button(panel, f, id, listener, x, y, w, h);
}

// A plain button reduced to its text: no filled background and a smaller scale.
gcn::ButtonModern *link(gcn::Container *panel, TrueTypeFont *f, const char *id,
                        gcn::ActionListener *listener, int x, int y, int w, int h)
{
    gcn::ButtonModern *b = plain_button(panel, f, id, listener, x, y, w, h);
    b->setTextButton(true);
    b->setOpaque(false);
    b->setScale(0.65f);
    return b;
}

gcn::CheckboxModern *checkbox(gcn::Container *panel, int x, int y, int w, int h)
{
    auto *c = new gcn::CheckboxModern();
    c->setBaseColor(base);
    c->setHoverColor(border);
    c->setBorderColor(border);
    c->setForegroundColor(text);
    return put(panel, c, x, y, w, h);
}

KVLabel *label(gcn::Container *panel, TrueTypeFont *f, int x, int y, int w, int h, float scale,
               bool centred)
{
    auto *l = new KVLabel("");
    l->setFont(f);
    l->SetScale(scale);
    l->setForegroundColor(text);
    l->setAlignment(centred ? gcn::Graphics::CENTER : gcn::Graphics::LEFT);
    return put(panel, l, x, y, w, h);
}

// Shows messages only: neither editable nor enabled, so it takes no input.
gcn::TextboxModern *errorbox(gcn::Container *panel, TrueTypeFont *f, int x, int y, int w, int h)
{
    auto *t = new gcn::TextboxModern();
    t->setFont(f);
    t->setForegroundColor(text);
    t->setEditable(false);
    t->setEnabled(false);
    t->setOpaque(false);
    t->setAlignment(gcn::Graphics::CENTER);
    return put(panel, t, x, y, w, h);
}

// Converts to UTF-16, breaks the lines there and converts back, so width counts 16-bit units and
// not bytes. Null and empty input give an empty string.
std::string wrapped(const char *src, int width)
{
    if (!src || !*src)
        return "";
    unsigned short utf16[1024], lines[1024];
    utf82unicode(utf16, src, (int)strlen(src), 1024);
    unibuf2lines(utf16, width, lines, 1024);
    // Room for three bytes for each of 1023 units and the terminator, 3070 in all. The buffer is
    // shared between calls, but the caller gets a copy as a string.
    static char out[3 * 1023 + 1];
    out[0] = 0;
    utf162char(out, lines, 1023);
    return out;
}

} // namespace account_style
