/*
 * Implements guichan's font interface on top of the program's own text functions, which are
 * addressed by font id. Widgets pass positions relative to the current clip area, and the draw
 * methods add its offset before printing. Every draw of a non-empty text first sets the drawing
 * colour from the font's colour and insists on an OpenGL graphics object. In masked mode measuring
 * and drawString both use the same asterisk string, so widths agree with what is seen. The free
 * functions at the end choose fonts and build colour codes.
 */
#include "gui/truetypefont.h"

#include <cstdio>
#include <cstring>

#include <guichan/exception.hpp>
#include <guichan/opengl/openglgraphics.hpp>

#include "drawstuff.h"
#include "font.h"
#include "font_ttf.h"
#include "gui/guicolor.h"
#include "sdl.h"
#include "string_util.h"

static const char NOT_OPENGL[] =
    "TrueTypeFont::drawString. Graphics object not an OpenGL graphics object!";
static const char SOURCE_FILE[] = "src/gui/truetypefont";

// A hidden text is measured as the mask it is drawn as: one asterisk per
// byte, at most 127.
static std::string masked_for_measure(const std::string &text)
{
    return get_hidden_string(text.c_str(), '*');
}

// Throws gcn::Exception when graphics is null or of another class. The message goes to stderr
// first, flushed so that it is out even if nobody catches the exception; line is the caller's, to
// show which draw failed.
static void check_opengl(gcn::Graphics *graphics, const char *function, int line)
{
    if (graphics && dynamic_cast<gcn::OpenGLGraphics *>(graphics))
        return;
    fprintf(stderr, "%s\n", NOT_OPENGL);
    fflush(stderr);
    throw gcn::Exception(NOT_OPENGL, function, SOURCE_FILE, line);
}

TrueTypeFont::TrueTypeFont()
    : font_id(KV_FONTS ? KV_FONTS->slot[SMALL] : SMALL), glyph_spacing(0), row_spacing(0),
      color(0, 0, 0, 0), hidden(false), font_change(false)
{
}

TrueTypeFont::TrueTypeFont(int id)
    : font_id(id), glyph_spacing(0), row_spacing(0), color(0, 0, 0, 255), hidden(false),
      font_change(false)
{
}

TrueTypeFont::~TrueTypeFont() {}

int TrueTypeFont::getWidth(const std::string &text) const
{
    // The mask is plain single-byte text, while the other branch needs the byte count to measure
    // UTF-8.
    if (hidden)
        return (int)get_message_length(font_id, masked_for_measure(text).c_str());
    return (int)get_message_length_utf(font_id, text.c_str(), (unsigned)text.size());
}

int TrueTypeFont::getWidthCropped(const std::string &text, int maxGlyphs, int &index) const
{
    // For a hidden text the position put in index counts asterisks, and therefore bytes of the
    // real text, not characters.
    std::string measured = hidden ? masked_for_measure(text) : text;
    return (int)get_message_length_utf_cropped(font_id, measured.c_str(), (unsigned)measured.size(),
                                               (unsigned)maxGlyphs, index);
}

int TrueTypeFont::getHeight() const
{
    // Row spacing is part of the height, so widgets that step by getHeight() spread their rows;
    // 18.6 plus a spacing of 2 is cut to 20.
    return (int)(ttf_get_height(font_id) + (float)row_spacing);
}

void TrueTypeFont::drawString(gcn::Graphics *graphics, const std::string &text, int x, int y)
{
    drawString(graphics, text, x, y, gcn::Graphics::LEFT);
}

