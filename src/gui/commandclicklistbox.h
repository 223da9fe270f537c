// The command list's rows, drawn in the text colour with the list's font;
// the selected row is opaque, the others faded.
#pragma once

#include "gui/kvclicklistbox.h"

class TrueTypeFont;

class CommandClickListBox : public KVClickListBox
{
  public:
    CommandClickListBox();
    ~CommandClickListBox() override;

    void draw(gcn::Graphics *graphics) override;
    void setFont(TrueTypeFont *font) { row_font = font; }

  private:
    TrueTypeFont *row_font;
};
