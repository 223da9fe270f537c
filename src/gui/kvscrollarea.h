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
    // The side lists' look: no bars and no frame, a black marker, the
    // rows over a see-through dark blue.
    void useListLook();

  protected:
    // Without content yet, for the textured area.
    KVScrollArea();

    void drawUpButton(gcn::Graphics *graphics) override;
    void drawDownButton(gcn::Graphics *graphics) override;
    void drawVBar(gcn::Graphics *graphics) override;
    void drawHBar(gcn::Graphics *graphics) override;
    void drawVMarker(gcn::Graphics *graphics) override;

    gcn::Color bar_color;
    gcn::Color marker_color;
};
