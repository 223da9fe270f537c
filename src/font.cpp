/*
 * Gives the program its text calls and passes the work to the TrueType printers and measurers. The
 * shared record KV_FONTS translates named slots into font rows; calls with an id expect the caller
 * to have done that already. Go2d and Exit2d bracket overlay drawing by saving and restoring the
 * projection and model-view matrices.
 */
#include "font.h"

#include <GL/glew.h>

#include "font_ttf.h"
#include "options.h"

kv_fonts_t *KV_FONTS = nullptr;

// May be called again: the record is made once, but the slots go back to rows 0 to 9 each time,
// undoing a switch to the double-size rows.
void InitKVFonts()
{
    if (!KV_FONTS)
        KV_FONTS = new kv_fonts_t;
    for (int i = 0; i < KV_FONT_SLOTS; i++)
        KV_FONTS->slot[i] = i;
    KV_FONTS->count = KV_FONT_SLOTS;
}

static int small_font()
{
    return KV_FONTS ? KV_FONTS->slot[SMALL] : SMALL;
}

// Swapping top and bottom in glOrtho makes y grow downwards. Each push here needs its pop in
// Exit2d. Lighting and blending are switched on and not put back by Exit2d.
void Go2d()
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, (double)options[OPT_WIDTH].value, (double)options[OPT_HEIGHT].value, 0.0, -1.0,
            1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glEnable(GL_LIGHTING);
    glEnable(GL_BLEND);
}

void Exit2d()
{
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

int dsInitFont()
{
    return init_ttf_font();
}

void dsKillFont()
{
    kill_ttf_font();
}

int dsGetPrintLengthUnicode(int id, unsigned short *text)
{
    return (int)get_message_length_unicode(id, text);
}

int dsGetPrintLength(int id, unsigned short *text)
{
    return (int)get_message_length(id, text);
}

void dsPrint2D(int id, float x, float y, float, unsigned short *text)
{
    print_ttf(id, x, y, text);
}

void dsPrint2D(int id, float x, float y, float, const char *text)
{
    print_ttf(id, x, y, text);
}

// The printer takes the angle before the scale, the reverse of the order here; both are floats, so
// a swap would compile unnoticed.
void dsPrint2DRotateScale(int id, float x, float y, float scale, unsigned short *text, float angle)
{
    print_ttf_rotate_scale(id, x, y, text, angle, scale);
}

void dsPrint2DRotateScale(int id, float x, float y, float scale, const char *text, float angle)
{
    print_ttf_rotate_scale(id, x, y, text, angle, scale);
}

void dsRightPrint(int id, float x, float y, float, const char *text)
{
    ttf_right_print(id, x, y, text);
}

void dsRightPrint(int id, float x, float y, float, unsigned short *text)
{
    ttf_right_print(id, x, y, text);
}

void dsPrintAlign(int id, int left, float x, float y, const char *text)
{
    if (left)
        print_ttf(id, x, y, text);
    else
        ttf_right_print(id, x, y, text);
}

void draw_centered_text(unsigned short *text, float y, int id)
{
    ttf_center_print(id, y, text, 0.0f);
}

void draw_centered_text(std::string text, float y, int id)
{
    ttf_center_print(id, y, text.c_str(), 0.0f);
}

void draw_centered_text_offset(unsigned short *text, int y, int id, int offset)
{
    ttf_center_print(id, (float)y, text, (float)offset);
}

float get_centerx(int id, unsigned short *text)
{
    return ttf_get_centerx(id, text);
}

float get_centerx(int id, const char *text)
{
    return ttf_get_centerx(id, text);
}

void dsPrintUNICODE(float x, float y, unsigned short *text, unsigned char, bool blend)
{
    print_ttf_unicode(x, y, text, blend);
}

void dsPrintASCII(float x, float y, const char *text, unsigned char bold)
{
    print_ttf(small_font(), x, y, text);
    if (bold)
        print_ttf(small_font(), x + 1.0f, y, text);
}
