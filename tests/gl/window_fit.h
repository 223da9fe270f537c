// The fit of a window's widgets, measured as the player sees them: every
// caption within its widget, no two visible widgets of one container over
// each other, every widget within its parent and every window on the
// screen. The GUI root's top container is walked as it stands, so a window
// counts once it is built, whoever built it.
#pragma once

#include <SDL_ttf.h>

#include <guichan/basiccontainer.hpp>
#include <guichan/widgets/button.hpp>
#include <guichan/widgets/checkbox.hpp>
#include <guichan/widgets/container.hpp>
#include <guichan/widgets/icon.hpp>
#include <guichan/widgets/label.hpp>
#include <guichan/widgets/listbox.hpp>
#include <guichan/listmodel.hpp>
#include <guichan/widgets/radiobutton.hpp>
#include <guichan/widgets/scrollarea.hpp>
#include <guichan/widgets/textbox.hpp>
#include <guichan/widgets/textfield.hpp>
#include <guichan/widgets/window.hpp>

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <list>
#include <typeinfo>
#include <sstream>
#include <string>
#include <vector>

#include "font_ttf.h"
#include "gui/buttonmodern.h"
#include "gui/kvbutton.h"
#include "gui/kvlabel.h"
#include "gui/kvuiimage.h"
#include "gui/truetypefont.h"
#include <utf8.h>

namespace kvtest
{

// The children of a container, in drawing order. The widget library keeps
// them protected; a member pointer named through a derived class reads them.
struct ChildrenOf : gcn::BasicContainer {
    static const std::list<gcn::Widget *> &of(gcn::BasicContainer *c)
    {
        static std::list<gcn::Widget *> gcn::BasicContainer::*list = &ChildrenOf::mWidgets;
        return c->*list;
    }
};

struct Box {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
    bool meets(const Box &o) const
    {
        return !empty() && !o.empty() && x < o.x + o.w && o.x < x + w && y < o.y + o.h &&
               o.y < y + h;
    }
    bool inside(const Box &o) const
    {
        return x >= o.x && y >= o.y && x + w <= o.x + o.w && y + h <= o.y + o.h;
    }
};

inline std::ostream &operator<<(std::ostream &os, const Box &b)
{
    return os << b.w << "x" << b.h << "+" << b.x << "+" << b.y;
}

// The rows of pixels a text inks in a font-table row, from the top of its
// line: a label draws nothing else, so its neighbours may use the rest of
// its line.
inline bool ink_rows(int font, const std::string &text, int &top, int &bottom)
{
    if (font < 0 || font >= TTF_FONT_ROWS || !ttf_fonts[font].font)
        return false;
    TTF_Font *f = ttf_fonts[font].font;
    const float scale = ttf_fonts[font].scale;
    const int ascent = TTF_FontAscent(f);
    int hi = -100000, lo = 100000;
    std::vector<uint32_t> codes;
    utf8::unchecked::utf8to32(text.begin(), text.end(), std::back_inserter(codes));
    for (uint32_t c : codes) {
        int minx, maxx, miny, maxy, adv;
        if (c == ' ' || TTF_GlyphMetrics32(f, c, &minx, &maxx, &miny, &maxy, &adv) != 0)
            continue;
        hi = std::max(hi, maxy);
        lo = std::min(lo, miny);
    }
    if (hi < lo)
        return false;
    top = (int)((float)(ascent - hi) * scale);
    bottom = (int)((float)(ascent - lo) * scale + 0.999f);
    return true;
}

// What a widget shows as its caption: "" for widgets without one.
inline std::string caption_of(gcn::Widget *w)
{
    if (auto *b = dynamic_cast<gcn::Button *>(w))
        return b->getCaption();
    if (auto *l = dynamic_cast<gcn::Label *>(w))
        return l->getCaption();
    if (auto *c = dynamic_cast<gcn::CheckBox *>(w))
        return c->getCaption();
    if (auto *r = dynamic_cast<gcn::RadioButton *>(w))
        return r->getCaption();
    if (auto *win = dynamic_cast<gcn::Window *>(w))
        return win->getCaption();
    return "";
}

inline int font_row(gcn::Widget *w)
{
    auto *f = dynamic_cast<TrueTypeFont *>(w->getFont());
    return f ? f->getFontId() : -1;
}

// Widgets drawn as a backdrop: the windows put their controls on them.
inline bool is_backdrop(gcn::Widget *w)
{
    return dynamic_cast<gcn::Icon *>(w) || dynamic_cast<KVUiImage *>(w);
}

class FitCheck
{
  public:
    explicit FitCheck(Box screen) : screen_(screen) {}