void TrueTypeFont::drawString(gcn::Graphics *graphics, const std::string &text, int x, int y,
                              gcn::Graphics::Alignment alignment)
{
    // An empty text returns before the graphics check, so it never throws.
    if (text.empty())
        return;
    // Colour components run from 0 to 255 here and from 0 to 1 in the drawing call.
    dsSetColorAlpha(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
    check_opengl(graphics, "drawString", __LINE__);
    const gcn::ClipRectangle &clip = graphics->getCurrentClipArea();
    // Masking comes before alignment: a hidden text is drawn from the left even when RIGHT is
    // asked for.
    if (hidden) {
        // An x of 10 in a clip area that starts at 100 prints at 110.
        print_ttf_guichan(font_id, (float)(x + clip.xOffset), (float)(y + clip.yOffset),
                          get_hidden_string(text.c_str(), '*'), font_change);
    } else if (alignment == gcn::Graphics::RIGHT) {
        // x is not shifted by the clip area, because it counts from the screen's right edge.
        ttf_right_print_guichan(font_id, (float)x, (float)(y + clip.yOffset), text.c_str(),
                                font_change);
    } else {
        print_ttf_guichan(font_id, (float)(x + clip.xOffset), (float)(y + clip.yOffset),
                          text.c_str(), font_change);
    }
}

// The start of a drawStringf: false for an empty text; else the graphics
// are checked and the colour is set.
static bool begin_drawf(gcn::Graphics *graphics, const std::string &text, gcn::Color c, int line)
{
    // False tells the caller to stop, with neither the graphics checked nor the colour touched.
    if (text.empty())
        return false;
    check_opengl(graphics, "drawStringf", line);
    dsSetColorAlpha(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
    return true;
}

void TrueTypeFont::drawStringf(gcn::Graphics *graphics, const std::string &text, float x, float y)
{
    if (!begin_drawf(graphics, text, color, __LINE__))
        return;
    const gcn::ClipRectangle &clip = graphics->getCurrentClipArea();
    print_ttf_guichan(font_id, (float)clip.xOffset + x, (float)clip.yOffset + y, text.c_str(),
                      font_change);
}

void TrueTypeFont::drawStringf(gcn::Graphics *graphics, const std::string &text, float x, float y,
                               float scale)
{
    if (!begin_drawf(graphics, text, color, __LINE__))
        return;
    const gcn::ClipRectangle &clip = graphics->getCurrentClipArea();
    print_ttf_scale_guichan(font_id, (float)clip.xOffset + x, (float)clip.yOffset + y, text.c_str(),
                            font_change, scale);
}

void TrueTypeFont::setColori(int id, float alpha)
{
    // The palette is looked up now and the result stored, so a later palette change does not reach
    // this font.
    color = get_color_alpha(id, alpha);
}

void TrueTypeFont::setColorgi(int index, float alpha)
{
    color = get_gamecolor_alpha(index, alpha);
}

void TrueTypeFont::setHiddenText(bool on)
{
    hidden = on;
}

void TrueTypeFont::SetFontChange(bool on)
{
    font_change = on;
}

int gui_font_id(int slot)
{
    // slot indexes the table directly, so it must be a valid slot.
    return KV_FONTS ? KV_FONTS->slot[slot] : slot;
}

int locale_font_slot(int fallback)
{
    switch (getLocaleFontType()) {
    case 1:
        return 4;
    case 2:
        return 6;
    case 3:
        return 8;
    default:
        return fallback;
    }
}

std::string colour_coded(int colour, const char *text)
{
    char buf[300];
    // Colour 4 with "Hi" gives "^04Hi". With a two-digit colour the code takes 3 bytes and the
    // ending null 1, which leaves 296 for the text.
    snprintf(buf, sizeof buf, "^%02i%s", colour, text);
    return buf;
}

TrueTypeFont *font_change_to(const TrueTypeFont *current, int id)
{
    // Null means "keep the current font", so callers must test the result; current itself must not
    // be null.
    if (id == current->getFontId())
        return nullptr;
    // The caller owns the new font and has to hand it to the widgets before deleting the old one.
    TrueTypeFont *f = new TrueTypeFont(id);
    f->setColor(gcn::Color(255, 255, 255, 255));
    f->SetFontChange(true);
    return f;
}
