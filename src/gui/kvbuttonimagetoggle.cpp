/*
 * Turns a check box into a textured toggle: draw paints the picture through drawBox and then
 * centres the caption over it. The selected state, kept by the base class, chooses both the
 * picture and the text colour. The two texture slots are filled in the constructor and given back
 * in the destructor, while the font stays the caller's.
 */
#include "gui/kvbuttonimagetoggle.h"

#include "gui/gcnx/openglgraphics.hpp"
#include "gui/kvtexslot.h"
#include "gui/truetypefont.h"
#include "texture.h"

KVButtonImageToggle::KVButtonImageToggle(const char *normalFile, const char *pressedFile)
    : font(nullptr), texture(KV_NO_SLOT), pressed_texture(KV_NO_SLOT)
{
    kv_load_into(texture, normalFile);
    kv_load_into(pressed_texture, pressedFile);
    setFrameSize(0);
    setCaption("");
}

KVButtonImageToggle::~KVButtonImageToggle()
{
    kv_unload_slot(texture);
    kv_unload_slot(pressed_texture);
}

void KVButtonImageToggle::setFont(TrueTypeFont *f)
{
    font = f;
    text_color = selected_color = f->getColor();
}

void KVButtonImageToggle::draw(gcn::Graphics *graphics)
{
    if (!isVisible())
        return;
    drawBox(graphics);
    // Without a font the toggle is a picture only.
    if (!font)
        return;
    const int x = getWidth() / 2 - font->getWidth(mCaption) / 2;
    const int y = (getHeight() - font->getHeight()) / 2;
    gcn::Color keep = font->getColor();
    font->setColor(isSelected() ? selected_color : text_color);
    font->drawString(graphics, mCaption, x, y);
    font->setColor(keep);
}

void KVButtonImageToggle::drawBox(gcn::Graphics *graphics)
{
    gcn::GLGraphics *gl = gcn::requireGLGraphics(graphics, "KVButtonImageToggle::draw", "drawBox",
                                                 "src/gui/kvbuttonimagetoggle", __LINE__);
    const gcn::ClipRectangle &clip = gl->getCurrentClipArea();
    Texture2 *t = nullptr;
    // A selected toggle that has no pressed slot keeps showing the normal picture.
    if (isSelected() && pressed_texture != KV_NO_SLOT)
        t = kv_slot_texture(pressed_texture);
    else
        t = kv_slot_texture(texture);
    if (t)
        t->draw2d_guichan((float)clip.xOffset, (float)clip.yOffset, (float)getWidth(),
                          (float)getHeight());
}