    // Misfits of windows named from prefix whose text holds what are
    // intended there.
    void allow(const std::string &prefix, const std::string &what)
    {
        allowed_.push_back({prefix, what});
    }

    // Walks one window (a child of the top container) named name.
    void window(const std::string &name, gcn::Widget *win)
    {
        const Box b = drawn(win).box;
        if (!b.empty() && !b.inside(screen_))
            report(name, win, "runs off the screen: " + str(b) + " on " + str(screen_));
        walk(name, win);
    }

    std::string text() const
    {
        std::string all;
        for (auto &m : misfits_)
            all += m + "\n";
        return all;
    }

    // The widgets one display put into the top container are one window
    // too: none of them may lie over another.
    void apart(const std::string &name, const std::vector<gcn::Widget *> &parts)
    {
        std::vector<Drawn> looks;
        for (gcn::Widget *k : parts)
            looks.push_back(drawn(k));
        for (size_t i = 0; i < parts.size(); i++)
            for (size_t j = i + 1; j < parts.size(); j++)
                if (!placed_on(parts[i], looks[i], parts[j], looks[j]) &&
                    !shadow(parts[i], looks[i], parts[j], looks[j]) && looks[i].meets(looks[j]))
                    report(name, parts[i],
                           "over " + kind(parts[j]) +
                               (caption_of(parts[j]).empty()
                                    ? ""
                                    : " \"" + caption_of(parts[j]) + "\"") +
                               " (" + str(looks[i].box) + " and " + str(looks[j].box) + ")");
    }

  private:
    template <typename T> static std::string str(const T &v)
    {
        std::ostringstream os;
        os << v;
        return os.str();
    }

    void report(const std::string &name, gcn::Widget *w, const std::string &what)
    {
        std::string id = w->getId().empty() ? "" : " #" + w->getId();
        std::string cap = caption_of(w);
        for (auto &a : allowed_)
            if (name.compare(0, a.first.size(), a.first) == 0 &&
                what.find(a.second) != std::string::npos)
                return;
        misfits_.push_back(name + ": " + kind(w) + id + (cap.empty() ? "" : " \"" + cap + "\"") +
                           ": " + what);
    }

    static std::string kind(gcn::Widget *w)
    {
        int status = 0;
        char *name = abi::__cxa_demangle(typeid(*w).name(), nullptr, nullptr, &status);
        std::string out = status == 0 && name ? name : typeid(*w).name();
        free(name);
        return out;
    }

    // What a widget draws, absolute: its whole box, or for a label the
    // pixels its text inks (a label draws nothing else, so a neighbour may
    // use the rest of its line).
    struct Drawn {
        Box box;
        std::vector<unsigned char> ink; // box.w * box.h, empty: the whole box
        bool at(int x, int y) const
        {
            return ink.empty() || ink[(size_t)(y - box.y) * box.w + (x - box.x)] != 0;
        }
        // Pixels both ink. The captions of 20-pixel rows in a 24-pixel font
        // share the band of one row's descenders and the next one's
        // ascenders: the tip of a "p" touching the tip of a "d" (a pixel or
        // two) reads well, a caption run into another does not.
        int shared(const Drawn &o) const
        {
            if (!box.meets(o.box))
                return 0;
            const int x0 = std::max(box.x, o.box.x),
                      x1 = std::min(box.x + box.w, o.box.x + o.box.w);
            const int y0 = std::max(box.y, o.box.y),
                      y1 = std::min(box.y + box.h, o.box.y + o.box.h);
            int n = 0;
            for (int y = y0; y < y1; y++)
                for (int x = x0; x < x1; x++)
                    if (at(x, y) && o.at(x, y))
                        n++;
            return n;
        }
        bool meets(const Drawn &o) const
        {
            const int n = shared(o);
            return n > ((ink.empty() || o.ink.empty()) ? 0 : 2);
        }
    };

