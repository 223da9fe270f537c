// A multi-line text box whose rows can be centred or right-aligned; typed
// non-ASCII text goes in at the caret.
#pragma once

#include <string>

#include <guichan/graphics.hpp>

#include "gui/gcnx/textbox.hpp"

class KVTextBox : public gcn::TypedTextBox
{
  public:
    KVTextBox(const std::string &text, gcn::Graphics::Alignment alignment);
    ~KVTextBox() override;

    void draw(gcn::Graphics *graphics) override;

    void setAlignment(gcn::Graphics::Alignment a) { alignment = a; }

  private:
    gcn::Graphics::Alignment alignment;
};
