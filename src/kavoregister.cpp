#include "kavoregister.h"

// Registration comes with the account services; there is no text to show.
int register_set_error(const char *text)
{
    (void)text;
    return 1;
}
