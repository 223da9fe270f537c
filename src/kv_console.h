// Console commands.
#pragma once

// Runs a console script file such as profile.kvs.
void api_exec(const char *file);
void api_clear_chat(const char *text);
// Load a script (with its arguments) beside the running ones, after the
// leave-game hook; a failure is reported in the chat. The first is the
// Scripts window's and the tutorial screens' form.
void api_load_script(const char *line);
void api_load_script2(const char *line);
// Loads a script by its name under data/script/.
void api_load_script(const char *name);
// Offers a command line (without "/") to the client commands: 0 when one
// took it, 1 when none matched, 2 when it needs a server connection.
int parse_api_cmd(const char *line);
