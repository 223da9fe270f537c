#include "gui/kvtextboximage.h"

#include <guichan/font.hpp>
#include <guichan/graphics.hpp>

#include "gui/gcnx/openglgraphics.hpp"
#include "gui/kvtexslot.h"
#include "texture.h"

KVTextBoxImage::KVTextBoxImage(const std::string &text) : gcn::TypedTextBox(text)
{
    setFrameSize(0);
    kv_load_into(bg, "data/textures/multiplayer/textbg.tga");
    kv_load_into(midleft, "data/textures/multiplayer/textmidleft.tga");
    kv_load_into(midright, "data/textures/multiplayer/textmidright.tga");
    kv_load_into(midbot, "data/textures/multiplayer/textmidbot.tga");
    kv_load_into(botleft, "data/textures/multiplayer/textbotleft.tga");
    kv_load_into(botright, "data/textures/multiplayer/textbotright.tga");
}

KVTextBoxImage::~KVTextBoxImage()
{
    for (int *slot : {&bg, &midleft, &midright, &midbot, &botleft, &botright})
        kv_unload_slot(*slot);
}

static void draw_tile(int slot, float x, float y, float w, float h)
{
    if (Texture2 *t = kv_slot_texture(slot))
        t->draw2d_guichan(x, y, w, h);
}

void KVTextBoxImage::drawBox(gcn::Graphics *graphics)
{
    gcn::GLGraphics *gl = gcn::requireGLGraphics(graphics, "KVTextBoxImage::draw", "drawBox",
                                                 "src/gui/kvtextboximage", __LINE__);
    const gcn::ClipRectangle &clip = gl->getCurrentClipArea();
    const float x = (float)clip.xOffset, y = (float)clip.yOffset;
    const int W = getWidth(), H = getHeight();
    if (W > 32 && H > 32)
        draw_tile(bg, x + 16, y, (float)(W - 32), (float)(H - 32));
    draw_tile(midleft, x, y, 32, (float)(H - 32));
    draw_tile(midright, x + (float)(W - 32), y, 32, (float)(H - 32));
    draw_tile(midbot, x + 32, y + (float)(H - 32), (float)(W - 64), 32);
    draw_tile(botleft, x, y + (float)(H - 32), 32, 32);
    draw_tile(botright, x + (float)(W - 32), y + (float)(H - 32), 32, 32);
}

void KVTextBoxImage::drawCaret(gcn::Graphics *graphics, int x, int y)
{
    gcn::TypedTextBox::drawCaret(graphics, x, y);
}

void KVTextBoxImage::draw(gcn::Graphics *graphics)
{
    if (!isVisible())
        return;
    if (mOpaque)
        drawBox(graphics);
    const int fh = getFont()->getHeight();
    if (isFocused() && isEditable() && mCaretRow >= 0 && mCaretRow < (int)mTextRows.size())
        drawCaret(graphics, 8 + getFont()->getWidth(mTextRows[mCaretRow].substr(0, mCaretColumn)),
                  mCaretRow * fh);
    graphics->setColor(getForegroundColor());
    graphics->setFont(getFont());
    for (size_t i = 0; i < mTextRows.size(); i++)
        graphics->drawText(mTextRows[i], 8, (int)i * fh);
}
