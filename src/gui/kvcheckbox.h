// A check box whose box can be scaled and whose caption is drawn with the
// GUI font.
#pragma once

#include <guichan/widgets/checkbox.hpp>

class KVCheckBox : public gcn::CheckBox
{
  public:
    KVCheckBox();
    ~KVCheckBox() override;

    void draw(gcn::Graphics *graphics) override;
    void drawBox(gcn::Graphics *graphics) override;

    void SetBoxScale(float s) { box_scale = s; }
    void adjustSize();

  private:
    float box_scale;
};
