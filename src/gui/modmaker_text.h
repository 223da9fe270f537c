// Small helpers the world editor's pages share: number texts for the
// fields and the dark colours of check boxes and radio buttons.
#pragma once

#include <cstdio>
#include <string>

#include <guichan/color.hpp>
#include <guichan/widget.hpp>

namespace mmtext
{
inline std::string fmt(const char *f, double v)
{
    char b[64];
    snprintf(b, sizeof b, f, v);
    return b;
}

inline std::string fmti(int v)
{
    char b[32];
    snprintf(b, sizeof b, "%i", v);
    return b;
}

// Light text on a dark square, for check boxes and radio buttons.
inline void dark(gcn::Widget *w)
{
    w->setBaseColor(gcn::Color(255, 255, 255, 250));
    w->setBackgroundColor(gcn::Color(24, 24, 24, 250));
    w->setForegroundColor(gcn::Color(255, 255, 255, 250));
}

const int GROUP_VALUES[4] = {1, 2, 4, 8};
} // namespace mmtext
