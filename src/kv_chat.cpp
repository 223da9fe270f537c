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
