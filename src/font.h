// Text printing outside the widget library names its font by a slot of
// one small record, so that high-dpi mode switches every font at once.
#pragma once

#define KV_FONT_SLOTS 10

// Named slots; the others hold the fallback fonts for other scripts.
enum kv_font_slot { BIG = 0, SMALL = 1, MEDIUM = 2, BIGGER = 9 };

// Each slot holds a row of the font table: 0..9, or 10..19 (the same fonts
// at double size) in high-dpi mode.
struct kv_fonts_t {
    int slot[KV_FONT_SLOTS];
    int count;
};

// Made by InitKVFonts at start-up and never freed; null before.
extern kv_fonts_t *KV_FONTS;

// Creates the record (once) with rows 0..9 in the slots.
void InitKVFonts();

// Opens every font of the font table with its glyph cache; 0 on success.
int dsInitFont();
// Closes the fonts and frees the glyph caches.
void dsKillFont();
