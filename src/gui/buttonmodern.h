// A flat button filled with its state colour: the base colour normally, the
// hover colour (the background slot) under the pointer and the pressed
// colour (the selection slot) while the left button is held on it; it can
// show a picture instead of a caption.
#pragma once

#include <string>

#include <guichan/widgets/button.hpp>

#include "gui/hoverable.h"
#include "gui/truetypefont.h"

class Texture2;

namespace gcn
{
class ButtonModern : public Hoverable<Button>
{
  public:
    explicit ButtonModern(const std::string &caption);
    ButtonModern(Texture2 *image, int width, int height);
    ~ButtonModern() override;

    void draw(Graphics *graphics) override;
    void mousePressed(MouseEvent &event) override;
    void mouseReleased(MouseEvent &event) override;

    void setHoverColor(Color c) { setBackgroundColor(c); }
    void setPressedColor(Color c) { setSelectionColor(c); }
    void setFont(TrueTypeFont *font);
    void setForegroundColor(const Color &c);
    void setScale(float s) { scale = s; }
    float getScale() const { return scale; }
    void setTextButton(bool on) { text_button = on; }
    void setOpaque(bool on) { opaque = on; }

  private:
    TrueTypeFont font;
    float scale;
    bool text_button;
    bool opaque;
    Texture2 *image;
    int image_width, image_height;
    bool pressed;
};
} // namespace gcn
