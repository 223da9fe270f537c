/*
 * Turns palette rows into library colours; a row's own fourth component is not used, and the index
 * is not checked.
 */
#include "gui/guicolor.h"

#include "palette.h"

// An alpha of 0.5 gives 127, cut from 127.5.
static gcn::Color from_row(const float *rgba, float alpha)
{
    return gcn::Color((int)(rgba[0] * 255.0f), (int)(rgba[1] * 255.0f), (int)(rgba[2] * 255.0f),
                      (int)(alpha * 255.0f));
}

gcn::Color get_color(int id)
{
    return from_row(colors[id].rgba, 1.0f);
}

gcn::Color get_color_alpha(int id, float alpha)
{
    return from_row(colors[id].rgba, alpha);
}

gcn::Color get_gamecolor(int index)
{
    return from_row(gamecolors[index].rgba, 1.0f);
}

gcn::Color get_gamecolor_alpha(int index, float alpha)
{
    return from_row(gamecolors[index].rgba, alpha);
}
