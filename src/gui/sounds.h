// The sound settings window.
// Not built yet: it never shows, and its calls change nothing.
#pragma once

namespace gcn
{
class Container;
}

class Sounds
{
  public:
    explicit Sounds(gcn::Container *top);
    ~Sounds();
    Sounds(const Sounds &) = delete;
    Sounds &operator=(const Sounds &) = delete;

    void open();
    void close();
    bool isVisible();
    void localizeText();
};
