// A scroll area with a textured frame around its content (no top row; it
// reaches a little below the widget) and a textured vertical marker.
#pragma once

#include <guichan/color.hpp>
#include <guichan/widgets/scrollarea.hpp>

class KVScrollAreaImage : public gcn::ScrollArea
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
    void drawVBar(gcn::Graphics *graphics) override;
    void drawHBar(gcn::Graphics *graphics) override;
    void drawVMarker(gcn::Graphics *graphics) override;

  private:
    gcn::Color bar_color;
    // Texture-manager slots, KV_NO_SLOT until loaded.
    int bg = -1, midleft = -1, midright = -1, midbot = -1, botleft = -1, botright = -1,
        bartop = -1, barbot = -1, barmid = -1;
    bool image_visible;
};
