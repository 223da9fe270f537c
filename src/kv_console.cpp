#include "kv_console.h"

// No console commands exist yet.
void api_exec(const char *file)
{
    (void)file;
}
void api_clear_chat(const char *text)
{
    (void)text;
}
