// The replay browser.
// Not built yet: it never shows, and its calls change nothing.
#pragma once

namespace gcn
{
class Container;
}
class Explorer;

class Replays
{
  public:
    Replays(gcn::Container *top, Explorer *explorer);
    ~Replays();
    Replays(const Replays &) = delete;
    Replays &operator=(const Replays &) = delete;

    void open();
    void close();
    bool isVisible();
    void localizeText();
    void removeListener();
};
