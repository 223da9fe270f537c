// A multi-line text box drawn over a textured frame with fixed 32-pixel
// edges (no top row).
#pragma once

#include <string>

#include "gui/gcnx/textbox.hpp"
#include "gui/kvtexslot.h"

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

    KVFrameTiles frame;
};
