// Text printing outside the widget library names its font by a slot of
// one small record, so that high-dpi mode switches every font at once. The
// print functions here forward to the TrueType printers and measurers
// (font_ttf.h), which read the colour and character codes in the text.
#pragma once

#include <string>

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

// The 2D bracket of the overlay passes: window pixels, y down, origin at
// the top left. It does not nest.
void Go2d();
void Exit2d();

// Opens every font of the font table with its glyph cache; 0 on success.
int dsInitFont();
// Closes the fonts and frees the glyph caches.
void dsKillFont();

// Every function below prints in the current drawing colour; id is a font
// row taken from a slot of KV_FONTS; z arguments are ignored. Widths are
// whole pixels.
int dsGetPrintLengthUnicode(int id, unsigned short *text);
int dsGetPrintLength(int id, unsigned short *text);
void dsPrint2D(int id, float x, float y, float z, unsigned short *text);
void dsPrint2D(int id, float x, float y, float z, const char *text);
// Turned by angle degrees about (x, y) and scaled.
void dsPrint2DRotateScale(int id, float x, float y, float scale, unsigned short *text, float angle);
void dsPrint2DRotateScale(int id, float x, float y, float scale, const char *text, float angle);
// The text ends x pixels left of the screen's right edge.
void dsRightPrint(int id, float x, float y, float z, const char *text);
void dsRightPrint(int id, float x, float y, float z, unsigned short *text);
// left != 0: starts at x; left == 0: ends x pixels left of the right edge.
void dsPrintAlign(int id, int left, float x, float y, const char *text);
// Centred on the screen.
void draw_centered_text(unsigned short *text, float y, int id);
void draw_centered_text(std::string text, float y, int id);
void draw_centered_text_offset(unsigned short *text, int y, int id, int offset);
// The x that centres the text.
float get_centerx(int id, unsigned short *text);
float get_centerx(int id, const char *text);
// In the SMALL slot, kana and CJK from their fallback slots; blend off
// draws unblended. The byte argument is not used.
void dsPrintUNICODE(float x, float y, unsigned short *text, unsigned char, bool blend);
// In the SMALL slot; bold prints a second copy one pixel to the right.
void dsPrintASCII(float x, float y, const char *text, unsigned char bold);
