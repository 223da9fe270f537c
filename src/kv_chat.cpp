/*
 * Keeps chat text as wrapped lines in one ring per tab, with a list cursor for each tab that
 * follows its ring. A message passes the script hook, is cut at the pixel limit, and its pieces go
 * one by one to push_cut_chat_message, which picks the slot, the link bit and the colour. Readers
 * turn a visible row back into a slot through the tab's off and the cursor's scroll. init_chat
 * creates the cursors, so it has to run before lines can appear in a list. Changes to the shown
 * text set chat_is_dirty so that the cached picture is redrawn.
 */
#include "kv_chat.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "font.h"
#include "gui/coregui.h"
#include "kv_displays_gui.h"
#include "kv_draw_hud_parts.h"
#include "lua_wrapper.h"
#include "menu.h"
#include "options.h"
#include "sdl.h"
#include "string_util.h"
#include "unicode.h"

chat_tab_t chat_tabs[CHAT_TABS];
chat_message_t chats[CHAT_TABS][CHAT_LINES];
int chat_tab = 0;
int main_tab = 0;
int chat_is_dirty = 1;
int cur_chat_line = 5;
int chatMsgMaxChars = 0;
int chatMsgMaxPixels = 0;
int chatURLSelectedIndex = -1;

static const int compact_chat_lines = 4;
static const int full_mode_chat_lines = 10;
static const int CHAT_ROW = 18;

// Passes font slot 0 while KV_FONTS is still null.
static int measure(unsigned short *text)
{
    return dsGetPrintLengthUnicode(KV_FONTS ? KV_FONTS->slot[SMALL] : 0, text);
}

// Replaced by tests that need widths without fonts.
int (*chat_measure)(unsigned short *text) = measure;

static bool valid_tab(int tab)
{
    return tab >= 0 && tab < CHAT_TABS;
}

// y of a list holding `rows` lines: the area grows up from 80 pixels
// above the bottom edge.
static int list_y(int rows)
{
    // With height 720, scale 1 and 5 rows this gives 720 - (90 + 80) = 550; one more row moves the
    // top up by 18.
    return (int)(options[OPT_HEIGHT].value - (rows * CHAT_ROW + 80) * dpiScale);
}

// Scale 1 gives 544 pixels, scale 2 gives 2 * (600 - 112) = 976, and below 1 only the margin
// shrinks. The limit applies to later pushes: lines already stored keep their breaks.
static void set_widths()
{
    float s = dpiScale;
    chatMsgMaxChars = 552;
    chatMsgMaxPixels = (int)((s > 1 ? s : 1) * (600 - 56 * s));
}

void init_chat()
{
    for (int t = 0; t < CHAT_TABS; t++) {
        chat_tab_t &tab = chat_tabs[t];
        tab.last = -1;
        tab.off = 0;
        tab.total = 0;
        tab.type = 0;
        tab.cur_num_chats = 5;
        // A repeated init reuses the cursor, so pointers handed out by get_chat_menu stay good.
        if (!tab.chat_menu)
            tab.chat_menu = new KvMenu();
        KvMenu *m = tab.chat_menu;
        m->kind = 1;
        m->count = 0;
        m->visible = 5;
        m->setListPos(8, (int)(options[OPT_HEIGHT].value - 80 * dpiScale), CHAT_ROW);
        memset(chats[t], 0, sizeof(chats[t]));
        for (int i = 0; i < CHAT_LINES; i++)
            chats[t][i].timestamp = -1;
    }
    // Provisional limits from the window width; set_widths replaces them on the first reload,
    // resize or resolution update.
    chatMsgMaxChars = (int)options[OPT_WIDTH].value - 48;
    chatMsgMaxPixels = (int)options[OPT_WIDTH].value - 56;
    chatURLSelectedIndex = -1;
    chat_is_dirty = 1;
}

// Goes back to five lines, whereas resize_chat keeps the current count. The widths and list
// positions must be settled before the texture is drawn.
void reload_chat()
{
    set_widths();
    set_chat_lines(5);
    refresh_tabs();
    chat_is_dirty = 1;
    draw_chat_to_texture();
}

void resize_chat()
{
    chat_is_dirty = 1;
    set_widths();
    set_chat_lines(cur_chat_line);
    draw_chat_to_texture();
}

void update_chat_resolution()
{
    set_widths();
}

