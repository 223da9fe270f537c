// The world browser.
// Not built yet: it never shows, and its calls change nothing.
#pragma once

namespace gcn
{
class Container;
}
class Explorer;

class Mods
{
  public:
    Mods(gcn::Container *top, Explorer *explorer);
    ~Mods();
    Mods(const Mods &) = delete;
    Mods &operator=(const Mods &) = delete;

    void open();
    void close();
    bool isVisible();
    void localizeText();
    void removeListener();
};
