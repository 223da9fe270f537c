// Console commands.
#pragma once

// Runs a console script file such as profile.kvs.
void api_exec(const char *file);
void api_clear_chat(const char *text);
// Loads a script (with its arguments) beside the running ones.
void api_load_script2(const char *line);
// Loads a script by its name under data/script/.
void api_load_script(const char *name);
