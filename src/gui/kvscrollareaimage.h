// A scroll area with a textured frame around its content (no top row; it
// reaches a little below the widget) and a textured vertical marker, with
// no arrow buttons; its track is the plain area's.
#pragma once

#include "gui/kvscrollarea.h"
#include "gui/kvtexslot.h"

class KVScrollAreaImage : public KVScrollArea
{
  public:
    KVScrollAreaImage();
    ~KVScrollAreaImage() override;

    void draw(gcn::Graphics *graphics) override;

    void setImageVisible(bool on) { image_visible = on; }

  protected:
    void drawBackground(gcn::Graphics *graphics) override;
    void drawUpButton(gcn::Graphics *graphics) override;
    void drawDownButton(gcn::Graphics *graphics) override;
    void drawVMarker(gcn::Graphics *graphics) override;

  private:
    KVFrameTiles frame;
    // The marker's caps and middle; texture-manager slots.
    int bartop = KV_NO_SLOT, barbot = KV_NO_SLOT, barmid = KV_NO_SLOT;
    bool image_visible;
};
