#include "kv_chat.h"

int chat_is_dirty = 0;

// No chat is shown yet: lines are dropped.
void push_chat_message(const char *text, int type)
{
    (void)text;
    (void)type;
}
void push_chat_message(const char *text, int type, int flag)
{
    (void)text;
    (void)type;
    (void)flag;
}
void push_chat_message(int tab, const char *text, int type, int flag)
{
    (void)tab;
    (void)text;
    (void)type;
    (void)flag;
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

// No chat message is selectable yet.
const unsigned short *getURLChatMessage()
{
    return nullptr;
}

void clear_chat() {}

int get_chat_tab_type(int tab)
{
    (void)tab;
    return 0;
}

const char *get_chat_tab_caption(int tab)
{
    (void)tab;
    return "";
}

// No chat tab holds text yet: the report is empty.
const char *dump_chats(int tab)
{
    (void)tab;
    return "";
}
