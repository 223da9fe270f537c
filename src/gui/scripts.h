// The script picker.
// Not built yet: it never shows, and its calls change nothing.
#pragma once

namespace gcn
{
class Container;
}
class Explorer;

class Scripts
{
  public:
    Scripts(gcn::Container *top, Explorer *explorer);
    ~Scripts();
    Scripts(const Scripts &) = delete;
    Scripts &operator=(const Scripts &) = delete;

    void open();
    void close();
    bool isVisible();
    void localizeText();
    void removeListener();
};
