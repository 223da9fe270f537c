#include "font.h"

kv_fonts_t *KV_FONTS = nullptr;

void InitKVFonts()
{
    if (!KV_FONTS)
        KV_FONTS = new kv_fonts_t;
    for (int i = 0; i < KV_FONT_SLOTS; i++)
        KV_FONTS->slot[i] = i;
    KV_FONTS->count = KV_FONT_SLOTS;
}

// The font table and its glyph caches come with the text printing; until
// then there is nothing to open, which is not a failure.
int dsInitFont() { return 0; }

void dsKillFont() {}
