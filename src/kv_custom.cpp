#include "kv_custom.h"

#include <cstring>

#include "struct.h"

static custom_t customs[4];

custom_t *get_custom_deferred(int player)
{
    if (player < 0 || player >= 4)
        return nullptr;
    return &customs[player];
}

void clear_custom_deferred()
{
    memset(customs, 0, sizeof customs);
}

void clear_customs()
{
    clear_custom_deferred();
    for (int i = 0; i < 4; i++)
        memset(&get_player(i)->custom, 0, sizeof(custom_t));
}

// The item record has no fields yet: the readers that fill them arrive
// with the items, so a line changes nothing until then.
void parse_bodcol_str(const char *, custom_t *) {}
void parse_gradcol1_str(const char *, custom_t *) {}
void parse_gradcol2_str(const char *, custom_t *) {}
void parse_trailcol_str(const char *, custom_t *) {}
void parse_item_str(const char *, custom_t *) {}
void parse_decal_str(const char *, custom_t *) {}
void parse_text_str(const char *, custom_t *) {}
