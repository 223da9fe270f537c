// The credits (display 38): five text blocks that scroll up the screen
// over the running world; when the last has left the top the main menu
// opens.
#pragma once

#include <guichan/widgets/textbox.hpp>

#include "gui/kvwindow.h"

class TrueTypeFont;

class Credits : public KVWindow
{
  public:
    explicit Credits(gcn::Container *parent);
    ~Credits() override;

    void InitCredits();
    void open() override;
    void close() override;
    // One frame of scrolling.
    void update();
    // The scroll position: the top of block 0.
    double GetY() const { return y; }

    gcn::TextBox *getBlock(int n) { return boxes[n]; }

  private:
    TrueTypeFont *small_font;
    TrueTypeFont *medium_font;
    TrueTypeFont *big_font;
    TrueTypeFont *white_font;
    gcn::TextBox *boxes[5];
    double y;
};
