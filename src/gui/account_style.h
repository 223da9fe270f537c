// The flat red look shared by the Login and Register windows.
#pragma once

#include <string>

#include <guichan/color.hpp>

class KVLabel;
class Texture2;
class TrueTypeFont;
namespace gcn
{
class ActionListener;
class ButtonModern;
class CheckboxModern;
class Container;
class TextFieldModern;
class TextboxModern;
} // namespace gcn

namespace account_style
{
const gcn::Color panel(171, 28, 28, 255);
const gcn::Color base(155, 28, 28, 255);
const gcn::Color border(140, 23, 23, 255);
const gcn::Color focus(204, 64, 64, 255);
const gcn::Color text(255, 255, 255, 255);

// A length in layout units at the GUI scale, in whole pixels.
int px(float units);
// The font of a slot of the font table, white.
TrueTypeFont *font(int slot);
// The localised text of key; the key itself when no row has it.
const char *text_of(const char *key);

// The window's panel: 400 x 650 units in the panel colour.
gcn::Container *panel_box();
// Adds panel to parent where both windows open: right of centre,
// vertically centred.
void place(gcn::Container *parent, gcn::Container *panel);
// The eye button beside the password field at (310, y), action "show".
gcn::ButtonModern *show_button(gcn::Container *panel, Texture2 *image,
                               gcn::ActionListener *listener, int y);
gcn::TextFieldModern *field(gcn::Container *panel, TrueTypeFont *font, int x, int y, int w, int h);
gcn::ButtonModern *button(gcn::Container *panel, TrueTypeFont *font, const char *id,
                          gcn::ActionListener *listener, int x, int y, int w, int h);
gcn::ButtonModern *link(gcn::Container *panel, TrueTypeFont *font, const char *id,
                        gcn::ActionListener *listener, int x, int y, int w, int h);
gcn::CheckboxModern *checkbox(gcn::Container *panel, int x, int y, int w, int h);
KVLabel *label(gcn::Container *panel, TrueTypeFont *font, int x, int y, int w, int h, float scale,
               bool centred);
gcn::TextboxModern *errorbox(gcn::Container *panel, TrueTypeFont *font, int x, int y, int w, int h);
// text wrapped at width characters (the first blank after each run of
// width characters becomes a line break).
std::string wrapped(const char *text, int width);
} // namespace account_style