// Caps n from above only. A tab with fewer lines than n is placed by its own total, so a short
// list still ends at the same bottom edge. Every cursor jumps to its newest line.
void set_chat_lines(int n)
{
    if (n > CHAT_MAX_VISIBLE)
        n = CHAT_MAX_VISIBLE;
    chat_is_dirty = 1;
    for (int t = 0; t < CHAT_TABS; t++) {
        chat_tab_t &tab = chat_tabs[t];
        tab.cur_num_chats = n;
        if (!tab.chat_menu)
            continue;
        tab.chat_menu->set_num_menus(tab.total, n);
        tab.chat_menu->setListPos(8, list_y(tab.total < n ? tab.total : n), CHAT_ROW);
        tab.chat_menu->menu_last();
    }
    cur_chat_line = n;
}

// Hands the tabs back to the display. Tab 0 is left out, and so are tabs of type 0.
void refresh_tabs()
{
    for (int t = 1; t < CHAT_TABS; t++)
        if (chat_tabs[t].type != 0)
            disp_add_tab(chat_tabs[t].caption);
}

// ---- Tabs

int chat_add_tab(int id, const char *caption)
{
    // An id that already has a tab gets that tab back, with its caption and lines untouched.
    int found = get_chat_tab_id(id);
    if (found != -1)
        return found;
    int t = disp_add_tab(caption ? caption : "");
    // The display picks the index, which must be checked before it is used on the arrays here. The
    // tab's type is not set here; that is up to set_chat_tab_type.
    if (!valid_tab(t))
        return -1;
    chat_tab_t &tab = chat_tabs[t];
    snprintf(tab.caption, sizeof(tab.caption), "%s", caption ? caption : "");
    tab.id = id;
    memset(chats[t], 0, sizeof(chats[t]));
    tab.last = -1;
    tab.off = 0;
    tab.total = 0;
    tab.cur_num_chats = 5;
    chat_is_dirty = 1;
    return t;
}

int chat_tab_exist(const char *caption)
{
    if (!caption)
        return -1;
    for (int t = 0; t < CHAT_TABS; t++)
        if (strcmp(chat_tabs[t].caption, caption) == 0)
            return t;
    return -1;
}

// Returns the index of the tab, not an id; the lowest index wins when two tabs share an id.
int get_chat_tab_id(int id)
{
    for (int t = 0; t < CHAT_TABS; t++)
        if (chat_tabs[t].id == id)
            return t;
    return -1;
}

void set_chat_tabid(int tab, int id)
{
    if (valid_tab(tab))
        chat_tabs[tab].id = id;
}

void set_chat_tab_type(int tab, int type)
{
    if (valid_tab(tab))
        chat_tabs[tab].type = type;
}

void set_chat_tab_caption(int tab, const char *caption)
{
    if (valid_tab(tab))
        snprintf(chat_tabs[tab].caption, sizeof(chat_tabs[tab].caption), "%s", caption ? caption : "");
}

int get_chat_tab_type(int tab)
{
    return valid_tab(tab) ? chat_tabs[tab].type : 0;
}

const char *get_chat_caption(int tab)
{
    return valid_tab(tab) ? chat_tabs[tab].caption : "";
}

const char *get_chat_tab_caption(int tab)
{
    return get_chat_caption(tab);
}

void set_chat_tab(int tab)
{
    if (!valid_tab(tab))
        return;
    chat_tab = tab;
    chat_is_dirty = 1;
}

int get_chat_tab()
{
    return chat_tab;
}

// Blanks the text but leaves the counters, so the rows remain in the list as empty lines and
// dump_tab skips them.
void clear_chat_tab(int tab)
{
    if (!valid_tab(tab))
        return;
    for (int i = 0; i < CHAT_LINES; i++)
        memset(chats[tab][i].text, 0, sizeof(chats[tab][i].text));
    chat_is_dirty = 1;
}

void clear_chats()
{
    chat_is_dirty = 1;
    for (int t = 0; t < 2; t++)
        for (int i = 0; i < CHAT_LINES; i++) {
            memset(chats[t][i].text, 0, sizeof(chats[t][i].text));
            chats[t][i].type = 0;
        }
    // Tabs from 2 up keep their old text in memory, but with total at 0 it is no longer counted,
    // and new lines overwrite it from slot 0.
    for (int t = 0; t < CHAT_TABS; t++) {
        chat_tabs[t].last = -1;
        chat_tabs[t].off = 0;
        chat_tabs[t].total = 0;
        chat_tabs[t].cur_num_chats = 5;
    }
    if (KvMenu *m = get_chat_menu()) {
        m->count = 0;
        m->visible = 0;
    }
}

