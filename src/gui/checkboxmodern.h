// A flat check box: a bordered H x H square at the widget's top left with
// a hover colour and no caption (windows put a label beside it).
#pragma once

#include <guichan/color.hpp>
#include <guichan/widgets/checkbox.hpp>

namespace gcn
{
class CheckboxModern : public CheckBox
{
  public:
    CheckboxModern();
    ~CheckboxModern() override;

    void draw(Graphics *graphics) override;
    virtual void mouseEntered(MouseEvent &event) override;
    virtual void mouseExited(MouseEvent &event) override;

    void setHoverColor(Color c) { setBackgroundColor(c); }
    void setBorderColor(Color c) { border_color = c; }

  private:
    int border;
    Color border_color;
    bool hovering;
};
} // namespace gcn
