#include "kv_console.h"

#include <cstdio>

#include "kv_chat.h"
#include "kv_game.h"

// No console commands exist yet.
void api_exec(const char *file)
{
    (void)file;
}
void api_clear_chat(const char *text)
{
    (void)text;
}

int parse_api_cmd(const char *line)
{
    (void)line;
    return 1;
}

static void load_script_reporting(const char *line, const char *message)
{
    if (!line)
        line = "";
    if (load_script2(line) != 0) {
        char text[300];
        snprintf(text, sizeof text, message, line);
        push_chat_message(text, 4);
    }
}

void api_load_script(const char *line)
{
    load_script_reporting(line, "Error loading script: %.255s");
}

void api_load_script2(const char *line)
{
    load_script_reporting(line, "Error loading script2: %.255s");
}
