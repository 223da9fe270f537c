// Palette rows as widget-library colours, and the four fixed colours of
// the GUI.
#pragma once

#include <guichan/color.hpp>

inline const gcn::Color gui_color_transparent(0, 0, 0, 0);
inline const gcn::Color gui_color_grey(0, 0, 0, 191);
inline const gcn::Color gui_color_white(255, 255, 255, 100);
inline const gcn::Color gui_color_red(172, 0, 0, 255);

// Components times 255, truncated and not clamped: an over-bright palette
// colour gives values above 255.
gcn::Color get_color(int id);
gcn::Color get_color_alpha(int id, float alpha);
gcn::Color get_gamecolor(int index);
gcn::Color get_gamecolor_alpha(int index, float alpha);
