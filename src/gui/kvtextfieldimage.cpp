/*
 * Draws a one-line field either over its texture or, when it holds no slot, as a flat box with a
 * bevelled border and a focus outline. Both paths then share the code that draws the caret and the
 * text. The texture belongs to the field from constructor to destructor.
 */
#include "gui/kvtextfieldimage.h"

#include <algorithm>

#include <guichan/font.hpp>
#include <guichan/graphics.hpp>

#include "gui/gcnx/openglgraphics.hpp"
#include "gui/kvtexslot.h"
#include "texture.h"

KVTextfieldImage::KVTextfieldImage(std::string &text, const char *textureFile)
    : gcn::TypedTextField(text), texture(KV_NO_SLOT), text_x(0.0f)
{
    kv_load_into(texture, textureFile);
}

KVTextfieldImage::~KVTextfieldImage()
{
    kv_unload_slot(texture);
}

// Works in both directions, so it clamps at both ends: 230 + 48 gives 255 and 30 - 48 gives 0.
// Alpha is kept.
static gcn::Color shifted(gcn::Color c, int by)
{
    auto clamp = [](int v) { return std::min(255, std::max(0, v)); };
    return gcn::Color(clamp(c.r + by), clamp(c.g + by), clamp(c.b + by), c.a);
}

void KVTextfieldImage::draw(gcn::Graphics *graphics)
{
    const int W = getWidth(), H = getHeight();
    // Each branch pushes exactly one clip area, and the single popClipArea at the end serves both.
    // The choice goes by the slot number, so a held slot whose texture is not loaded draws no
    // background at all.
    if (texture != KV_NO_SLOT) {
        graphics->pushClipArea(gcn::Rectangle(0, 0, W, H));
        gcn::GLGraphics *gl = gcn::requireGLGraphics(graphics, "KVTextfieldImage::draw", "draw",
                                                     "src/gui/kvtextfieldimage", __LINE__);
        const gcn::ClipRectangle &clip = gl->getCurrentClipArea();
        if (Texture2 *t = kv_slot_texture(texture))
            t->draw2d_guichan((float)clip.xOffset, (float)clip.yOffset, (float)W, (float)H);
    } else {
        const gcn::Color base = getBaseColor();
        graphics->setColor(shifted(base, -48));
        graphics->drawLine(0, 0, W - 1, 0);
        graphics->drawLine(0, 1, 0, H - 1);
        graphics->setColor(shifted(base, 48));
        graphics->drawLine(W - 1, 1, W - 1, H - 1);
        graphics->drawLine(1, H - 1, W - 1, H - 1);
        graphics->pushClipArea(gcn::Rectangle(1, 1, W - 2, H - 2));
        graphics->setColor(getBackgroundColor());
        graphics->fillRectangle(gcn::Rectangle(0, 0, W, H));
        if (isFocused()) {
            graphics->setColor(getSelectionColor());
            // The clip pushed above has its origin at (1, 1), so these two nested outlines form a
            // border two pixels thick just inside the bevel.
            graphics->drawRectangle(gcn::Rectangle(0, 0, W - 2, H - 2));
            graphics->drawRectangle(gcn::Rectangle(1, 1, W - 4, H - 4));
        }
    }
    gcn::Font *font = getFont();
    if (isFocused())
        drawCaret(graphics, (int)((float)font->getWidth(mText.substr(0, mCaretPosition)) + text_x +
                                  3.0f - (float)mXScroll));
    graphics->setColor(getForegroundColor());
    graphics->setFont(font);
    const int fh = font->getHeight();
    // A font of 14 in a field of 20 gives y = 4. A font of 30 would give -4 and lose its top, so
    // taller fonts start at 1.
    const int y = fh > H + 1 ? 1 : (H - fh) / 2 + 1;
    graphics->drawText(mText, (int)(text_x + 3.0f - (float)mXScroll), y);
    graphics->popClipArea();
}
