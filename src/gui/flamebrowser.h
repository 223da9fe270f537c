// The flame browser.
// Not built yet: it never shows, and its calls change nothing.
#pragma once

namespace gcn
{
class Container;
}

class FlameBrowser
{
  public:
    explicit FlameBrowser(gcn::Container *top);
    ~FlameBrowser();
    FlameBrowser(const FlameBrowser &) = delete;
    FlameBrowser &operator=(const FlameBrowser &) = delete;

    void open();
    void close();
    bool isVisible();
    void localizeText();
};
