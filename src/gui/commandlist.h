// The list of server commands.
// Not built yet: it never shows, and its calls change nothing.
#pragma once

namespace gcn
{
class Container;
}

class CommandList
{
  public:
    explicit CommandList(gcn::Container *top);
    ~CommandList();
    CommandList(const CommandList &) = delete;
    CommandList &operator=(const CommandList &) = delete;

    void open();
    void close();
    bool isVisible();
    void localizeText();
};