void clear_chat()
{
    clear_chats();
}

// ---- Reading

KvMenu *get_chat_menu()
{
    return chat_tabs[chat_tab].chat_menu;
}

chat_message_t *get_chat_buffer()
{
    return chats[chat_tab];
}

int get_chat_off()
{
    return chat_tabs[chat_tab].off;
}

int get_chat_total()
{
    return chat_tabs[chat_tab].total;
}

int get_cur_num_chats()
{
    return chat_tabs[chat_tab].cur_num_chats;
}

// Takes a raw ring slot, not a visible row; a slot out of range reads as type 0.
int get_chat_message_type(int slot)
{
    if (slot < 0 || slot >= CHAT_LINES)
        return 0;
    return chats[chat_tab][slot].type;
}

int get_compact_chat_lines()
{
    return compact_chat_lines;
}

int get_full_mode_chat_lines()
{
    return full_mode_chat_lines;
}

// ---- Pushing

int chat_color_for_type(int type)
{
    // A bare 64 has its own colour; otherwise bit 64 is ignored, so 65 is coloured like 1. The
    // link bit is not removed, so it can change the row: type 8 with a link arrives as 10 and
    // gives 16 instead of 14.
    if (type == 64)
        return 12;
    switch (type & ~64) {
    case 1:
        return 10;
    case 3:
        return 11;
    case 4:
        return 12;
    case 6:
        return 13;
    case 8:
        return 14;
    case 10:
    case 18:
        return 16;
    case 16:
        return 15;
    case 32:
        return 9;
    default:
        return 8;
    }
}

bool chat_line_has_link(const unsigned short *line)
{
    int n = 0;
    while (n < CHAT_LINE_UNITS && line[n])
        n++;
    static const char *const prefixes[] = {"http://", "www.", "https://"};
    for (const char *p : prefixes) {
        int at = find_ascii(line, p, CHAT_LINE_UNITS);
        if (at < 0)
            continue;
        int c = at + (int)strlen(p);
        if (c >= n || !checkAlphanumeric(line[c]))
            continue;
        for (int i = c + 1; i < n; i++)
            if (line[i] == '.')
                return true;
    }
    return false;
}

// The line must be a buffer of a full CHAT_LINE_UNITS units, because the copy takes all of them
// whatever the text length.
void push_cut_chat_message(int tab, unsigned short *line, int type)
{
    if (!valid_tab(tab))
        return;
    chat_is_dirty = 1;
    chat_tab_t &t = chat_tabs[tab];
    KvMenu *m = t.chat_menu;
    // Read before the push, so that it tells where the user stood in the old list.
    int s = m ? m->get_selected_menu() : -1;
    if (t.total < CHAT_LINES)
        t.total++;
    t.last = (t.last + 1) % CHAT_LINES;
    // The 1,024th line lands in slot 1023 and sets off to 1024, which readers reduce to slot 0.
    // The next one overwrites slot 0 and sets off to 1, the oldest line left.
    if (t.total == CHAT_LINES)
        t.off = t.last + 1;
    // The link bit has to be set before the colour is chosen, as the colour depends on it.
    type &= 0xFF;
    if (chat_line_has_link(line))
        type |= 2;
    chat_message_t &msg = chats[tab][t.last];
    memcpy(msg.text, line, sizeof(msg.text));
    msg.text[CHAT_LINE_UNITS - 1] = 0;
    msg.type = type;
    msg.timestamp = -1;
    msg.color = chat_color_for_type(type);
    if (!m)
        return;
    m->set_num_menus(t.total, t.cur_num_chats);
    if (t.total <= t.cur_num_chats) {
        m->setListPos(8, list_y(t.total), CHAT_ROW);
        // The view follows new text only when the user was near the end or the type has bit 16.
        // With 5 visible lines and a total of 20 after the push, a selected row of 15 follows and
        // 14 stays.
        m->menu_last();
    } else if (t.total - s <= t.cur_num_chats || (type & 16)) {
        m->menu_last();
    } else if (t.total == CHAT_LINES && m->scroll > 0) {
        // The ring moved under the user's view: keep the same lines shown.
        m->menu_key_up(0);
    }
}

// Stores units [from, to) of `text` as one line.
static void store_piece(int tab, const unsigned short *text, int from, int to, int type)
{
    // Zero filling supplies the terminator and the full-size buffer that push_cut_chat_message
    // copies. At most 299 units of the piece are kept.
    unsigned short piece[CHAT_LINE_UNITS] = {0};
    int n = to - from;
    if (n > CHAT_LINE_UNITS - 1)
        n = CHAT_LINE_UNITS - 1;
    if (n <= 0)
        return;
    memcpy(piece, text + from, n * sizeof(unsigned short));
    push_cut_chat_message(tab, piece, type);
}

