// The chat buffer and its tabs.
#pragma once

// 1 makes the chat redraw its cached text.
extern int chat_is_dirty;

// Adds a UTF-8 line to the current tab (type 0 plain, 4 system feedback).
void push_chat_message(const char *text, int type);
// flag 1: the line is not offered to the scripts' console hook. The tab
// form adds it to chat tab `tab` instead of the current one.
void push_chat_message(const char *text, int type, int flag);
void push_chat_message(int tab, const char *text, int type, int flag);
void set_chat_lines(int n);
void reload_chat();
// Creates the chat tabs and buffers.
void init_chat();
// Recomputes the chat's line limits for the GUI scale.
void update_chat_resolution();
class KvMenu;
// The list cursor of the current chat tab; null while no chat is shown.
KvMenu *get_chat_menu();
// The number of chat lines the current tab shows.
int get_cur_num_chats();
// The UTF-16 text of the current tab's message whose address is selected,
// or null.
const unsigned short *getURLChatMessage();
// Empties the messages of every chat tab.
void clear_chat();
// The type of chat tab `tab` (0 main, 2 whisper, 4 own, 5 matchmaking)
// and its caption.
int get_chat_tab_type(int tab);
const char *get_chat_tab_caption(int tab);
// The text of chat tab 0..7, or of all tabs for any other value, as one
// report (a static buffer, valid until the next call).
const char *dump_chats(int tab);
