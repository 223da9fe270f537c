#include "gui/kvscrollareaimage.h"

#include <guichan/graphics.hpp>

#include "gui/coregui.h"
#include "gui/gcnx/openglgraphics.hpp"
#include "gui/guicolor.h"
#include "gui/kvscrollarea.h"
#include "gui/kvtexslot.h"
#include "texture.h"

KVScrollAreaImage::KVScrollAreaImage() : bar_color(255, 255, 0, 255), image_visible(true)
{
    setBackgroundColor(gui_color_white);
    setForegroundColor(gui_color_transparent);
    setBaseColor(gui_color_grey);
    kv_load_into(bg, "data/textures/multiplayer/textbg.tga");
    kv_load_into(midleft, "data/textures/multiplayer/textmidleft.tga");
    kv_load_into(midright, "data/textures/multiplayer/textmidright.tga");
    kv_load_into(midbot, "data/textures/multiplayer/textmidbot.tga");
    kv_load_into(botleft, "data/textures/multiplayer/textbotleft.tga");
    kv_load_into(botright, "data/textures/multiplayer/textbotright.tga");
    kv_load_into(bartop, "data/textures/multiplayer/bartop.tga");
    kv_load_into(barbot, "data/textures/multiplayer/barbot.tga");
    kv_load_into(barmid, "data/textures/multiplayer/barmid.tga");
}

KVScrollAreaImage::~KVScrollAreaImage()
{
    for (int *slot :
         {&bg, &midleft, &midright, &midbot, &botleft, &botright, &bartop, &barbot, &barmid})
        kv_unload_slot(*slot);
}

void KVScrollAreaImage::draw(gcn::Graphics *graphics)
{
    if (!image_visible) {
        drawChildren(graphics);
        return;
    }
    drawBackground(graphics);
    if (mVBarVisible) {
        drawUpButton(graphics);
        drawDownButton(graphics);
        drawVBar(graphics);
        drawVMarker(graphics);
    }
    if (mHBarVisible) {
        drawLeftButton(graphics);
        drawRightButton(graphics);
        drawHBar(graphics);
        drawHMarker(graphics);
    }
    if (mHBarVisible && mVBarVisible) {
        graphics->setColor(getBaseColor());
        graphics->fillRectangle(gcn::Rectangle(getWidth() - mScrollbarWidth,
                                               getHeight() - mScrollbarWidth, mScrollbarWidth,
                                               mScrollbarWidth));
    }
    drawChildren(graphics);
}

static void draw_tile(int slot, float x, float y, float w, float h)
{
    if (Texture2 *t = kv_slot_texture(slot))
        t->draw2d_guichan(x, y, w, h);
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
    const gcn::ClipRectangle clip = gl->getCurrentClipArea();
    const float x = (float)clip.xOffset, y = (float)clip.yOffset;
    const float fe = (float)e, tall = (float)(H - e) + 4.0f * s;
    gl->popClipArea();
    if (e < W && e < H)
        draw_tile(bg, x + fe, y, (float)(W - 2 * e), tall);
    draw_tile(midleft, x, y, fe, tall);
    draw_tile(midright, x + (float)(W - e), y, fe, tall);
    draw_tile(midbot, x + fe, y + tall, (float)(W - 2 * e), fe);
    draw_tile(botleft, x, y + tall, fe, fe);
    draw_tile(botright, x + (float)(W - e), y + tall, fe, fe);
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

void KVScrollAreaImage::drawVBar(gcn::Graphics *graphics)
{
    (void)graphics;
}

void KVScrollAreaImage::drawHBar(gcn::Graphics *graphics)
{
    kv_draw_hbar(graphics, getHorizontalBarDimension(), bar_color, getBaseColor());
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
    draw_tile(bartop, mx, my - 5.0f * s, mw, 6.0f * s);
    draw_tile(barbot, mx, my + mh - s, mw, 6.0f * s);
    draw_tile(barmid, mx, my, mw, mh);
    gl->pushClipArea(getDimension());
}
