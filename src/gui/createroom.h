// The room options after joining a server.
// Not built yet: it never shows, and its calls change nothing.
#pragma once

namespace gcn
{
class Container;
}

class CreateRoom
{
  public:
    explicit CreateRoom(gcn::Container *top);
    ~CreateRoom();
    CreateRoom(const CreateRoom &) = delete;
    CreateRoom &operator=(const CreateRoom &) = delete;

    void open();
    void close();
    bool isVisible();
    void localizeText();
    void setServerOption();
};
