/*
 * Paints the table of rooms and holds the column layout and belt rules that go with it. A drawing
 * pass takes the visible range from drawnRows, asks the model for a copy of each room, picks the
 * font by the user's belt level and fits the three long texts into their columns. The layout
 * arrays are global and read afresh on each pass, so a changed size shows at the next draw.
 */
#include "gui/kvmultilistbox.h"

#include <algorithm>
#include <cstdio>

#include <guichan/graphics.hpp>

#include "font.h"
#include "gui/coregui.h"
#include "gui/multiplayerlistmodel.h"
#include "gui/truetypefont.h"
#include "kv_bout.h"
#include "kv_browser.h"
#include "sdl.h"

int mp_button_pos[7] = {25, 79, 269, 549, 757, 850, 946};
int mp_button_size[7] = {50, 194, 284, 214, 96, 96, 90};
// The full widths, never changed: draw compares them with mp_button_size to tell which columns
// have been narrowed.
const int mp_button_width[7] = {50, 194, 284, 214, 96, 96, 90};

// The minimum is inclusive and the maximum exclusive: a range of 3 to 6 admits levels 3, 4 and 5.
// Zero means no limit on that side, and a negative value on either side shuts everyone out.
bool room_restricts_belt(const server_data_t *r, int level)
{
    if (r->min_belt < 0 || (r->min_belt > 0 && level < r->min_belt))
        return true;
    return r->max_belt != 0 && (r->max_belt < 0 || level >= r->max_belt);
}

static std::string belt_name(int qi)
{
    const char *name = get_rank_name(qi);
    return std::string(name ? name : "").substr(0, 8);
}

// Shows a name as soon as either limit is set, so a room with only a maximum shows the name of
// rank 0 here.
std::string room_min_belt_text(const server_data_t *r)
{
    if (r->min_belt != 0 || r->max_belt != 0)
        return belt_name(r->min_belt);
    return "All";
}

// A maximum below the minimum is shown as "All", just like a missing one.
std::string room_max_belt_text(const server_data_t *r)
{
    if (r->max_belt != 0 && r->max_belt >= r->min_belt)
        return belt_name(r->max_belt);
    return "All";
}

KVMultiListBox::KVMultiListBox()
    : model(nullptr), row_font(getFont()), text_shift(0), row_height(0), column_scale(1.0f)
{
    // Owned by this list and deleted in the destructor, which is why the class must not be copied.
    restricted_font = new TrueTypeFont(KV_FONTS ? KV_FONTS->slot[SMALL] : SMALL);
    restricted_font->setColor(gcn::Color(0, 0, 0, 160));
}

KVMultiListBox::~KVMultiListBox()
{
    delete restricted_font;
}

// drawnRows calls this override too, so the visible range and the row positions in draw rest on
// the same height.
unsigned int KVMultiListBox::getRowHeight() const
{
    if (row_height > 0)
        return (unsigned int)row_height;
    return (unsigned int)getFont()->getHeight();
}

std::string KVMultiListBox::cut_to(const gcn::Font *font, const std::string &text, int width)
{
    // Whole characters only: the cut never splits a multi-byte one.
    size_t best = 0;
    for (size_t i = 1; i <= text.size(); i++) {
        if (i < text.size() && ((unsigned char)text[i] & 0xC0) == 0x80)
            continue;
        // The prefix must stay narrower than width: with characters 10 wide and a width of 35,
        // "abcdef" is cut to "abc". If not even one character fits, the code below keeps the first
        // one whole.
        if (font->getWidth(text.substr(0, i)) >= width)
            break;
        best = i;
    }
    if (best == 0) {
        best = 1;
        while (best < text.size() && ((unsigned char)text[best] & 0xC0) == 0x80)
            best++;
    }
    return text.substr(0, best);
}

std::string KVMultiListBox::fit_to(const gcn::Font *font, const std::string &text, int width)
{
    if (font->getWidth(text) <= width)
        return text;
    // Room for the dots is taken off first: a width of 50 with dots 15 wide leaves 35 for the
    // text. In a very narrow cell the one character kept by cut_to can make the result wider than
    // asked.
    return cut_to(font, text, width - font->getWidth("...")) + "...";
}

void KVMultiListBox::draw(gcn::Graphics *graphics)
{
    const Browser *b = get_browser();
    if (!mListModel || !model || !b)
        return;
    row_font = getFont();
    const int rh = (int)getRowHeight();
    if (rh <= 0)
        return;
    const float scale = dpiScale > 0 ? dpiScale : 1.0f;
    int first, end;
    if (!drawnRows(graphics, first, end))
        return;
    const int level = b->getBeltLevel();
    // The rows stand on a light sheet: their text is dark, the rooms that
    // shut the user out dimmer still.
    graphics->setColor(gcn::Color(242, 242, 242, 225));
    graphics->fillRectangle(gcn::Rectangle(15, first * rh, getWidth(), (end - first) * rh));
    graphics->setColor(getForegroundColor());
    for (int i = first; i < end; i++) {
        const int y = i * rh;
        if (i == mSelected) {
            graphics->setColor(getSelectionColor());
            graphics->fillRectangle(gcn::Rectangle(15, y, getWidth(), rh));
            graphics->setColor(getForegroundColor());
        }
        const server_data_t *r = model->copy(model->row(i));
        // A row without a copy keeps its background and its separator line but gets no text.
        if (r) {
            gcn::Font *font = room_restricts_belt(r, level) ? restricted_font : row_font;
            graphics->setFont(font);
            const int fh = font->getHeight();
            const int ty = fh < rh ? y + rh / 2 - fh / 2 : y;
            auto col_x = [&](int k) { return (int)(mp_button_pos[k] * column_scale * scale); };
            char buf[64];
            snprintf(buf, sizeof buf, "%3i", r->index + 1);
            graphics->drawText(buf, col_x(0), ty);
            const char *texts[3] = {r->room, r->desc, r->rules.mod};
            for (int k = 1; k <= 3; k++) {
                if (mp_button_size[k] <= 0)
                    continue;
                // The shift moves only columns narrower than their full width; the others stay in
                // place.
                const int shift = mp_button_size[k] < mp_button_width[k] ? text_shift : 0;
                // A cell ends a gap before the next shown column: the
                // columns' widths reach into their neighbours where a
                // header's spacing stands, and a long text would run into
                // the next one's.
                int next = k + 1;
                // At least one of the last three columns must keep a positive size, or next
                // reaches 7 and col_x reads past the array.
                while (next < 7 && mp_button_size[next] <= 0)
                    next++;
                // With every column shown and both scales at 1, Room gets min(194, 269 - 79 - 8) =
                // 182 pixels. With Desc hidden the next column is Mod at 549, so Room keeps its
                // full 194.
                const int width = std::min((int)(mp_button_size[k] * scale),
                                           col_x(next) - col_x(k) - (int)(8 * scale));
                std::string t = texts[k - 1];
                if (t.empty())
                    continue;
                graphics->drawText(fit_to(font, t, width - shift), col_x(k) - shift, ty);
            }
            graphics->drawText(room_min_belt_text(r), col_x(4), ty);
            graphics->drawText(room_max_belt_text(r), col_x(5), ty);
            snprintf(buf, sizeof buf, "%2i/%2i", r->num_players, r->max_players);
            graphics->drawText(buf, col_x(6), ty);
        }
        graphics->setColor(gcn::Color(198, 198, 198));
        graphics->drawLine(15, y, getWidth() - 15, y);
        graphics->setColor(getForegroundColor());
    }
}
