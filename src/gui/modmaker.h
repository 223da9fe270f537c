// The in-game world editor.
// Not built yet: it never shows, and its calls change nothing.
#pragma once

namespace gcn
{
class Container;
}
class Explorer;

class ModMaker
{
  public:
    ModMaker(gcn::Container *top, Explorer *explorer);
    ~ModMaker();
    ModMaker(const ModMaker &) = delete;
    ModMaker &operator=(const ModMaker &) = delete;

    void open();
    void close();
    bool isVisible();
    void localizeText();
    void update();
    bool isTesting();
};
