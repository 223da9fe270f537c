// The room's player list in the HUD.
#pragma once

#include "gui/kvclicklistbox.h"

class TrueTypeFont;

class BoutClickListBox : public KVClickListBox
{
  public:
    BoutClickListBox();
    ~BoutClickListBox() override;

    void setFont(TrueTypeFont *font);
};
