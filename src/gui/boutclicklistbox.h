// The room's player list in the HUD: the bouts (the queue) then the
// spectators, each row in the colour of its standing with its marks, the
// legend icon and the country flag; a right click hands the row to the
// scripts.
#pragma once

#include <string>

#include "gui/kvclicklistbox.h"
#include "noncopyable.h"

class KVUiImage;
class TrueTypeFont;

// What row i of the list shows.
struct BoutRowLook {
    std::string text;
    int palette;  // palette colour, or -1 for the current text colour row
    float alpha;  // factor on the row's alpha (spectators 0.8)
    bool legend;  // the legend icon left of the text
    bool flag;    // a country flag right of the text
    int atlas;    // flag atlas 0 or 1
    int cell;     // flag cell in it
};
// Row i of the room's list; false past its end.
bool bout_row_look(int i, BoutRowLook *out);

class BoutClickListBox : public KVFontListBox, private NonCopyable
{
  public:
    BoutClickListBox();
    ~BoutClickListBox() override;

    void draw(gcn::Graphics *graphics) override;
    void mousePressed(gcn::MouseEvent &event) override;
    void mouseReleased(gcn::MouseEvent &event) override;

  private:
    void right_click(gcn::MouseEvent &event, bool down);

    KVUiImage *legend;
    KVUiImage *voice;
};