// Width of units [from, to) of `work`.
static int width_of(unsigned short *work, int from, int to)
{
    // Ends the string at `to` for the measurement and then restores the unit, so `work` must be
    // writable and have a unit at index `to`, even at the end of the text.
    unsigned short keep = work[to];
    work[to] = 0;
    int w = chat_measure(work + from);
    work[to] = keep;
    return w;
}

void push_chat_message(int tab, unsigned short *text, int type, int no_hook)
{
    if (!text || !lw)
        return;
    // A nonzero answer from the hook swallows the message: nothing is stored and no tab is
    // alerted.
    if (no_hook == 0 && lw->console_callback(text, type, tab) != 0)
        return;
    // The source must have CHAT_LINE_UNITS readable units. The extra unit here holds a terminator
    // even when all 300 are used, and is the one width_of swaps at the end.
    unsigned short work[CHAT_LINE_UNITS + 1];
    memcpy(work, text, CHAT_LINE_UNITS * sizeof(unsigned short));
    work[CHAT_LINE_UNITS] = 0;
    int n = uint16len(work);
    int start = 0;
    // Each round takes one line off the front. chatMsgMaxChars serves only as a switch: at 0,
    // before init_chat, the text is stored unwrapped.
    while (chatMsgMaxChars > 0 && start < n && chat_measure(work + start) > chatMsgMaxPixels) {
        int piece_end = -1, next = -1;
        int word_start = -1, word_len = 0;
        bool had_word = false; // a word ended earlier on this line
        for (int i = start; i <= n; i++) {
            bool space = i == n || work[i] == ' ';
            if (space) {
                if (word_len > 0) {
                    int w = width_of(work, start, i);
                    // At the end of the text the rest is known to be too wide.
                    if (w >= chatMsgMaxPixels) {
                        if (had_word) {
                            // The cut falls before the word that did not fit and drops the space
                            // between. If "aaa bbb" fits but "aaa bbb ccc" does not, word_start is
                            // 8, so units 0 to 6 are stored and the next line starts at 8.
                            piece_end = word_start - 1;
                            next = word_start;
                        } else {
                            // A first word as wide as the area is a line
                            // of its own rather than no cut at all.
                            piece_end = i;
                            next = i < n ? i + 1 : n;
                        }
                        break;
                    }
                    had_word = true;
                }
                word_len = 0;
                continue;
            }
            if (word_len == 0)
                word_start = i;
            // Only a word that already has 21 units is split inside; no unit is dropped, as the
            // next line starts right at the cut.
            if (word_len > 20 && width_of(work, start, i) > chatMsgMaxPixels) {
                piece_end = i;
                next = i;
                break;
            }
            word_len++;
        }
        // Reached when trailing spaces alone make the text too wide: no word gives a cut, so the
        // rest is stored as one line below.
        if (next < 0)
            break;
        store_piece(tab, work, start, piece_end, type);
        start = next;
    }
    if (start < n)
        store_piece(tab, work, start, n, type);
    if (tab != chat_tab)
        disp_tab_alert(tab);
}

void push_chat_message(int tab, const char *utf8, int type, int no_hook)
{
    if (!utf8)
        return;
    // Zeroed and full size, as the core push copies all units of its source.
    unsigned short buf[CHAT_LINE_UNITS] = {0};
    utf82unicode(buf, utf8, (int)strlen(utf8), CHAT_LINE_UNITS);
    push_chat_message(tab, buf, type, no_hook);
}

void push_chat_message(const char *text, int type)
{
    push_chat_message(chat_tab, text, type, 0);
}

void push_chat_message(const char *text, int type, int flag)
{
    push_chat_message(chat_tab, text, type, flag);
}

void push_chat_message(int tab, const char *text, int type)
{
    push_chat_message(tab, text, type, 0);
}

void push_chat_message(unsigned short *text, int type)
{
    push_chat_message(chat_tab, text, type, 0);
}

// Stamps only the newest stored line, so it must follow the push. Earlier pieces of a wrapped
// message keep -1.
void set_current_message_timestamp(int tab, int64_t seconds)
{
    if (!valid_tab(tab) || chat_tabs[tab].last < 0)
        return;
    chats[tab][chat_tabs[tab].last].timestamp = seconds;
}

