// A label whose caption is drawn scaled, centred on the widget's height.
#pragma once

#include <string>

#include <guichan/widgets/label.hpp>

class KVLabel : public gcn::Label
{
  public:
    KVLabel();
    explicit KVLabel(const std::string &caption);
    ~KVLabel() override;

    void draw(gcn::Graphics *graphics) override;

    void SetScale(float s) { scale = s; }
    float getScale() const { return scale; }
    void adjustSize();

  private:
    float scale;
};
