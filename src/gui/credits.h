// The credits window.
// Not built yet: it never shows, and its calls change nothing.
#pragma once

namespace gcn
{
class Container;
}

class Credits
{
  public:
    explicit Credits(gcn::Container *top);
    ~Credits();
    Credits(const Credits &) = delete;
    Credits &operator=(const Credits &) = delete;

    void open();
    void close();
    bool isVisible();
    void localizeText();
    void update();
};
