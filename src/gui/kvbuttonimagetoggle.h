// A check box drawn as a textured toggle button, for tab-like selectors.
#pragma once

#include <guichan/color.hpp>
#include <guichan/widgets/checkbox.hpp>

class TrueTypeFont;

class KVButtonImageToggle : public gcn::CheckBox
{
  public:
    KVButtonImageToggle(const char *normalFile, const char *pressedFile);
    ~KVButtonImageToggle() override;

    void draw(gcn::Graphics *graphics) override;
    void drawBox(gcn::Graphics *graphics) override;

    // Overwrites both text colours with the font's current one, so setSelectedTextColor has to be
    // called after it. The pointer is read at once and must not be null.
    void setFont(TrueTypeFont *f);
    void setSelectedTextColor(gcn::Color c) { selected_color = c; }

  private:
    TrueTypeFont *font;
    int texture;
    int pressed_texture;
    // Colour of the caption while the toggle is not selected.
    gcn::Color text_color;
    gcn::Color selected_color;
};