    // The same text drawn again a pixel or two off, in another colour, is
    // the shadow of the first.
    static bool shadow(gcn::Widget *a, const Drawn &da, gcn::Widget *b, const Drawn &db)
    {
        auto *ta = dynamic_cast<gcn::TextBox *>(a), *tb = dynamic_cast<gcn::TextBox *>(b);
        return ta && tb && ta->getText() == tb->getText() && std::abs(da.box.x - db.box.x) <= 2 &&
               std::abs(da.box.y - db.box.y) <= 2;
    }

    static Drawn drawn(gcn::Widget *w)
    {
        int x, y;
        w->getAbsolutePosition(x, y);
        Drawn d;
        d.box = Box{x, y, w->getWidth(), w->getHeight()};
        if (auto *t = dynamic_cast<gcn::TextBox *>(w)) {
            // A clear text box with no text draws nothing.
            const bool clear = !t->isOpaque() || t->getBackgroundColor().a == 0;
            if (clear && t->getText().find_first_not_of(" \n") == std::string::npos)
                d.box = Box{};
            return d;
        }
        if (auto *c = dynamic_cast<gcn::Container *>(w)) {
            // A clear container only holds its children.
            if (!c->isOpaque() || c->getBaseColor().a == 0)
                d.box = Box{};
            return d;
        }
        auto *l = dynamic_cast<gcn::Label *>(w);
        if (!l)
            return d;
        if (auto *kl = dynamic_cast<KVLabel *>(l)) {
            // Drawn scaled, as KVLabel::draw places it.
            const std::string cap = kl->getCaption();
            const float sc = kl->getScale();
            int top, bottom;
            if (cap.empty() || !ink_rows(font_row(w), cap, top, bottom)) {
                d.box = Box{};
                return d;
            }
            const int cw = w->getFont()->getWidth(cap);
            int tx = 0;
            if (kl->getAlignment() == gcn::Graphics::RIGHT)
                tx = (int)((float)w->getWidth() - (float)cw * sc);
            else if (kl->getAlignment() == gcn::Graphics::CENTER)
                tx = (int)((float)(w->getWidth() / 2) - (float)(cw / 2) * sc);
            const int ty =
                (int)((float)(w->getHeight() / 2) - sc * (float)(w->getFont()->getHeight() / 2));
            d.box = Box{x + tx, y + ty + (int)((float)top * sc), (int)((float)cw * sc + 0.999f),
                        (int)((float)(bottom - top) * sc + 0.999f)};
            return d;
        }
        const std::string cap = l->getCaption();
        const int row = font_row(w);
        if (cap.empty() || row < 0 || row >= TTF_FONT_ROWS || !ttf_fonts[row].font) {
            d.box = Box{};
            return d;
        }
        const int line = w->getFont()->getHeight();
        const int tw = w->getFont()->getWidth(cap);
        int tx = x;
        if (l->getAlignment() == gcn::Graphics::CENTER)
            tx = x + w->getWidth() / 2 - tw / 2;
        else if (l->getAlignment() == gcn::Graphics::RIGHT)
            tx = x + w->getWidth() - tw;
        const int ty = y + w->getHeight() / 2 - line / 2;
        if (ttf_fonts[row].scale != 1.0f) {
            int top, bottom;
            if (!ink_rows(row, plain(cap), top, bottom))
                d.box = Box{};
            else
                d.box = Box{tx, ty + top, tw, bottom - top};
            return d;
        }
        // The glyph cache's own images, each at the pen, the pen moved on by
        // its width. A pixel at least half opaque counts as ink.
        std::vector<uint32_t> codes;
        const std::string text = plain(cap);
        utf8::unchecked::utf8to32(text.begin(), text.end(), std::back_inserter(codes));
        std::vector<SDL_Surface *> glyphs;
        int total = 0;
        for (uint32_t c : codes) {
            glyph_t *g = c < 65535 ? get_glyph(row, (int)c) : nullptr;
            SDL_Surface *img = g ? g->surface : nullptr;
            glyphs.push_back(img);
            if (img)
                total += img->w;
        }
        d.box = Box{tx, ty, std::max(total, 1), std::max(line, 1)};
        d.ink.assign((size_t)d.box.w * d.box.h, 0);
        int pen = 0;
        for (SDL_Surface *img : glyphs) {
            if (!img)
                continue;
            SDL_LockSurface(img);
            for (int r = 0; r < img->h && r < d.box.h; r++)
                for (int c = 0; c < img->w; c++) {
                    Uint32 px = ((Uint32 *)((unsigned char *)img->pixels + r * img->pitch))[c];
                    Uint8 cr, cg, cb, ca;
                    SDL_GetRGBA(px, img->format, &cr, &cg, &cb, &ca);
                    if (ca >= 128)
                        d.ink[(size_t)r * d.box.w + pen + c] = 1;
                }
            SDL_UnlockSurface(img);
            pen += img->w;
        }
        // Down to the inked pixels.
        int x0 = d.box.w, x1 = -1, y0 = d.box.h, y1 = -1;
        for (int r = 0; r < d.box.h; r++)
            for (int c = 0; c < d.box.w; c++)
                if (d.ink[(size_t)r * d.box.w + c]) {
                    x0 = std::min(x0, c);
                    x1 = std::max(x1, c);
                    y0 = std::min(y0, r);
                    y1 = std::max(y1, r);
                }
        if (x1 < 0) {
            d.box = Box{};
            d.ink.clear();
            return d;
        }
        Drawn t;
        t.box = Box{d.box.x + x0, d.box.y + y0, x1 - x0 + 1, y1 - y0 + 1};
        t.ink.resize((size_t)t.box.w * t.box.h);
        for (int r = 0; r < t.box.h; r++)
            for (int c = 0; c < t.box.w; c++)
                t.ink[(size_t)r * t.box.w + c] = d.ink[(size_t)(r + y0) * d.box.w + c + x0];
        return t;
    }

