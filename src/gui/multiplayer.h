// The server browser.
// Not built yet: it never shows, and its calls change nothing.
#pragma once

namespace gcn
{
class Container;
}

class Multiplayer
{
  public:
    explicit Multiplayer(gcn::Container *top);
    ~Multiplayer();
    Multiplayer(const Multiplayer &) = delete;
    Multiplayer &operator=(const Multiplayer &) = delete;

    void open();
    void close();
    bool isVisible();
    void localizeText();
    void update();
    void commit();
};
