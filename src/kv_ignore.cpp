#include "kv_ignore.h"

void ignore_import() {}
void ignore_export() {}

// The ignore list arrives with the social lists: nobody is ignored yet.
bool ignore_message(const char *text)
{
    (void)text;
    return false;
}
