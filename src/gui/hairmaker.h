// The hair editor.
// Not built yet: it never shows, and its calls change nothing.
#pragma once

namespace gcn
{
class Container;
}

class HairMaker
{
  public:
    explicit HairMaker(gcn::Container *top);
    ~HairMaker();
    HairMaker(const HairMaker &) = delete;
    HairMaker &operator=(const HairMaker &) = delete;

    void open();
    void close();
    bool isVisible();
    void localizeText();
};
