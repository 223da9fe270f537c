// A multi-line text box drawn over a textured frame with fixed 32-pixel
// edges (no top row).
#pragma once

#include <string>

#include "gui/gcnx/textbox.hpp"

class KVTextBoxImage : public gcn::TypedTextBox
{
  public:
    explicit KVTextBoxImage(const std::string &text);
    ~KVTextBoxImage() override;

    void draw(gcn::Graphics *graphics) override;

  protected:
    void drawCaret(gcn::Graphics *graphics, int x, int y) override;

  private:
    void drawBox(gcn::Graphics *graphics);

    // Texture-manager slots, KV_NO_SLOT until loaded.
    int bg = -1, midleft = -1, midright = -1, midbot = -1, botleft = -1, botright = -1;
};
