// Scroll areas in the program's colours: outlined arrow buttons, no
// vertical track and an outlined marker; the textured one draws a frame
// around its content and a textured marker, and has no arrow buttons.
#pragma once

#include <guichan/color.hpp>
#include <guichan/widgets/scrollarea.hpp>

class KVScrollArea : public gcn::ScrollArea
{
  public:
    explicit KVScrollArea(gcn::Widget *content);
    ~KVScrollArea() override;

    void draw(gcn::Graphics *graphics) override;

    void setMarkerColor(gcn::Color c) { marker_color = c; }

  protected:
    void drawUpButton(gcn::Graphics *graphics) override;
    void drawDownButton(gcn::Graphics *graphics) override;
    void drawVBar(gcn::Graphics *graphics) override;
    void drawHBar(gcn::Graphics *graphics) override;
    void drawVMarker(gcn::Graphics *graphics) override;

    gcn::Color bar_color;
    gcn::Color marker_color;
};

// The horizontal track both scroll areas share.
void kv_draw_hbar(gcn::Graphics *graphics, gcn::Rectangle dim, gcn::Color bar, gcn::Color base);
