// The library's multi-line text box with typed text: text of more than one
// byte goes in at the caret (one byte already came through the keys).
#pragma once

#include <string>

#include <guichan/widgets/textbox.hpp>

#include "gui/gcnx/textlisteners.hpp"

namespace gcn
{
class TypedTextBox : public SelfTextListening<TextBox>
{
  public:
    using SelfTextListening::SelfTextListening;

    void textPressed(TextEvent &event) override;

    int getCaretColumnBytes() const { return mCaretColumn; }
};
} // namespace gcn
