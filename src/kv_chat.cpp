#include "kv_chat.h"

int chat_is_dirty = 0;

// No chat is shown yet: lines are dropped.
void push_chat_message(const char *text, int type)
{
    (void)text;
    (void)type;
}
void set_chat_lines(int n)
{
    (void)n;
}
void reload_chat() {}

void init_chat() {}
void update_chat_resolution() {}
KvMenu *get_chat_menu()
{
    return nullptr;
}

int get_cur_num_chats()
{
    return 0;
}

// No chat tab holds text yet: the report is empty.
const char *dump_chats(int tab)
{
    (void)tab;
    return "";
}
