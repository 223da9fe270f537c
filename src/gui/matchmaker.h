// The matchmaking window.
// Not built yet: it never shows, and its calls change nothing.
#pragma once

namespace gcn
{
class Container;
}

class Matchmaker
{
  public:
    explicit Matchmaker(gcn::Container *top);
    ~Matchmaker();
    Matchmaker(const Matchmaker &) = delete;
    Matchmaker &operator=(const Matchmaker &) = delete;

    void open();
    void close();
    bool isVisible();
    void localizeText();
};
