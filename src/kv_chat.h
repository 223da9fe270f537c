// The chat buffer and its tabs.
#pragma once

// 1 makes the chat redraw its cached text.
extern int chat_is_dirty;

// Adds a UTF-8 line to the current tab (type 0 plain, 4 system feedback).
void push_chat_message(const char *text, int type);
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
// The text of chat tab 0..7, or of all tabs for any other value, as one
// report (a static buffer, valid until the next call).
const char *dump_chats(int tab);
