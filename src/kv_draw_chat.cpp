#include "kv_draw_hud_parts.h"

#include <vector>

#include "chat_cache.h"
#include "gui/coregui.h"
#include "font.h"
#include "kv_chat.h"
#include "menu.h"
#include "options.h"
#include "palette.h"

// Where the lines of the last print into the cache stand on the screen:
// top, height and right end of each, top to bottom.
struct ChatRow {
    int top, height, right;
};
static ChatRow chat_rows[64];
static int chat_row_count = 0;

void draw_chats(int x, int, bool)
{
    chat_row_count = 0;
    if (!options[OPT_CHAT].value)
        return;
    KvMenu *m = get_chat_menu();
    chat_message_t *lines = get_chat_buffer();
    if (!m || !lines)
        return;
    const int font = KV_FONTS ? KV_FONTS->slot[SMALL] : SMALL;
    const int step = m->visible > 1 ? m->getListPos(1) - m->getListPos(0) : 18;
    const int first = m->scroll;
    const int off = get_chat_off();
    const int total = get_chat_total();
    for (int i = 0; i < m->visible; i++) {
        // Wrapped from the oldest line, so a window near the end of the
        // ring goes on at line 0.
        int index = ((off + first + i) % CHAT_LINES + CHAT_LINES) % CHAT_LINES;
        chat_message_t &line = lines[index];
        if (!line.text[0] || total < 0)
            continue;
        int row = line.color >= 0 && line.color < NUM_GAMECOLORS ? line.color : 0;
        set_gamecolor(row);
        print_ttf_cache(font, (float)x, (float)m->getListPos(i), line.text);
        if (chat_row_count < (int)(sizeof chat_rows / sizeof chat_rows[0]))
            chat_rows[chat_row_count++] = {m->getListPos(i), step,
                                           x + dsGetPrintLength(font, line.text)};
    }
}

int chat_top_clear_of(const std::vector<gcn::Rectangle> &windows)
{
    int clear = 0;
    for (int i = 0; i < chat_row_count; i++) {
        const ChatRow &r = chat_rows[i];
        for (const gcn::Rectangle &w : windows)
            if (w.width > 0 && w.height > 0 && w.x < r.right && r.top < w.y + w.height &&
                w.y < r.top + r.height)
                clear = i + 1 < chat_row_count ? chat_rows[i + 1].top : r.top + r.height;
    }
    return clear;
}

int chat_top_clear_of_windows()
{
    return coregui ? chat_top_clear_of(coregui->shownWindows()) : 0;
}

void draw_chat_to_texture()
{
    // Without a surface (no renderer yet) the chat stays dirty, so the first
    // frame that has one draws it.
    if (!chat_is_dirty || !chat_surface)
        return;
    font_clear_chat_surface();
    draw_chats(8, 0, false);
    font_create_chat_texture();
    chat_is_dirty = 0;
}

void draw_chat_message(int index, int x, int y)
{
    chat_message_t *lines = get_chat_buffer();
    if (index < 0 || index >= CHAT_LINES || !lines)
        return;
    dsPrintUNICODE((float)x, (float)y, lines[index].text, 0, true);
}