// ---- Links

int is_mouse_over_url()
{
    KvMenu *m = get_chat_menu();
    if (get_game_display() == 0 && m && m->hover != -1) {
        chat_tab_t &t = chat_tabs[chat_tab];
        // With off 1024, scroll 10 and hover 2 the slot is 1036 % 1024 = 12.
        int i = (t.off + m->hover + m->scroll) % CHAT_LINES;
        if (i < 0)
            i += CHAT_LINES;
        chat_message_t &msg = chats[chat_tab][i];
        if ((msg.type & 2) && m->hover_x > 7 && chat_measure(msg.text) + 8 >= m->hover_x) {
            chatURLSelectedIndex = i;
            return 1;
        }
    }
    chatURLSelectedIndex = -1;
    return 0;
}

// Gives the whole line, not just the address, as a pointer into the ring that a later push may
// overwrite. The index belongs to the current tab, so ask is_mouse_over_url first.
const unsigned short *getURLChatMessage()
{
    if (chatURLSelectedIndex < 0 || chatURLSelectedIndex >= CHAT_LINES)
        return nullptr;
    return chats[chat_tab][chatURLSelectedIndex].text;
}

// ---- Report

static const int DUMP_SIZE = 65536;
// Room stays for the overflow marker and the terminator.
static const int DUMP_BODY = DUMP_SIZE - 27;
static char dump_buf[DUMP_SIZE];

// Appends `s`, cut at the body limit on a whole UTF-8 character; false
// when there was no room left.
static bool dump_add(int &pos, const char *s)
{
    if (pos >= DUMP_BODY)
        return false;
    int len = (int)strlen(s);
    if (pos + len > DUMP_BODY) {
        len = DUMP_BODY - pos;
        // s[len] is the first byte left out. If it is a continuation byte (10xxxxxx), the cut lies
        // inside a character and moves back to its start.
        while (len > 0 && ((unsigned char)s[len] & 0xC0) == 0x80)
            len--;
    }
    memcpy(dump_buf + pos, s, len);
    pos += len;
    dump_buf[pos] = 0;
    return true;
}

static bool dump_tab(int &pos, int t)
{
    // One UTF-16 unit takes at most three UTF-8 bytes, and 64 more cover the prefix.
    char line[64 + 3 * CHAT_LINE_UNITS + 1];
    snprintf(line, sizeof(line), "%i: %s\r\n", t, chat_tabs[t].caption);
    if (!dump_add(pos, line))
        return false;
    for (int i = 0; i < chat_tabs[t].total; i++) {
        const chat_message_t &msg = chats[t][i];
        // Lines of exactly type 64 are left out; those with bit 64 plus other bits are kept and
        // marked [ECHO] unless they have a time.
        if (msg.type == 64 || msg.text[0] == 0)
            continue;
        char prefix[64] = "";
        if (msg.timestamp >= 1) {
            time_t when = (time_t)msg.timestamp;
            struct tm tm;
            gmtime_r(&when, &tm);
            snprintf(prefix, sizeof(prefix), "%i-%i-%i %02d:%02d:%02d ", tm.tm_year + 1900, tm.tm_mon + 1,
                     tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
        } else if (msg.type & 64) {
            snprintf(prefix, sizeof(prefix), "[ECHO] ");
        }
        char text[3 * CHAT_LINE_UNITS + 1];
        text[0] = 0;
        int units = uint16len(msg.text);
        if (units > CHAT_LINE_UNITS - 1)
            units = CHAT_LINE_UNITS - 1;
        utf162char(text, msg.text, units);
        snprintf(line, sizeof(line), "%s%s\r\n", prefix, text);
        if (!dump_add(pos, line))
            return false;
    }
    return true;
}

const char *dump_chats(int tab)
{
    int pos = 0;
    dump_buf[0] = 0;
    dump_add(pos, "START CHAT DUMP\r\n");
    bool ok = true;
    if (valid_tab(tab))
        ok = dump_tab(pos, tab);
    else
        for (int t = 0; t < CHAT_TABS && ok; t++)
            ok = dump_tab(pos, t);
    const char *end = ok ? "END CHAT DUMP\r\n" : "\r\nEND CHAT DUMP EXCEEDED\r\n";
    // pos never exceeds DUMP_BODY, so 27 bytes remain: 26 for the longer marker and one for the
    // terminator.
    snprintf(dump_buf + pos, DUMP_SIZE - pos, "%s", end);
    chat_is_dirty = 1;
    return dump_buf;
}
