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
void api_load_script2(const char *line)
{
    (void)line;
}

// Scripts run with the scripting host; until then nothing is loaded.
void api_load_script(const char *name)
{
    (void)name;
}
