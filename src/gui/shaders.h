// The world-shader chooser.
// Not built yet: it never shows, and its calls change nothing.
#pragma once

namespace gcn
{
class Container;
}
class Explorer;

class Shaders
{
  public:
    Shaders(gcn::Container *top, Explorer *explorer);
    ~Shaders();
    Shaders(const Shaders &) = delete;
    Shaders &operator=(const Shaders &) = delete;

    void open();
    void close();
    bool isVisible();
    void localizeText();
    void removeListener();
};
