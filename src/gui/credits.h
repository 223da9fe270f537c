// The credits (display 38): five text blocks that scroll up the screen
// over the running world; when the last has left the top the main menu
// opens.
#pragma once

#include <guichan/widgets/container.hpp>
#include <guichan/widgets/textbox.hpp>
#include <guichan/widgets/window.hpp>

class TrueTypeFont;

class Credits : public gcn::Window
{
  public:
    explicit Credits(gcn::Container *parent);
    ~Credits() override;
    Credits(const Credits &) = delete;
    Credits &operator=(const Credits &) = delete;

    void InitCredits();
    void open();
    void close();
    bool isVisible();
    void localizeText() {}
    // One frame of scrolling.
    void update();
    // The scroll position: the top of block 0.
    double GetY() const { return y; }

    gcn::TextBox *getBlock(int n) { return boxes[n]; }

  private:
    gcn::Container *parent;
    TrueTypeFont *small_font;
    TrueTypeFont *medium_font;
    TrueTypeFont *big_font;
    TrueTypeFont *white_font;
    gcn::TextBox *boxes[5];
    bool visible;
    double y;
};
