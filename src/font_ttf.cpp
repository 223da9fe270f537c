/*
 * Draws and measures text with TrueType fonts through OpenGL. Each open row of the font table owns
 * a glyph table that fills on demand: the first request for a character renders it with SDL_ttf
 * and uploads a texture, and printers and measurers use the same record. The printers share one
 * loop, which skips control characters, reads the colour, font and character codes under a set of
 * rules, and calls back for each character to draw. Fonts must be opened first, with the GL
 * context current; a row that is not open yields empty glyphs of zero width.
 */
#include "font_ttf.h"

#include <GL/glu.h>
#include <SDL.h>
#include <SDL_ttf.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "drawstuff.h"
#include "font.h"
#include "options.h"
#include "palette.h"
#include "render.h"
#include "screenshot.h"
#include "string_util.h"
#include "unicode.h"

#define KAVOSLAM_TTF "data/fonts/kavoslam.ttf"
#define KANJI_TTF "data/fonts/kanji.ttf"
#define CHINESE_TTF "data/fonts/chinese.ttf"

// Rows with scale 0.5 open their face at twice the wanted size: rows 5 and 7 at 30 come out like
// 15, the size of row 1, and rows 6 and 8 at 48 like 24, the size of row 2. So their glyphs fit
// into a line of those fonts.
ttf_font_t ttf_fonts[TTF_FONT_ROWS + 1] = {
    {0, KAVOSLAM_TTF, 58, 1.0f, 0, 1, nullptr, nullptr},
    {1, "data/fonts/ascii.ttf", 15, 1.0f, 0, 0, nullptr, nullptr},
    {2, KAVOSLAM_TTF, 24, 1.0f, 0, 0, nullptr, nullptr},
    {3, "data/fonts/misc.ttf", 36, 1.0f, 0, 1, nullptr, nullptr},
    {4, "data/fonts/locale.ttf", 24, 1.0f, 0, 0, nullptr, nullptr},
    {5, KANJI_TTF, 30, 0.5f, 0, 0, nullptr, nullptr},
    {6, KANJI_TTF, 48, 0.5f, 0, 0, nullptr, nullptr},
    {7, CHINESE_TTF, 30, 0.5f, 0, 0, nullptr, nullptr},
    {8, CHINESE_TTF, 48, 0.5f, 0, 0, nullptr, nullptr},
    {9, KAVOSLAM_TTF, 96, 1.0f, 0, 1, nullptr, nullptr},
};

// Rows 10..19 are rows 0..9 at double size (the high-DPI faces), then the
// end row.
static const bool double_rows_set = [] {
    // Runs at start-up, while the font and glyph pointers are still null; copying an open row
    // would give two rows the same font to close. Only the size doubles, not the scale: row 5 at
    // 30 becomes row 15 at 60, drawn like 30.
    const int half = TTF_FONT_ROWS / 2;
    for (int row = half; row < TTF_FONT_ROWS; row++) {
        ttf_fonts[row] = ttf_fonts[row - half];
        ttf_fonts[row].id = row;
        ttf_fonts[row].size *= 2;
    }
    ttf_fonts[TTF_FONT_ROWS] = {TTF_FONT_ROWS, nullptr, 0, 1.0f, 0, 0, nullptr, nullptr};
    return true;
}();

// SDL_ttf's light hinting.
static const int LIGHT_HINTING = 1;
// Alpha modulation of the rendered glyph images.
static const int GLYPH_ALPHA = 230;
// The GUI entry points convert UTF-8 into this many units at most.
static const int GUI_UNITS = 1024;

static int font_rows()
{
    int rows = 2 * (KV_FONTS ? KV_FONTS->count : KV_FONT_SLOTS);
    return rows < TTF_FONT_ROWS ? rows : TTF_FONT_ROWS;
}

static bool font_open(int font)
{
    return font >= 0 && font < TTF_FONT_ROWS && ttf_fonts[font].glyphs;
}

static float row_scale(int font)
{
    return font >= 0 && font < TTF_FONT_ROWS ? ttf_fonts[font].scale : 1.0f;
}

static int slot(int index)
{
    return KV_FONTS ? KV_FONTS->slot[index] : index;
}

static float screen_width()
{
    return (float)options[OPT_WIDTH].value;
}

// Doubles from 1 until n is reached: 33 gives 64, 64 stays, zero or less gives 1. The bound keeps
// the shift from overflowing.
int gfx_power_of_two(int n)
{
    int p = 1;
    while (p < n && p < (1 << 30))
        p <<= 1;
    return p;
}

