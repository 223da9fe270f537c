#include "kv_draw_hud_parts.h"

#include "chat_cache.h"
#include "font.h"
#include "kv_chat.h"
#include "menu.h"
#include "options.h"
#include "palette.h"

void draw_chats(int x, int, bool)
{
    if (!options[OPT_CHAT].value)
        return;
    KvMenu *m = get_chat_menu();
    chat_message_t *lines = get_chat_buffer();
    if (!m || !lines)
        return;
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
        print_ttf_cache(KV_FONTS ? KV_FONTS->slot[SMALL] : SMALL, (float)x, (float)m->getListPos(i),
                        line.text);
    }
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
