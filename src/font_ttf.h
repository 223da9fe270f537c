// TrueType text: the table of twenty fonts, a per-font cache that turns
// each character into a GL texture on its first use, and the printers and
// measurers of the HUD, the scene and the widgets. Main thread, with the
// GL context current.
//
// Markup read by the printers and measurers: "^NN" and "%NNN" switch the
// palette colour (ids above 139 are read and ignored), "!NNN" stands for
// character NNN when the default font can show it, and, in GUI printing
// with font changes on, "~NN" switches the rest of the text to font NN
// (1..19). Printers take the text as given; decoded characters are never
// written back into it.
#pragma once

#include <GL/glew.h>

#include <functional>

struct SDL_Surface;
typedef struct _TTF_Font TTF_Font;

#define TTF_FONT_ROWS 20
#define TTF_GLYPHS 65535

// One character of one font. code is -1 until the glyph is built; a glyph
// that could not be rendered keeps its code with no surface, no texture
// and zero sizes.
struct glyph_t {
    int code;
    SDL_Surface *surface; // as rendered, kept while the font is open
    GLuint texture;       // the image in its top-left corner
    float tex_w, tex_h;   // texture size, powers of two
    float width, height;  // image size times the font's scale
};

struct ttf_font_t {
    int id;
    const char *file; // null in the end row
    int size;
    float scale; // 0.5 for the fonts rendered at double resolution
    int style;
    int fade; // glyphs fade out towards their bottom
    TTF_Font *font;
    glyph_t *glyphs; // TTF_GLYPHS records while open
};

// Rows 0..19 and an end row; rows 10..19 are rows 0..9 at double size.
extern ttf_font_t ttf_fonts[TTF_FONT_ROWS + 1];

// Opens every font with its glyph cache: 0, or 1 when a font cannot be
// opened (reported on stderr; the rows after it stay closed).
int init_ttf_font();
// Frees every glyph and closes every font.
void kill_ttf_font();
// The glyph of code in font, built when needed. A font that is not open
// answers with an empty glyph.
glyph_t *get_glyph(int font, int code);
// The smallest power of two >= n; 1 for n <= 1.
int gfx_power_of_two(int n);

// ---- Printing, between Go2d and Exit2d; (x, y) is the top-left corner of
// the first glyph. The screen width is option "width".

void print_ttf(int font, float x, float y, unsigned short *text);
// The SMALL font, kana and CJK from the fallback slots; game colours for
// colour numbers 77..94; blending as asked.
void print_ttf_unicode(float x, float y, unsigned short *text, bool blend);
// Walks the text as print_ttf_unicode reads it, without drawing: colour
// codes set the drawing colour, and draw(c, font) gets every character to
// draw with the font that holds it; a decoded "!NNN" is not read again.
void ttf_walk_unicode(const unsigned short *text, const std::function<void(int, int)> &draw);
// Fallback fonts for MEDIUM; the pen advances by the widths in font.
void print_ttf_unicode_medium(int font, float x, float y, unsigned short *text);
void print_ttf(int font, float x, float y, const char *text);
// Camera-facing glyphs along the direction (dx, dy, dz), centred on (x, y, z).
void print_ttf_3d_bb(int font, float x, float y, float z, float dx, float dy, float dz, float size,
                     const char *text);
// Rotated by angle degrees about (x, y) and scaled.
void print_ttf_rotate_scale(int font, float x, float y, unsigned short *text, float angle,
                            float scale);
void print_ttf_rotate_scale(int font, float x, float y, const char *text, float angle, float scale);

// GUI printing; the UTF-8 forms take at most 1024 units.
void print_ttf_guichan(int font, float x, float y, unsigned short *text, bool font_change);
void print_ttf_guichan(int font, float x, float y, const char *text, bool font_change);
void print_ttf_scale_guichan(int font, float x, float y, unsigned short *text, bool font_change,
                             float scale);
void print_ttf_scale_guichan(int font, float x, float y, const char *text, bool font_change,
                             float scale);
// Ends margin pixels left of the screen's right edge.
void ttf_right_print_guichan(int font, float margin, float y, const char *text, bool font_change);

// Centred on the screen, then moved dx pixels right.
void ttf_center_print(int font, float y, unsigned short *text, float dx);
void ttf_center_print(int font, float y, const char *text, float dx);
void ttf_right_print(int font, float margin, float y, const char *text);
void ttf_right_print(int font, float margin, float y, unsigned short *text);

// ---- Measuring, in pixels

// Every unit, markup and control characters included.
float get_message_length(int font, unsigned short *text);
// As above, kana and CJK measured in the fallback slots.
float get_message_length_unicode(int font, unsigned short *text);
// Printable ASCII only; markup measured as what it prints.
float get_message_length(int font, const char *text);
// The widest line, markup measured as what it prints, fallback fonts for
// SMALL and MEDIUM.
float get_message_length_utf(int font, unsigned short *text);
float get_message_length_utf(int font, const char *text, unsigned len);
// One line, glyph by glyph: once more than max_chars glyphs are counted,
// index is set to the unit position of the glyph that went over and the
// width including it is returned; otherwise index is left alone.
float get_message_length_utf_cropped(int font, const char *text, unsigned len, unsigned max_chars,
                                     int &index);
// The height of the letter A.
float ttf_get_height(int font);
// The x that centres the text on the screen.
float ttf_get_centerx(int font, unsigned short *text);
float ttf_get_centerx(int font, const char *text);
