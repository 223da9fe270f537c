// The chat store: eight tabs, each a ring of 1,024 wrapped lines.
#pragma once

#include <cstdint>

class KvMenu;

#define CHAT_TABS 8
#define CHAT_LINES 1024
#define CHAT_LINE_UNITS 300
#define CHAT_MAX_VISIBLE 18

struct chat_message_t {
    unsigned short text[CHAT_LINE_UNITS]; // all zero: an empty slot
    int32_t type;  // message type; bit 1 set when the line holds a link
    int32_t color; // gamecolors row
    int64_t timestamp; // seconds since 1970 UTC, -1 when unknown
};

struct chat_tab_t {
    int32_t id; // whisper partner's net id, -2 matchmaking lobby, -1 closed
    int32_t type; // 0 ordinary, 2 private, 4 script, 5 matchmaking lobby
    char caption[256];
    int32_t last; // newest slot, -1 while empty
    int32_t off;  // oldest slot once full (read modulo 1024)
    int32_t total;
    int32_t cur_num_chats;
    KvMenu *chat_menu;
};

extern chat_tab_t chat_tabs[CHAT_TABS];
extern chat_message_t chats[CHAT_TABS][CHAT_LINES];
extern int chat_tab;
extern int main_tab;
// 1 makes the chat redraw its cached text.
extern int chat_is_dirty;
extern int cur_chat_line;
extern int chatMsgMaxChars;
extern int chatMsgMaxPixels;
extern int chatURLSelectedIndex;

// Adds a UTF-8 line to the current tab (type 0 plain, 4 system feedback).
void push_chat_message(const char *text, int type);
// flag 1: the line is not offered to the scripts' console hook. The tab
// form adds it to chat tab `tab` instead of the current one.
void push_chat_message(const char *text, int type, int flag);
void push_chat_message(int tab, const char *text, int type);
void push_chat_message(int tab, const char *text, int type, int flag);
void push_chat_message(unsigned short *text, int type);
// The core push: wraps the UTF-16 text and stores its lines in `tab`.
void push_chat_message(int tab, unsigned short *text, int type, int no_hook);
// Stores one wrapped line.
void push_cut_chat_message(int tab, unsigned short *line, int type);
void set_current_message_timestamp(int tab, int64_t seconds);

void set_chat_lines(int n);
void reload_chat();
void resize_chat();
// Creates the chat tabs and buffers.
void init_chat();
// Recomputes the chat's line limits for the GUI scale.
void update_chat_resolution();
void refresh_tabs();

int chat_add_tab(int id, const char *caption);
int chat_tab_exist(const char *caption);
int get_chat_tab_id(int id);
void set_chat_tabid(int tab, int id);
void set_chat_tab_type(int tab, int type);
void set_chat_tab_caption(int tab, const char *caption);
void set_chat_tab(int tab);
int get_chat_tab();
void clear_chat_tab(int tab);
// Empties tabs 0 and 1 and resets the counters of all tabs.
void clear_chats();
void clear_chat();

// The list cursor of the current chat tab; null before init_chat.
KvMenu *get_chat_menu();
chat_message_t *get_chat_buffer();
int get_chat_off();
int get_chat_total();
// The number of chat lines the current tab shows.
int get_cur_num_chats();
int get_chat_message_type(int slot);
int get_compact_chat_lines();
int get_full_mode_chat_lines();

// 1 when the pointer is on the text of a line holding a link (sets
// chatURLSelectedIndex).
int is_mouse_over_url();
// The UTF-16 text of the current tab's message whose address is selected,
// or null.
const unsigned short *getURLChatMessage();
// The gamecolors row for a line of message type `type`.
int chat_color_for_type(int type);
// True when the UTF-16 line holds a web link.
bool chat_line_has_link(const unsigned short *line);

// The type of chat tab `tab` (0 main, 2 whisper, 4 own, 5 matchmaking)
// and its caption.
int get_chat_tab_type(int tab);
const char *get_chat_caption(int tab);
const char *get_chat_tab_caption(int tab);
// The text of chat tab 0..7, or of all tabs for any other value, as one
// report (a static buffer, valid until the next call).
const char *dump_chats(int tab);