// ---- Fonts and glyphs

// Every row opens with TTF_GLYPHS records marked unbuilt, 2.6 MB a row.
// The rows map one shared copy of that table copy-on-write: opening all of
// them writes one table instead of twenty, and a row takes memory only for
// the pages of the glyphs it builds. Without the shared copy each row
// fills its own.
static const size_t GLYPH_TABLE_BYTES = sizeof(glyph_t) * TTF_GLYPHS;

// A code of -1 means unbuilt. Zeroed memory will not do: with code 0 every glyph would pass for
// built and stay empty.
static void mark_unbuilt(glyph_t *table)
{
    for (int g = 0; g < TTF_GLYPHS; g++)
        table[g] = glyph_t{-1, nullptr, 0, 0.0f, 0.0f, 0.0f, 0.0f};
}

static int unbuilt_table_fd()
{
    // -2 means not tried yet and -1 failed for good, so a failure is not repeated for each row. On
    // success the descriptor stays open, as later rows map the same nameless file.
    static int fd = -2;
    if (fd != -2)
        return fd;
    fd = memfd_create("glyph-table", MFD_CLOEXEC);
    if (fd < 0)
        return fd = -1;
    void *shared = MAP_FAILED;
    if (ftruncate(fd, (off_t)GLYPH_TABLE_BYTES) == 0)
        shared = mmap(nullptr, GLYPH_TABLE_BYTES, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (shared == MAP_FAILED) {
        close(fd);
        return fd = -1;
    }
    // The marks stay in the file after the unmapping. Nothing may write to it from here on, since
    // private mappings could show the change in pages they have not copied yet.
    mark_unbuilt((glyph_t *)shared);
    munmap(shared, GLYPH_TABLE_BYTES);
    return fd;
}

// The table comes from mmap on either path, so close_row releases it with munmap and the same byte
// count. Null when no mapping can be made.
static glyph_t *new_glyph_table()
{
    const int fd = unbuilt_table_fd();
    void *table = MAP_FAILED;
    if (fd >= 0)
        table = mmap(nullptr, GLYPH_TABLE_BYTES, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
    if (table != MAP_FAILED)
        return (glyph_t *)table;
    table = mmap(nullptr, GLYPH_TABLE_BYTES, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                 -1, 0);
    if (table == MAP_FAILED)
        return nullptr;
    mark_unbuilt((glyph_t *)table);
    return (glyph_t *)table;
}

// Does nothing on a row without a font, so it may be called on rows never opened. Deleting
// textures needs the GL context still current, and every glyph_t pointer taken from the row is
// dead afterwards.
static void close_row(ttf_font_t &row)
{
    if (!row.font)
        return;
    TTF_CloseFont(row.font);
    if (row.glyphs) {
        for (int i = 0; i < TTF_GLYPHS; i++) {
            glyph_t &g = row.glyphs[i];
            if (g.code < 0)
                continue;
            if (g.surface)
                SDL_FreeSurface(g.surface);
            if (g.texture)
                glDeleteTextures(1, &g.texture);
        }
        munmap(row.glyphs, GLYPH_TABLE_BYTES);
    }
    row.font = nullptr;
    row.glyphs = nullptr;
}

// Each row is closed before it is opened, so calling this again reloads the fonts. The first
// failure returns 1 and leaves the earlier rows open; kill_ttf_font still releases them.
int init_ttf_font()
{
    if (!TTF_WasInit() && TTF_Init() != 0)
        fprintf(stderr, "SDL_ttf Init failed %s\n", SDL_GetError());
    int rows = font_rows();
    for (int i = 0; i < rows; i++) {
        ttf_font_t &row = ttf_fonts[i];
        close_row(row);
        if (!row.file) {
            row.glyphs = nullptr;
            continue;
        }
        row.font = TTF_OpenFont(row.file, row.size);
        if (!row.font) {
            fprintf(stderr, "init_font_ttf: Error with loading font %i\n", i);
            return 1;
        }
        TTF_SetFontStyle(row.font, row.style);
        TTF_SetFontHinting(row.font, LIGHT_HINTING);
        row.glyphs = new_glyph_table();
        if (!row.glyphs) {
            fprintf(stderr, "init_font_ttf: no memory for the glyphs of font %i\n", i);
            // A row has both its font and its glyph table or neither: font_open looks only at the
            // table, close_row only at the font.
            TTF_CloseFont(row.font);
            row.font = nullptr;
            return 1;
        }
    }
    return 0;
}

void kill_ttf_font()
{
    for (int i = 0; i < TTF_FONT_ROWS; i++)
        close_row(ttf_fonts[i]);
}

// The result lies within 0 to 0xFFFE and is used directly as an index into the glyph table. The
// range turned into spaces takes in Hangul, 0xAC00 to 0xD7A3, which therefore prints blank.
static int map_code(int code)
{
    if (code < 0 || code >= 0xFFFF)
        return '?';
    if ((code >= 0x9FA7 && code <= 0xE7C5) || code == 0x202F || code == 0x205F || code == 0x3000 ||
        code == 0xFEFF || code == 0xFFFE)
        return ' ';
    return code;
}

static void build_glyph(ttf_font_t &row, glyph_t &g, int code)
{
    // Built from now on, whatever follows: a failed glyph is not tried again.
    g.code = code;
    SDL_Color white = {255, 255, 255, 255};
    Uint16 one[2] = {(Uint16)code, 0};
    SDL_Surface *image = TTF_RenderUNICODE_Blended(row.font, one, white);
    // A glyph that cannot be made stays empty (no texture, zero size); the
    // font stays open for every other character.
    if (!image) {
        fprintf(stderr, "%i: %s\n", code, SDL_GetError());
        return;
    }
    // The image sits in the top left of a texture with its sides rounded up, 20 by 33 becoming 32
    // by 64. The rest stays transparent, so the whole texture can be drawn as the glyph.
    int tex_w = gfx_power_of_two(image->w);
    int tex_h = gfx_power_of_two(image->h);
    // The masks put red in the lowest byte, which on a little-endian machine is the byte order
    // GL_RGBA names below.
    SDL_Surface *padded =
        SDL_CreateRGBSurface(0, tex_w, tex_h, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000);
    if (!padded) {
        fprintf(stderr, "%i: %s\n", code, SDL_GetError());
        SDL_FreeSurface(image);
        return;
    }
    SDL_FillRect(padded, nullptr, 0);
    // Without blending, the blit copies the colour as it is and scales only the alpha. Blending
    // onto the cleared surface would multiply colour by alpha and darken the soft edges.
    SDL_SetSurfaceBlendMode(image, SDL_BLENDMODE_NONE);
    SDL_SetSurfaceAlphaMod(image, GLYPH_ALPHA);
    if (SDL_BlitSurface(image, nullptr, padded, nullptr) != 0) {
        fprintf(stderr, "%i: %s\n", code, SDL_GetError());
        SDL_FreeSurface(padded);
        SDL_FreeSurface(image);
        return;
    }
    if (row.fade)
        blend_surface(padded, 0.5f);

    glGenTextures(1, &g.texture);
    glBindTexture(GL_TEXTURE_2D, g.texture);
    // Drawn with the plain linear filter, which never samples a mipmap
    // level, and the sides are powers of two already: the one level is all
    // it needs.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, tex_w, tex_h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 padded->pixels);
    SDL_FreeSurface(padded);

    // The record owns the image from here until close_row. The texture sides stay in unscaled
    // pixels and printers apply the row's scale to them, whereas width and height include it: at
    // scale 0.5 an image 30 wide has width 15, and its texture of 32 is drawn 16 wide.
    g.surface = image;
    g.tex_w = (float)tex_w;
    g.tex_h = (float)tex_h;
    g.width = (float)image->w * row.scale;
    g.height = (float)image->h * row.scale;
}

// Never returns null. Since the first request renders and uploads the character, even measuring a
// text can create textures and change the texture binding, so no call may fall between glBegin and
// glEnd.
glyph_t *get_glyph(int font, int code)
{
    static glyph_t none;
    if (!font_open(font)) {
        none = glyph_t{-1, nullptr, 0, 0.0f, 0.0f, 0.0f, 0.0f};
        return &none;
    }
    ttf_font_t &row = ttf_fonts[font];
    int index = map_code(code);
    glyph_t &g = row.glyphs[index];
    if (g.code < 0)
        build_glyph(row, g, index);
    return &g;
}

// ---- Fallback fonts

static bool is_kana(int c)
{
    return c >= 0x3001 && c <= 0x33FF;
}

static bool is_cjk(int c)
{
    return c >= 0x3400 && c <= 0xFFFE;
}

static int rule_s(int c, int font)
{
    if (font != slot(SMALL))
        return font;
    if (is_kana(c))
        return slot(5);
    if (is_cjk(c))
        return slot(7);
    return font;
}

// Here characters below the kana can change font too: those that is_uchar_duvozeda_unicode_safe
// refuses go to slot 4. The range check comes first, as the cast would fold a larger code onto a
// smaller one.
static int rule_m(int c, int font)
{
    if (font != slot(MEDIUM))
        return font;
    if (is_kana(c))
        return slot(6);
    if (is_cjk(c))
        return slot(8);
    if (c >= 0 && c <= 0xFFFF && is_uchar_duvozeda_unicode_safe((unsigned short)c))
        return font;
    return slot(4);
}

static int rule_u(int c, int base)
{
    if (is_kana(c))
        return slot(5);
    if (is_cjk(c))
        return slot(7);
    return base;
}

// ---- Markup

static inline int unit_at(const char *text, int i)
{
    // A plain char may be signed; the cast keeps bytes above 127 from turning negative and passing
    // for control characters.
    return (unsigned char)text[i];
}

static inline int unit_at(const unsigned short *text, int i)
{
    return text[i];
}

// Stops at the first unit that is no digit, the closing 0 included, so a code cut short by the end
// of the text is not read past it.
template <typename T> static bool digits_at(const T *text, int i, int n)
{
    for (int k = 0; k < n; k++) {
        int c = unit_at(text, i + k);
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

template <typename T> static int number_at(const T *text, int i, int n)
{
    int v = 0;
    for (int k = 0; k < n; k++)
        v = v * 10 + unit_at(text, i + k) - '0';
    return v;
}

enum colour_mode { COLOUR_NONE, COLOUR_PALETTE, COLOUR_GAME };

struct markup_state {
    colour_mode colours;
    bool font_change;
    int font; // the font "~NN" switches
};

static void apply_colour(const markup_state &st, int n)
{
    // Numbers 77 to 94 become game colours 0 to 17, so 80 gives 3. Numbers above 139 change
    // nothing, though the reader still swallows the code. The printers do not put the colour back
    // after the text.
    if (st.colours == COLOUR_GAME && n >= 77 && n <= 94)
        set_gamecolor_keep_alpha(n - 77);
    else if (st.colours != COLOUR_NONE && n <= 139)
        set_color_keep_alpha(n);
}

// The codes of one printer, in the order it examines them.
struct markup_rules {
    const char *order;
    // The character a "!NNN" stands for is itself examined for the codes
    // that come later in the order.
    bool examine_decoded;
    bool skip_bom;  // 0xFEFF and 0xFFFE are skipped like control characters
    bool skip_high; // bytes above 127 are skipped; after a code they draw as '?'
};

// Reads the codes at text[i] in the rules' order and returns the character
// to draw, i left on the last unit used; -1 when the text ends right after
// a code. decoded tells whether the character came from "!NNN".
template <typename T>
static int read_markup(const T *text, int &i, const markup_rules &rules, markup_state &st,
                       bool &decoded)
{
    int c = unit_at(text, i);
    decoded = false;
    // Each code gets one turn. With the order "!^%", "^05%010A" applies both colours and draws A,
    // but in "%010^05A" the turn of ^ has passed when it comes up, so ^05A is drawn.
    for (const char *o = rules.order; *o; o++) {
        switch (*o) {
        case '~':
        case '^':
        case '%': {
            // "~NN" a font, "^NN" and "%NNN" a colour; the text goes on
            // after the code.
            int digits = *o == '%' ? 3 : 2;
            if (c != *o || (*o == '~' && !st.font_change) || !digits_at(text, i + 1, digits))
                break;
            int n = number_at(text, i + 1, digits);
            // NN is a row of the font table, not a slot. Row 0 cannot be chosen: "~00" is
            // swallowed and the font stays.
            if (*o != '~')
                apply_colour(st, n);
            else if (n >= 1 && n < TTF_FONT_ROWS)
                st.font = n;
            // For "^05A" read from 0, i lands on 3, the A, which becomes the character in hand;
            // the printing loop then steps past it.
            i += digits + 1;
            c = unit_at(text, i);
            decoded = false;
            if (!c)
                return -1;
            break;
        }
        case '!':
            if (c == '!' && digits_at(text, i + 1, 3)) {
                int v = number_at(text, i + 1, 3);
                if (is_uchar_duvozeda_unicode_safe((unsigned short)v)) {
                    // Only three, because i has to stay on the last digit: the number is itself
                    // the character. A number the test refuses leaves the ! to be drawn as text.
                    i += 3;
                    c = v;
                    decoded = true;
                    // Returning at once lets a text show a code sign: under "!^%", an accepted
                    // "!094" followed by 05 draws ^05 and sets no colour. Where the examination
                    // goes on, a decoded % followed by three digits still acts as a colour code.
                    if (!rules.examine_decoded)
                        return c;
                }
            }
            break;
        }
    }
    return c;
}

// The printing loop: draw(c, decoded) for every character to draw.
template <typename T, typename Draw>
static void markup_loop(const T *text, const markup_rules &rules, markup_state &st, Draw draw)
{
    for (int i = 0; unit_at(text, i); i++) {
        int c = unit_at(text, i);
        if (c < 32 || (rules.skip_bom && (c == 0xFEFF || c == 0xFFFE)) ||
            (rules.skip_high && c > 127))
            continue;
        bool decoded;
        c = read_markup(text, i, rules, st, decoded);
        if (c < 0)
            break;
        if (rules.skip_high && c > 127 && !decoded)
            c = '?';
        draw(c, decoded);
    }
}

static const markup_rules RULES_16 = {"!^%", false, true, false};
static const markup_rules RULES_UNICODE = {"^!%", true, true, false};
static const markup_rules RULES_8 = {"!^%", false, false, true};
static const markup_rules RULES_GUI = {"~^!%", true, false, false};

// ---- Drawing glyphs

static void glyph_quad(float x, float y, float w, float h)
{
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(x, y);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(x, y + h);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(x + w, y + h);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(x + w, y);
    glEnd();
}

// The loop skips a newline met on its own, so one gets here only out of a code or right after one.
// It draws nothing, though the printers still add its glyph's width. Texture 0 marks a glyph that
// could not be made.
static bool drawable(const glyph_t *g, int c)
{
    return c != '\n' && g->texture;
}

// One glyph in 2D with the drawing state it needs, scaled by k.
static void draw_glyph_2d(const glyph_t *g, float x, float y, float k, bool blend)
{
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, g->texture);
    // The GUI printers leave the environment on replace; glyphs are white
    // and take the drawing colour only when modulated.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    if (blend) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
    glPushMatrix();
    glTranslatef(x, y, 0.0f);
    glPushMatrix();
    glScalef(k, k, 1.0f);
    glyph_quad(0.0f, 0.0f, g->tex_w, g->tex_h);
    glPopMatrix();
    glPopMatrix();
    // Leaves a fixed state, not the one it found: lighting, blending and depth test on, texturing
    // off.
    glEnable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
}

// ---- 2D printers

void print_ttf(int font, float x, float y, unsigned short *text)
{
    if (!text)
        return;
    markup_state st = {COLOUR_PALETTE, false, font};
    float k = row_scale(font);
    markup_loop(text, RULES_16, st, [&](int c, bool) {
        glyph_t *g = get_glyph(font, c);
        if (drawable(g, c))
            draw_glyph_2d(g, x, y, k, true);
        // The width already includes the row's scale, so k is not applied again. Cutting it to a
        // whole number, 7.5 to 7, keeps the glyphs on whole pixels when x starts on one.
        x += (float)(int)g->width;
    });
    glBindTexture(GL_TEXTURE_2D, 0);
}

void print_ttf_unicode(float x, float y, unsigned short *text, bool blend)
{
    if (!text)
        return;
    int base = slot(SMALL);
    markup_state st = {COLOUR_GAME, false, base};
    markup_loop(text, RULES_UNICODE, st, [&](int c, bool) {
        int f = rule_u(c, base);
        glyph_t *g = get_glyph(f, c);
        if (drawable(g, c))
            draw_glyph_2d(g, x, y, row_scale(f), blend);
        x += (float)(int)g->width;
    });
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Runs the printing loop without drawing: the callback gets each character with its font row.
// Colour codes still change the current colour, before the callback for the character that follows
// them.
void ttf_walk_unicode(const unsigned short *text, const std::function<void(int, int)> &draw)
{
    static const markup_rules RULES_WALK = {"^!%", false, true, false};
    if (!text)
        return;
    int base = slot(SMALL);
    markup_state st = {COLOUR_GAME, false, base};
    markup_loop(text, RULES_WALK, st, [&](int c, bool) { draw(c, rule_u(c, base)); });
}

void print_ttf_unicode_medium(int font, float x, float y, unsigned short *text)
{
    if (!text)
        return;
    markup_state st = {COLOUR_PALETTE, false, font};
    markup_loop(text, RULES_16, st, [&](int c, bool) {
        int f = rule_m(c, font);
        glyph_t *g = get_glyph(f, c);
        if (drawable(g, c))
            draw_glyph_2d(g, x, y, row_scale(f), true);
        // The pen moves by the width in the requested font even when another font drew the glyph.
        // ttf_center_print places the text by that same font's widths.
        x += (float)(int)get_glyph(font, c)->width;
    });
    glBindTexture(GL_TEXTURE_2D, 0);
}

void print_ttf(int font, float x, float y, const char *text)
{
    if (!text)
        return;
    markup_state st = {COLOUR_PALETTE, false, font};
    float k = row_scale(font);
    markup_loop(text, RULES_8, st, [&](int c, bool) {
        glyph_t *g = get_glyph(font, c);
        if (drawable(g, c))
            draw_glyph_2d(g, x, y, k, true);
        x += g->width * k;
    });
    glBindTexture(GL_TEXTURE_2D, 0);
}

void print_ttf_3d_bb(int font, float x, float y, float z, float dx, float dy, float dz, float size,
                     const char *text)
{
    if (!text)
        return;
    // 0.0078125 is 1/128: at size 1 and row scale 1, a texture 64 pixels wide covers half a unit.
    float s = size * 0.0078125f;
    float half = (float)strlen(text) / 2.0f;
    float pen[3] = {x - half * dx * s, y - half * dy * s, z - half * dz * s};
    float k = row_scale(font);
    markup_state st = {COLOUR_PALETTE, false, font};
    markup_loop(text, RULES_8, st, [&](int c, bool) {
        glyph_t *g = get_glyph(font, c);
        if (drawable(g, c)) {
            glDisable(GL_LIGHTING);
            glDisable(GL_CULL_FACE);
            glShadeModel(GL_SMOOTH);
            glEnable(GL_TEXTURE_2D);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glEnable(GL_ALPHA_TEST);
            // Fragments with alpha up to 0.14 are dropped, so the clear parts of the quad write no
            // depth and do not hide what is drawn behind them later.
            glAlphaFunc(GL_GREATER, 0.14f);
            glBindTexture(GL_TEXTURE_2D, g->texture);
            // The view's rotation transposed turns the glyph to the viewer.
            float m[16];
            glGetFloatv(GL_MODELVIEW_MATRIX, m);
            dsSetTransform(pen, m);
            glPushMatrix();
            glScalef(k, k, k);
            float w = g->tex_w * s, h = g->tex_h * s;
            glBegin(GL_QUADS);
            glNormal3f(0.0f, 0.0f, 1.0f);
            glTexCoord2f(0.0f, 1.0f);
            glVertex3f(0.0f, 0.0f, 0.0f);
            glTexCoord2f(1.0f, 1.0f);
            glVertex3f(w, 0.0f, 0.0f);
            glTexCoord2f(1.0f, 0.0f);
            glVertex3f(w, h, 0.0f);
            glTexCoord2f(0.0f, 0.0f);
            glVertex3f(0.0f, h, 0.0f);
            glEnd();
            // Two pops against the one push above: the stack balances only as long as
            // dsSetTransform pushes a matrix of its own.
            glPopMatrix();
            glPopMatrix();
            glDisable(GL_ALPHA_TEST);
            glEnable(GL_LIGHTING);
            glBindTexture(GL_TEXTURE_2D, 0);
            glDisable(GL_TEXTURE_2D);
            glEnable(GL_CULL_FACE);
        }
        pen[0] += (float)(int)g->width * k * s * dx;
        pen[1] += (float)(int)g->width * k * s * dy;
        pen[2] += (float)(int)g->height * k * s * dz;
    });
    glBindTexture(GL_TEXTURE_2D, 0);
}

void print_ttf_rotate_scale(int font, float x, float y, unsigned short *text, float angle,
                            float scale)
{
    if (!text)
        return;
    if (render)
        render->gui_pushMatrix();
    glPushMatrix();
    if (render) {
        render->gui_transTranslate(x, y);
        render->gui_rotate(angle);
    }
    // Translating before rotating turns the text about (x, y); the pen then runs from 0 along the
    // turned axis.
    glTranslatef(x, y, 0.0f);
    glPushMatrix();
    glRotatef(angle, 0.0f, 0.0f, 1.0f);
    float k = row_scale(font);
    float pen = 0.0f;
    markup_state st = {COLOUR_PALETTE, false, font};
    markup_loop(text, RULES_16, st, [&](int c, bool decoded) {
        glyph_t *g = get_glyph(font, c);
        if (drawable(g, c))
            draw_glyph_2d(g, pen, 0.0f, k * scale, true);
        pen += decoded ? g->width * k : g->width * k * scale;
    });
    glBindTexture(GL_TEXTURE_2D, 0);
    glPopMatrix();
    glPopMatrix();
    if (render)
        render->gui_popMatrix();
}

void print_ttf_rotate_scale(int font, float x, float y, const char *text, float angle, float scale)
{
    if (!text)
        return;
    glPushMatrix();
    glTranslatef(x, y, 0.0f);
    glPushMatrix();
    glRotatef(angle, 0.0f, 0.0f, 1.0f);
    float k = row_scale(font);
    float pen = 0.0f;
    markup_state st = {COLOUR_PALETTE, false, font};
    markup_loop(text, RULES_8, st, [&](int c, bool decoded) {
        glyph_t *g = get_glyph(font, c);
        if (drawable(g, c))
            draw_glyph_2d(g, pen, 0.0f, decoded ? k : k * scale, true);
        pen += decoded ? g->width * k : g->width * k * scale;
    });
    glBindTexture(GL_TEXTURE_2D, 0);
    glPopMatrix();
    glPopMatrix();
}

// ---- GUI printers: the lean glyph step, state set once around the text

static void gui_begin(bool no_lighting)
{
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    if (no_lighting)
        glDisable(GL_LIGHTING);
}

static void gui_end()
{
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
}

// Unscaled, each glyph is drawn at its own font's scale; scaled, at the
// current font's scale times the factor.
static void gui_print(int font, float x, float y, unsigned short *text, bool font_change,
                      bool scaled, float scale)
{
    if (!text)
        return;
    bool begun = false;
    markup_state st = {COLOUR_PALETTE, font_change, font};
    markup_loop(text, RULES_GUI, st, [&](int c, bool) {
        int f = rule_s(c, st.font);
        glyph_t *g = get_glyph(f, c);
        float k = scaled ? row_scale(st.font) * scale : row_scale(f);
        if (drawable(g, c)) {
            // The state is set only at the first glyph drawn, so a text that shows nothing leaves
            // texturing, blending and the environment as they were.
            if (!begun) {
                gui_begin(scaled);
                begun = true;
            }
            // Bound anew for each glyph, since get_glyph binds another texture whenever it builds
            // one.
            glBindTexture(GL_TEXTURE_2D, g->texture);
            glyph_quad(x, y, g->tex_w * k, g->tex_h * k);
        }
        x += scaled ? k * g->width : g->width;
    });
    if (begun)
        gui_end();
}

static unsigned short *gui_units(unsigned short *buf, const char *text)
{
    return utf82unicode(buf, text, (int)strlen(text), GUI_UNITS);
}

void print_ttf_guichan(int font, float x, float y, unsigned short *text, bool font_change)
{
    gui_print(font, x, y, text, font_change, false, 1.0f);
}

void print_ttf_guichan(int font, float x, float y, const char *text, bool font_change)
{
    if (!text)
        return;
    unsigned short buf[GUI_UNITS];
    gui_print(font, x, y, gui_units(buf, text), font_change, false, 1.0f);
}

void print_ttf_scale_guichan(int font, float x, float y, unsigned short *text, bool font_change,
                             float scale)
{
    gui_print(font, x, y, text, font_change, true, scale);
}

void print_ttf_scale_guichan(int font, float x, float y, const char *text, bool font_change,
                             float scale)
{
    if (!text)
        return;
    unsigned short buf[GUI_UNITS];
    print_ttf_scale_guichan(font, x, y, gui_units(buf, text), font_change, scale);
}

void ttf_right_print_guichan(int font, float margin, float y, const char *text, bool font_change)
{
    if (!text)
        return;
    float x = screen_width() - margin - get_message_length(font, text);
    print_ttf_guichan(font, x, y, text, font_change);
}

// ---- Aligned printers

void ttf_center_print(int font, float y, unsigned short *text, float dx)
{
    if (!text)
        return;
    // On a screen 1280 wide, a text of 200 with dx 0 starts at 540; a positive dx moves it right.
    float x = screen_width() / 2.0f - get_message_length(font, text) / 2.0f + dx;
    print_ttf_unicode_medium(font, x, y, text);
}

void ttf_center_print(int font, float y, const char *text, float dx)
{
    if (!text)
        return;
    float x = screen_width() / 2.0f - get_message_length(font, text) / 2.0f + dx;
    print_ttf(font, x, y, text);
}

void ttf_right_print(int font, float margin, float y, const char *text)
{
    if (!text)
        return;
    print_ttf(font, screen_width() - margin - get_message_length(font, text), y, text);
}

void ttf_right_print(int font, float margin, float y, unsigned short *text)
{
    if (!text)
        return;
    print_ttf(font, screen_width() - margin - get_message_length(font, text), y, text);
}

// ---- Measuring

float get_message_length(int font, unsigned short *text)
{
    // Every unit counts as it stands and in this one font: "^05A" adds four glyphs. A null text
    // measures 0.
    float w = 0.0f;
    for (int i = 0; text && text[i]; i++)
        w += get_glyph(font, text[i])->width;
    return w;
}

float get_message_length_unicode(int font, unsigned short *text)
{
    float w = 0.0f;
    for (int i = 0; text && text[i]; i++)
        w += get_glyph(rule_u(text[i], font), text[i])->width;
    return w;
}

// The character at text[i] as the measures count it, i left on the last
// unit used: -1 for a colour code.
template <typename T> static int measured_char(const T *text, int &i)
{
    // Takes one code per call, so codes may come in any order, unlike in read_markup. For "^05A" i
    // stops on the 5 and the caller's own step reaches the A.
    int c = unit_at(text, i);
    if (c == '^' && digits_at(text, i + 1, 2)) {
        i += 2;
        return -1;
    }
    if (c == '%' && digits_at(text, i + 1, 3)) {
        i += 3;
        return -1;
    }
    if (c == '!' && digits_at(text, i + 1, 3)) {
        int v = number_at(text, i + 1, 3);
        if (is_uchar_duvozeda_unicode_safe((unsigned short)v)) {
            i += 3;
            return v;
        }
    }
    return c;
}

float get_message_length(int font, const char *text)
{
    float w = 0.0f;
    for (int i = 0; text && text[i]; i++) {
        int c = unit_at(text, i);
        if (c < 32 || c > 127)
            continue;
        c = measured_char(text, i);
        if (c >= 0)
            w += get_glyph(font, c)->width;
    }
    return w;
}

static int utf_font(int c, int font)
{
    return font == slot(SMALL) ? rule_s(c, font) : rule_m(c, font);
}

float get_message_length_utf(int font, unsigned short *text)
{
    float widest = 0.0f, line = 0.0f;
    for (int i = 0; text && text[i]; i++) {
        int c = text[i];
        // Closes a line and keeps the widest so far; the last line is compared at the return.
        // Lines of 40 and 25 give 40.
        if (c == '\n') {
            if (line > widest)
                widest = line;
            line = 0.0f;
            continue;
        }
        if (c < 32)
            continue;
        c = measured_char(text, i);
        if (c >= 0)
            line += get_glyph(utf_font(c, font), c)->width;
    }
    return line > widest ? line : widest;
}

float get_message_length_utf(int font, const char *text, unsigned len)
{
    if (!text)
        return 0.0f;
    unsigned short buf[GUI_UNITS];
    utf82unicode(buf, text, (int)len, GUI_UNITS);
    return get_message_length_utf(font, buf);
}

// Counts characters, not codes, until there are more than max_chars. With max_chars 3, "^05abcdef"
// stops at d: index becomes 6, its place in the converted units and not in the bytes, and the
// width returned includes d. A text that fits leaves index untouched, so the caller must set it
// beforehand.
float get_message_length_utf_cropped(int font, const char *text, unsigned len, unsigned max_chars,
                                     int &index)
{
    if (!text)
        return 0.0f;
    unsigned short buf[GUI_UNITS];
    utf82unicode(buf, text, (int)len, GUI_UNITS);
    float w = 0.0f;
    unsigned count = 0;
    for (int i = 0; buf[i]; i++) {
        if (buf[i] < 32)
            continue;
        int start = i;
        int c = measured_char(buf, i);
        if (c < 0)
            continue;
        w += get_glyph(utf_font(c, font), c)->width;
        if (++count > max_chars) {
            index = start;
            return w;
        }
    }
    return w;
}

// Gives 0 when the row is not open, as get_glyph then returns an empty glyph.
float ttf_get_height(int font)
{
    return get_glyph(font, 'A')->height * row_scale(font);
}

float ttf_get_centerx(int font, unsigned short *text)
{
    return screen_width() / 2.0f - get_message_length(font, text) / 2.0f;
}

float ttf_get_centerx(int font, const char *text)
{
    return screen_width() / 2.0f - get_message_length(font, text) / 2.0f;
}
