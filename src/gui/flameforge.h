// The flame editor.
// Not built yet: it never shows, and its calls change nothing.
#pragma once

namespace gcn
{
class Container;
}

class FlameForge
{
  public:
    explicit FlameForge(gcn::Container *top);
    ~FlameForge();
    FlameForge(const FlameForge &) = delete;
    FlameForge &operator=(const FlameForge &) = delete;

    void open();
    void close();
    bool isVisible();
    void localizeText();
};
