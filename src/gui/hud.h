// The in-game HUD window.
// Not built yet: it never shows, and its calls change nothing.
#pragma once

namespace gcn
{
class Container;
}

class Hud
{
  public:
    explicit Hud(gcn::Container *top);
    ~Hud();
    Hud(const Hud &) = delete;
    Hud &operator=(const Hud &) = delete;

    void open();
    void close();
    bool isVisible();
    void localizeText();
    void update();
    void showPostGame(bool show, const char *text);
    bool isPostGameVisible();
    void showMatchmaker(bool show);
};
