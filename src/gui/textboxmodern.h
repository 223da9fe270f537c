// A read-only block of text in the flat dialog look: its own copy of the
// GUI font, a text scale, each row aligned and the block centred
// vertically. Its owner gives it its size.
#pragma once

#include <string>

#include <guichan/graphics.hpp>

#include "gui/gcnx/textbox.hpp"
#include "gui/truetypefont.h"

namespace gcn
{
class TextboxModern : public TypedTextBox
{
  public:
    TextboxModern();
    explicit TextboxModern(const std::string &text);
    ~TextboxModern() override;

    void draw(Graphics *graphics) override;
    void adjustSize() override {}

    void setText(const std::string &text) { TextBox::setText(text); }
    void setFont(TrueTypeFont *font);
    void setForegroundColor(Color c);
    void setScale(float s) { scale = s; }
    void setAlignment(Graphics::Alignment a) { alignment = a; }
    int getNumberOfRows() const { return (int)mTextRows.size(); }

  private:
    TrueTypeFont font;
    float scale;
    Graphics::Alignment alignment;
};
} // namespace gcn
