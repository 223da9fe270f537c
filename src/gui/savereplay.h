// The save-replay window.
// Not built yet: it never shows, and its calls change nothing.
#pragma once

namespace gcn
{
class Container;
}

class SaveReplay
{
  public:
    explicit SaveReplay(gcn::Container *top);
    ~SaveReplay();
    SaveReplay(const SaveReplay &) = delete;
    SaveReplay &operator=(const SaveReplay &) = delete;

    void open();
    void close();
    bool isVisible();
    void localizeText();
};
