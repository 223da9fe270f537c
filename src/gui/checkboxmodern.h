// A flat check box: a bordered H x H square at the widget's top left with
// a hover colour and no caption (windows put a label beside it).
#pragma once

#include <guichan/color.hpp>
#include <guichan/widgets/checkbox.hpp>

#include "gui/hoverable.h"

namespace gcn
{
class CheckboxModern : public Hoverable<CheckBox>
{
  public:
    CheckboxModern();
    ~CheckboxModern() override;

    void draw(Graphics *graphics) override;

    void setHoverColor(Color c) { setBackgroundColor(c); }
    void setBorderColor(Color c) { border_color = c; }

  private:
    int border;
    Color border_color;
};
} // namespace gcn
