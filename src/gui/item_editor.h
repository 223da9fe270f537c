// What the item editors share: the slider rows (a slider, "-" and "+"
// buttons and a caption "name: value"), the focus listener of their text
// fields and the opening of an item's page on the community site.
#pragma once

#include <string>

#include <guichan/focuslistener.hpp>

namespace gcn
{
class ActionListener;
class Button;
class Container;
class Label;
class Slider;
class TabbedArea;
} // namespace gcn

struct ParamRow {
    gcn::Slider *slider;
    gcn::Button *minus, *plus;
    gcn::Label *caption;
};

// Sizes the row's widgets (slider 60 x 10 with a marker of 10, buttons
// 10 x 15, all times scale), sets the slider's range and the action ids,
// and makes listener hear them all.
void param_row_make(const ParamRow &row, float min, float max, const std::string &slider_id,
                    const std::string &plus_id, const std::string &minus_id,
                    gcn::ActionListener *listener, float scale);
// Places the row on page at height y; the slider sits slider_dy lower.
void param_row_place(const ParamRow &row, gcn::Container *page, int y, int slider_dy, float scale);
// Adds the pages under the captions to area, each opaque and sized to the
// space the area leaves under its tab bar (its width and height less the
// bar and a 1 px frame), so no page draws past the area.
void tabbed_pages_add(gcn::TabbedArea *area, gcn::Container *pages, const std::string *captions,
                      int count);
// Sets the caption to "name: value".
void param_row_caption(const ParamRow &row, const char *name, int value);
// The caption and the slider both show value.
void param_row_show(const ParamRow &row, const char *name, int value);

// While a text field of an editor has the keyboard focus the game's own
// keys stand aside.
class ModalFocusListener : public gcn::FocusListener
{
  public:
    void focusGained(const gcn::Event &event) override;
    void focusLost(const gcn::Event &event) override;
};
// The one listener the editors' fields share (it keeps no state).
extern ModalFocusListener modalFocusListener;

// Opens url (from pageAddress) in the browser; with no web site set the
// player is told that the page named `page` needs the setting.
void item_page_open(const char *page, const std::string &url);