    // Where a widget prints its caption: the line's top left, the scale,
    // whether x is the left end (else the text is centred or right-aligned
    // and only its width counts), and the room it is clipped to.
    struct Print {
        int x = 0, y = 0;
        float scale = 1.0f;
        bool from_left = false;
        int room_w = 0, room_h = 0;
    };

    static Print print_of(gcn::Widget *w)
    {
        Print p;
        p.room_w = w->getWidth();
        p.room_h = w->getHeight();
        const int line = w->getFont()->getHeight();
        if (auto *b = dynamic_cast<KVButton *>(w)) {
            p.x = p.y = (int)b->getSpacing();
            p.scale = b->getScale();
            p.from_left = b->getAlignment() == gcn::Graphics::LEFT;
        } else if (auto *m = dynamic_cast<gcn::ButtonModern *>(w)) {
            p.scale = m->getScale();
            p.y = (int)(((float)p.room_h - (float)line * p.scale) * 0.5f);
        } else if (auto *win = dynamic_cast<gcn::Window *>(w)) {
            p.room_h = (int)win->getTitleBarHeight() - 1;
            p.y = ((int)win->getTitleBarHeight() - line) / 2;
        } else if (dynamic_cast<gcn::CheckBox *>(w) || dynamic_cast<gcn::RadioButton *>(w)) {
            p.x = p.room_h + p.room_h / 2 - 2;
            p.from_left = true;
        } else if (auto *l = dynamic_cast<KVLabel *>(w)) {
            p.scale = l->getScale();
            p.y = (int)((float)(p.room_h / 2) - p.scale * (float)(line / 2));
        } else {
            p.y = p.room_h / 2 - line / 2;
        }
        return p;
    }

