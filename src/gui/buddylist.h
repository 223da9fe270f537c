// The buddy list.
// Not built yet: it never shows, and its calls change nothing.
#pragma once

namespace gcn
{
class Container;
}

class BuddyList
{
  public:
    explicit BuddyList(gcn::Container *top);
    ~BuddyList();
    BuddyList(const BuddyList &) = delete;
    BuddyList &operator=(const BuddyList &) = delete;

    void open();
    void close();
    bool isVisible();
    void localizeText();
};
