// The yes/no dialog of account and shop actions.
// Not built yet: it never shows, and its calls change nothing.
#pragma once

namespace gcn
{
class Container;
}

class ConfirmationBox
{
  public:
    explicit ConfirmationBox(gcn::Container *top);
    ~ConfirmationBox();
    ConfirmationBox(const ConfirmationBox &) = delete;
    ConfirmationBox &operator=(const ConfirmationBox &) = delete;

    void open();
    void close();
    bool isVisible();
    void setText(const char *text);
    void setAction(int action);
    void setActionData(const char *data);
    void setLuaNetwork(bool luaNetwork);
};
