// The options window.
// Not built yet: it never shows, and its calls change nothing.
#pragma once

namespace gcn
{
class Container;
}

class Setup
{
  public:
    explicit Setup(gcn::Container *top);
    ~Setup();
    Setup(const Setup &) = delete;
    Setup &operator=(const Setup &) = delete;

    void open();
    void close();
    bool isVisible();
    void localizeText();
};
