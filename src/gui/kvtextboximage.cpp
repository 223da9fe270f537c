/*
 * Draws a text box in layers: the textured frame if the box is opaque, then the caret, then the
 * rows. The frame is placed in screen coordinates from the clip offset, while caret and text use
 * the widget's own. The frame's slots are loaded with the widget and released with it.
 */
#include "gui/kvtextboximage.h"

#include <guichan/font.hpp>
#include <guichan/graphics.hpp>

#include "gui/gcnx/openglgraphics.hpp"

KVTextBoxImage::KVTextBoxImage(const std::string &text) : gcn::TypedTextBox(text)
{
    setFrameSize(0);
    frame.load();
}

KVTextBoxImage::~KVTextBoxImage()
{
    frame.unload();
}

void KVTextBoxImage::drawBox(gcn::Graphics *graphics)
{
    gcn::GLGraphics *gl = gcn::requireGLGraphics(graphics, "KVTextBoxImage::draw", "drawBox",
                                                 "src/gui/kvtextboximage", __LINE__);
    const gcn::ClipRectangle &clip = gl->getCurrentClipArea();
    const float x = (float)clip.xOffset, y = (float)clip.yOffset;
    const int W = getWidth(), H = getHeight();
    // The background starts 16 pixels in, so it runs 16 pixels under each side tile, which is
    // drawn after it. The test keeps both of its sides above zero.
    if (W > 32 && H > 32)
        kv_draw_slot(frame.bg, x + 16, y, (float)(W - 32), (float)(H - 32));
    frame.drawEdges(x, y, W, 32, (float)(H - 32));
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
