// The window of credit packs.
// Not built yet: it never shows, and its calls change nothing.
#pragma once

namespace gcn
{
class Container;
}

class BuyCredit
{
  public:
    explicit BuyCredit(gcn::Container *top);
    ~BuyCredit();
    BuyCredit(const BuyCredit &) = delete;
    BuyCredit &operator=(const BuyCredit &) = delete;

    void open();
    void close();
    bool isVisible();
    void localizeText();
};
