// The game rules window.
// Not built yet: it never shows, and its calls change nothing.
#pragma once

namespace gcn
{
class Container;
}

class GameRules
{
  public:
    explicit GameRules(gcn::Container *top);
    ~GameRules();
    GameRules(const GameRules &) = delete;
    GameRules &operator=(const GameRules &) = delete;

    void open();
    void close();
    bool isVisible();
    void localizeText();
};
