// A text button of the own widget family: caption and highlight caption in
// the GUI font.
#pragma once

#include <string>

#include <guichan/widgets/button.hpp>

class TrueTypeFont;

class KVButton : public gcn::Button
{
  public:
    KVButton();
    ~KVButton() override;
    void setHighLightCaption(const std::string &caption) { highlight_caption = caption; }
    const std::string &getHighLightCaption() const { return highlight_caption; }
    void setFont(TrueTypeFont *f);
    void setHighlightFont(TrueTypeFont *f) { highlight_font = f; }
    void setScale(float s) { scale = s; }
    void adjustSize();

  private:
    TrueTypeFont *highlight_font;
    TrueTypeFont *font;
    std::string highlight_caption;
    float scale;
};