    // text without its colour codes ("^NN", "%NNN").
    static std::string plain(const std::string &text)
    {
        std::string out;
        for (size_t i = 0; i < text.size(); i++) {
            const int digits = text[i] == '^' ? 2 : text[i] == '%' ? 3 : 0;
            bool code = digits > 0 && i + digits < text.size();
            for (int d = 1; code && d <= digits; d++)
                code = isdigit((unsigned char)text[i + d]) != 0;
            if (code)
                i += digits;
            else
                out += text[i];
        }
        return out;
    }

    // Width and inked rows (from the line's top) of a caption in font row
    // font, following its font changes ("~NN"); colour codes take no room.
    static bool measure(int font, const std::string &text, int &width, int &top, int &bottom)
    {
        width = 0;
        top = 100000;
        bottom = -100000;
        size_t i = 0;
        int row = font;
        auto run_end = [&](size_t from) {
            size_t j = from;
            while (j < text.size() &&
                   !(text[j] == '~' && j + 2 < text.size() && isdigit((unsigned char)text[j + 1]) &&
                     isdigit((unsigned char)text[j + 2])))
                j++;
            return j;
        };
        while (i <= text.size()) {
            size_t j = run_end(i);
            const std::string run = plain(text.substr(i, j - i));
            if (!run.empty()) {
                TrueTypeFont f(row);
                width += f.getWidth(run);
                int t, b;
                if (ink_rows(row, run, t, b)) {
                    top = std::min(top, t);
                    bottom = std::max(bottom, b);
                }
            }
            if (j >= text.size())
                break;
            const int n = (text[j + 1] - '0') * 10 + (text[j + 2] - '0');
            if (n >= 1 && n < TTF_FONT_ROWS)
                row = n;
            i = j + 3;
        }
        return bottom >= top;
    }

    void caption(const std::string &name, gcn::Widget *w)
    {
        const std::string cap = caption_of(w);
        int tw, top, bottom;
        if (cap.empty() || !w->getFont() || font_row(w) < 0 ||
            !measure(font_row(w), cap, tw, top, bottom))
            return;
        const Print p = print_of(w);
        const int x1 = (p.from_left ? p.x : 0) + (int)((float)tw * p.scale + 0.999f);
        const int y0 = p.y + (int)((float)top * p.scale),
                  y1 = p.y + (int)((float)bottom * p.scale + 0.999f);
        if (x1 > p.room_w || y0 < 0 || y1 > p.room_h)
            report(name, w,
                   "caption inks " + std::to_string(x1) + " x " + std::to_string(y0) + ".." +
                       std::to_string(y1) + " in " + std::to_string(p.room_w) + "x" +
                       std::to_string(p.room_h));
    }

    // Every entry of a list box fits the width the list shows.
    void entries(const std::string &name, gcn::ListBox *list)
    {
        gcn::ListModel *model = list->getListModel();
        if (!model || !list->getFont())
            return;
        int room = list->getWidth();
        if (auto *area = dynamic_cast<gcn::ScrollArea *>(list->getParent()))
            room = std::min(room, area->getChildrenArea().width);
        for (int i = 0; i < model->getNumberOfElements(); i++) {
            const std::string entry = model->getElementAt(i);
            // The list prints each entry one pixel in from its left.
            const int w = 1 + list->getFont()->getWidth(entry);
            if (w > room)
                report(name, list,
                       "entry \"" + entry + "\" " + std::to_string(w) + " wide in " +
                           std::to_string(room));
        }
    }

