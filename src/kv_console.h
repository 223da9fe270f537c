// Console commands.
#pragma once

// Runs a console script file such as profile.kvs.
void api_exec(const char *file);
void api_clear_chat(const char *text);
