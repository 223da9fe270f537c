// The UTF-8 text field in the flat look of the login and registration
// dialogs: a one-pixel frame, an inner margin, a focused background, a
// placeholder legend, masked entry and a text scale.
#pragma once

#include <string>

#include "gui/truetypefont.h"
#include "gui/utf8textfield.h"

namespace gcn
{
class TextFieldModern : public UTF8TextField
{
  public:
    explicit TextFieldModern(const std::string &text);
    ~TextFieldModern() override;

    void draw(Graphics *graphics) override;
    void mousePressed(MouseEvent &event) override;
    virtual void fixScroll();
    virtual void drawCaret(Graphics *graphics, int x, int height);

    void setPadding(int x, int y)
    {
        margin_x = x;
        margin_y = y;
    }
    void setBorder(int width) { border_width = width; }
    void setBorderColor(Color c) { border_color = c; }
    void setFocusedBackgroundColor(Color c)
    {
        focused_bg = c;
        focused_bg_on = true;
    }
    void setLegend(const std::string &text) { legend = text; }
    void setFont(TrueTypeFont *font);
    void setScale(float s) { scale = s; }
    void setHidden(bool on);
    bool getHidden() const { return hidden; }
    void setForegroundColor(const Color &c) { Widget::setForegroundColor(c); }

    int getScroll() const { return mXScroll; }

  private:
    float factor() const { return hidden ? 1.0f : scale; }

    std::string legend;
    TrueTypeFont font;
    bool hidden;
    int border_width;
    Color border_color;
    bool focused_bg_on;
    Color focused_bg;
    int margin_x, margin_y;
    float scale;
};
} // namespace gcn
