/*
 * Draws a push button from up to three texture slots, with an optional caption font. The load
 * methods fill the slots, and each draw picks one of three looks: the wobbling highlight, the
 * pressed picture or the plain one. The mouse handlers keep the hover flag that draw reads. The
 * wobble phase is shared between them: draw advances it while the highlight shows and resets it
 * otherwise, and entering the button restarts it.
 */
#include "gui/kvbuttonimage.h"

#include <guichan/graphics.hpp>

#include "gui/gcnx/openglgraphics.hpp"
#include "gui/kvbutton.h"
#include "gui/kvtexslot.h"
#include "gui/truetypefont.h"
#include "texture.h"

static const float WOBBLE_START = 0.0001f;

KVButtonImage::KVButtonImage()
    : scale(1.0f), font(nullptr), wobble(WOBBLE_START), texture(KV_NO_SLOT),
      pressed_texture(KV_NO_SLOT), border_texture(KV_NO_SLOT), hovered(false)
{
    setFocusable(true);
    setFrameSize(0);
    setCaption("");
}

// Delegating first gives every slot its KV_NO_SLOT start before kv_load_into receives it. The
// button takes the picture's size here only; later loads stretch the new picture over the current
// size.
KVButtonImage::KVButtonImage(const char *file) : KVButtonImage()
{
    loadTexture(file);
    if (Texture2 *t = kv_slot_texture(texture))
        setSize((int)t->width, (int)t->height);
}

// The manager counts holders: a border other buttons share stays loaded for
// them.
KVButtonImage::~KVButtonImage()
{
    kv_unload_slot(texture);
    kv_unload_slot(pressed_texture);
    kv_unload_slot(border_texture);
}

void KVButtonImage::loadTexture(const char *file)
{
    kv_load_into(texture, file);
}

void KVButtonImage::loadPressedTexture(const char *file)
{
    kv_load_into(pressed_texture, file);
}

void KVButtonImage::loadBorderTexture(const char *file)
{
    kv_load_into(border_texture, file);
}

// Releases the normal picture only; the pressed and border pictures stay, and isTextureLoaded does
// not report on them.
void KVButtonImage::unloadTexture()
{
    kv_unload_slot(texture);
}

bool KVButtonImage::isTextureLoaded()
{
    return kv_slot_texture(texture) != nullptr;
}

void KVButtonImage::draw(gcn::Graphics *graphics)
{
    if (!isVisible())
        return;
    gcn::GLGraphics *gl = gcn::requireGLGraphics(graphics, "KVButtonImage::draw", "draw",
                                                 "src/gui/kvbuttonimage", __LINE__);
    const gcn::ClipRectangle &clip = gl->getCurrentClipArea();
    // Textures are placed by adding the clip area's offset, while the font calls take
    // widget-relative positions together with the graphics object.
    const float cx = (float)clip.xOffset, cy = (float)clip.yOffset;
    const float w = (float)getWidth(), h = (float)getHeight();
    const int spacing = (int)mSpacing;
    const int cw = font ? font->getWidth(mCaption) : 0;
    int tx;
    // With a width of 200, a caption 60 wide and a spacing of 4, the caption starts at 68 centred,
    // 136 right-aligned and 4 otherwise.
    switch (getAlignment()) {
    case gcn::Graphics::CENTER:
        tx = getWidth() / 2 - cw / 2 - spacing / 2;
        break;
    case gcn::Graphics::RIGHT:
        tx = getWidth() - (cw + spacing);
        break;
    default:
        tx = spacing;
        break;
    }
    const int ty = font ? (getHeight() - font->getHeight()) / 2 : 0;
    Texture2 *normal = kv_slot_texture(texture);
    // Tested before the pressed state, so a hovered or focused button with a highlight caption
    // keeps the highlight look while it is held down.
    if (!highlight_caption.empty() && (hovered || isFocused())) {
        const float off = kv_wobble_offset(wobble);
        if (normal)
            normal->draw2d_guichan(cx + off, cy, w, h);
        if (font)
            font->drawStringf(graphics, highlight_caption, (float)tx + off, (float)ty, scale);
        wobble = kv_wobble_advance(wobble);
    } else if (isPressed()) {
        Texture2 *body = kv_slot_texture(pressed_texture);
        if (!body)
            body = normal;
        if (body)
            body->draw2d_guichan(cx, cy, w, h);
        if (font) {
            // The font belongs to the caller, so its colour is put back for whatever draws with it
            // next.
            gcn::Color keep = font->getColor();
            font->setColor(getSelectionColor());
            font->drawString(graphics, mCaption, tx, ty);
            font->setColor(keep);
        }
        wobble = WOBBLE_START;
    } else {
        if (normal)
            normal->draw2d_guichan(cx, cy, w, h);
        if (font)
            font->drawString(graphics, mCaption, tx, ty);
        wobble = WOBBLE_START;
    }
    if (Texture2 *border = kv_slot_texture(border_texture)) {
        border->draw2d_guichan(cx, cy, 3.0f, h);
        border->draw2d_guichan(cx + w - 3.0f, cy, 3.0f, h);
    }
}

void KVButtonImage::mouseEntered(gcn::MouseEvent &event)
{
    gcn::Button::mouseEntered(event);
    hovered = true;
    wobble = WOBBLE_START;
}

void KVButtonImage::mouseExited(gcn::MouseEvent &event)
{
    gcn::Button::mouseExited(event);
    hovered = false;
}
