// The message box.
// Not built yet: it never shows, and its calls change nothing.
#pragma once

namespace gcn
{
class Container;
}

class MessageBox
{
  public:
    explicit MessageBox(gcn::Container *top);
    ~MessageBox();
    MessageBox(const MessageBox &) = delete;
    MessageBox &operator=(const MessageBox &) = delete;

    void open();
    void close();
    bool isVisible();
    void localizeText();
    void setMessage(const char *title, const char *text, int buttons);
};
