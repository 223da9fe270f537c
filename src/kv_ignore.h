// The ignore list: players whose chat lines are dropped. Names are kept
// and compared cleaned (clan tag removed, lower case).
#pragma once

#include <string>
#include <vector>

struct ignore_t {
    char name[32];
};

// Reads ignorelist.txt (one name per line) when it exists.
void ignore_import();
// Writes ignorelist.txt ("%s\r\n" per name) through the atomic save.
void ignore_export();

void ignore_add(const char *name);
void ignore_remove(const char *name);
// False for a null name and for the own account's name.
bool ignore_ismember(const char *name);
// True when the chat line comes from an ignored player: the sender stands
// between a colour code ("^NN" or "%NNN") and the next "^".
bool ignore_message(const char *text);
const std::vector<ignore_t> &ignore_get_list();
// For tests: empties the list.
void ignore_clear();
