// A transparent text button whose highlight caption wobbles sideways while
// the pointer is over it or it has the keyboard focus.
#pragma once

#include <string>

#include <guichan/widgets/button.hpp>

class TrueTypeFont;

class KVButton : public gcn::Button
{
  public:
    KVButton();
    ~KVButton() override;

    void draw(gcn::Graphics *graphics) override;
    void mouseEntered(gcn::MouseEvent &event) override;
    void mouseExited(gcn::MouseEvent &event) override;

    void setHighLightCaption(const std::string &caption) { highlight_caption = caption; }
    const std::string &getHighLightCaption() const { return highlight_caption; }
    void setFont(TrueTypeFont *font);
    void setHighlightFont(TrueTypeFont *font) { highlight_font = font; }
    void setScale(float s) { scale = s; }
    float getScale() const { return scale; }
    void adjustSize();

    float getWobbleAngle() const { return wobble; }

  private:
    TrueTypeFont *highlight_font;
    TrueTypeFont *font;
    bool hovered;
    std::string highlight_caption;
    float wobble;
    bool drop_focus;
    float scale;
};

// The hover wobble: the sideways offset of a highlighted caption, and the
// angle after one more highlighted frame.
float kv_wobble_offset(float angle);
float kv_wobble_advance(float angle);
