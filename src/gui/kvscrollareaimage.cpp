/*
 * Replaces the background and the vertical marker of the plain scroll area with textures and
 * leaves its arrow buttons blank. The inherited draw still sets the order and reaches these
 * overrides through virtual calls; with the image switched off only the content is drawn. Textures
 * are placed in screen coordinates taken from the clip area's offset, and the constructor's slots
 * are given back by the destructor.
 */
#include "gui/kvscrollareaimage.h"

#include <guichan/graphics.hpp>

#include "gui/coregui.h"
#include "gui/gcnx/openglgraphics.hpp"
#include "gui/kvtexslot.h"
#include "texture.h"

KVScrollAreaImage::KVScrollAreaImage() : image_visible(true)
{
    frame.load();
    kv_load_into(bartop, "data/textures/multiplayer/bartop.tga");
    kv_load_into(barbot, "data/textures/multiplayer/barbot.tga");
    kv_load_into(barmid, "data/textures/multiplayer/barmid.tga");
}

KVScrollAreaImage::~KVScrollAreaImage()
{
    frame.unload();
    for (int *slot : {&bartop, &barbot, &barmid})
        kv_unload_slot(*slot);
}

void KVScrollAreaImage::draw(gcn::Graphics *graphics)
{
    if (!image_visible) {
        drawChildren(graphics);
        return;
    }
    KVScrollArea::draw(graphics);
}

// The frame and the marker caps reach outside the scroll area: they are
// drawn in the parent's clip area, then the area's own clip is put back.
void KVScrollAreaImage::drawBackground(gcn::Graphics *graphics)
{
    gcn::GLGraphics *gl =
        gcn::requireGLGraphics(graphics, "KVScrollAreaImage::draw", "drawBackground",
                               "src/gui/kvscrollareaimage", __LINE__);
    const float s = dpiScale;
    const int e = (int)(32.0f * s);
    const int W = getWidth(), H = getHeight();
    // Taken by value, because the entry it is read from leaves the stack at popClipArea below. The
    // area's own clip must be on top at this point, or the wrong one is popped.
    const gcn::ClipRectangle clip = gl->getCurrentClipArea();
    const float x = (float)clip.xOffset, y = (float)clip.yOffset;
    // At scale 1.5, e is 48; a widget 200 high gets tall = 158, so the bottom row runs from 158 to
    // 206, 6 pixels past the widget.
    const float fe = (float)e, tall = (float)(H - e) + 4.0f * s;
    gl->popClipArea();
    if (e < W && e < H)
        kv_draw_slot(frame.bg, x + fe, y, (float)(W - 2 * e), tall);
    frame.drawEdges(x, y, W, e, tall);
    gl->pushClipArea(getDimension());
}

void KVScrollAreaImage::drawUpButton(gcn::Graphics *graphics)
{
    (void)graphics;
}

void KVScrollAreaImage::drawDownButton(gcn::Graphics *graphics)
{
    (void)graphics;
}

void KVScrollAreaImage::drawVMarker(gcn::Graphics *graphics)
{
    gcn::GLGraphics *gl = gcn::requireGLGraphics(graphics, "KVScrollAreaImage::draw", "drawVMarker",
                                                 "src/gui/kvscrollareaimage", __LINE__);
    const float s = dpiScale;
    const gcn::Rectangle m = getVerticalMarkerDimension();
    const gcn::ClipRectangle clip = gl->getCurrentClipArea();
    const float mx = (float)(clip.xOffset + m.x), my = (float)(clip.yOffset + m.y);
    const float mw = (float)m.width - 3.0f * s, mh = (float)m.height;
    gl->popClipArea();
    // Each cap is 6 units high and overlaps the marker by one: at scale 2 the top cap runs from my
    // - 10 to my + 2. The middle is drawn last and covers both overlaps.
    kv_draw_slot(bartop, mx, my - 5.0f * s, mw, 6.0f * s);
    kv_draw_slot(barbot, mx, my + mh - s, mw, 6.0f * s);
    kv_draw_slot(barmid, mx, my, mw, mh);
    gl->pushClipArea(getDimension());
}
