// The library's one-line text field taking typed characters from text
// events only; its keys edit and move byte-wise.
#pragma once

#include <string>

#include <guichan/widgets/textfield.hpp>

#include "gui/gcnx/textlisteners.hpp"

namespace gcn
{
class TypedTextField : public SelfTextListening<TextField>
{
  public:
    using SelfTextListening::SelfTextListening;

    void keyPressed(KeyEvent &keyEvent) override;
    void textPressed(TextEvent &event) override;

    int getScroll() const { return mXScroll; }
};

} // namespace gcn
