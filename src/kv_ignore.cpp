#include "kv_ignore.h"

void ignore_import() {}
void ignore_export() {}

// The ignore list comes with the social lists; until then it stays empty
// and nobody is ignored.
void ignore_add(const char *name)
{
    (void)name;
}

void ignore_remove(const char *name)
{
    (void)name;
}

bool ignore_ismember(const char *name)
{
    (void)name;
    return false;
}

bool ignore_message(const char *text)
{
    (void)text;
    return false;
}
