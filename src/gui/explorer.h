// The file picker shared by the browsers.
// Not built yet: it never shows, and its calls change nothing.
#pragma once

namespace gcn
{
class Container;
}

class Explorer
{
  public:
    explicit Explorer(gcn::Container *top);
    ~Explorer();
    Explorer(const Explorer &) = delete;
    Explorer &operator=(const Explorer &) = delete;

    void open();
    void close();
    bool isVisible();
    void localizeText();
};
