/*
 * Shows one texture stretched to the widget's size. The widget draw turns the clip offset into a
 * screen position and hands it to the positional draw, which can also be called directly.
 */
#include "gui/kvuiimage.h"

#include "gui/coregui.h"
#include "gui/gcnx/openglgraphics.hpp"
#include "gui/kvtexslot.h"
#include "texture.h"

KVUiImage::KVUiImage() : texture(KV_NO_SLOT), alpha(1.0f) {}

KVUiImage::KVUiImage(const char *file) : KVUiImage()
{
    loadTexture(file);
    // Only this constructor takes its size from the texture, cut to whole pixels: 33 at scale 1.5
    // gives 49. If nothing was loaded the size stays as it was, and a later loadTexture does not
    // change it.
    if (Texture2 *t = kv_slot_texture(texture))
        setSize((int)((float)t->width * dpiScale), (int)((float)t->height * dpiScale));
}

KVUiImage::~KVUiImage()
{
    kv_unload_slot(texture);
}

void KVUiImage::loadTexture(const char *file)
{
    kv_load_into(texture, file);
}

void KVUiImage::draw(int x, int y)
{
    if (Texture2 *t = kv_slot_texture(texture))
        t->draw2d_guichan((float)x, (float)y, (float)getWidth(), (float)getHeight(), alpha);
}

void KVUiImage::draw(gcn::Graphics *graphics)
{
    if (!isVisible())
        return;
    gcn::GLGraphics *gl =
        gcn::requireGLGraphics(graphics, "KVUiImage::draw", "draw", "src/gui/kvuiimage", __LINE__);
    const gcn::ClipRectangle &clip = gl->getCurrentClipArea();
    draw(clip.xOffset, clip.yOffset);
}