    void walk(const std::string &name, gcn::Widget *w)
    {
        caption(name, w);
        if (auto *list = dynamic_cast<gcn::ListBox *>(w))
            entries(name, list);
        // A field lower than its font draws no text and, at height 0, is
        // not there at all for the pointer.
        if (auto *f = dynamic_cast<gcn::TextField *>(w))
            if (f->getFont() && f->getHeight() < f->getFont()->getHeight())
                report(name, w,
                       "text field " + std::to_string(f->getHeight()) + " high for a " +
                           std::to_string(f->getFont()->getHeight()) + "-pixel font");
        auto *c = dynamic_cast<gcn::BasicContainer *>(w);
        if (!c)
            return;
        // A scroll area's content is clipped to it: it may be larger.
        const bool scrolls = dynamic_cast<gcn::ScrollArea *>(w) != nullptr;
        gcn::Rectangle area = c->getChildrenArea();
        int ax, ay;
        w->getAbsolutePosition(ax, ay);
        Box inner{ax + area.x, ay + area.y, area.width, area.height};
        std::vector<gcn::Widget *> shown;
        for (gcn::Widget *k : ChildrenOf::of(c))
            if (k->isVisible())
                shown.push_back(k);
        std::vector<Drawn> looks;
        if (!scrolls)
            for (gcn::Widget *k : shown)
                looks.push_back(drawn(k));
        for (size_t i = 0; i < shown.size(); i++) {
            gcn::Widget *k = shown[i];
            if (!scrolls) {
                const Box kb = looks[i].box;
                if (!kb.empty() && !kb.inside(inner))
                    report(name, k, "outside its parent: " + str(kb) + " in " + str(inner));
                for (size_t j = i + 1; j < shown.size(); j++) {
                    gcn::Widget *o = shown[j];
                    const Drawn &a = looks[i], &b = looks[j];
                    if (placed_on(k, a, o, b))
                        continue;
                    if (a.meets(b))
                        report(name, k,
                               "over " + kind(o) +
                                   (caption_of(o).empty() ? "" : " \"" + caption_of(o) + "\"") +
                                   " (" + str(a.box) + " and " + str(b.box) + ")");
                }
            }
            walk(name, k);
        }
    }

    // Widgets the windows put on one another on purpose: controls on a
    // backdrop image, a hint or a button lying inside a text field (the
    // "Type here" hint, the eye of a password field), and the copies of one
    // message drawn at one place.
    static bool placed_on(gcn::Widget *k, const Drawn &a, gcn::Widget *o, const Drawn &b)
    {
        if (is_backdrop(k) || is_backdrop(o))
            return true;
        // A window among a window's controls is a dialog shown over them.
        if (dynamic_cast<gcn::Window *>(k) || dynamic_cast<gcn::Window *>(o))
            return true;
        // A list that drops down from a field lies over the rows below it.
        if (is_drop_down(k) || is_drop_down(o))
            return true;
        if (dynamic_cast<gcn::TextField *>(o) && a.box.inside(b.box))
            return true;
        if (dynamic_cast<gcn::TextField *>(k) && b.box.inside(a.box))
            return true;
        auto *la = dynamic_cast<gcn::Label *>(k), *lb = dynamic_cast<gcn::Label *>(o);
        return la && lb && la->getCaption() == lb->getCaption() && k->getX() == o->getX() &&
               k->getY() == o->getY();
    }

    static bool is_drop_down(gcn::Widget *w)
    {
        auto *area = dynamic_cast<gcn::ScrollArea *>(w);
        return area && dynamic_cast<gcn::ListBox *>(area->getContent());
    }

    Box screen_;
    std::vector<std::string> misfits_;
    std::vector<std::pair<std::string, std::string>> allowed_;
};

} // namespace kvtest
