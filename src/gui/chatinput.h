// The chat entry line with the chat tabs.
// Not built yet: it never shows, and its calls change nothing.
#pragma once

namespace gcn
{
class Container;
}

class ChatInput
{
  public:
    explicit ChatInput(gcn::Container *top);
    ~ChatInput();
    ChatInput(const ChatInput &) = delete;
    ChatInput &operator=(const ChatInput &) = delete;

    void open();
    void close();
    bool isVisible();
    void localizeText();
    bool isModal();
    void unFocus();
    void focus();
    void setTabCaption(int tab, const char *text);
    void commit();
    void setText(const char *text);
    int addTab(const char *caption);
    int addMainTab(const char *caption);
    void closeTab(int tab);
    void alertTab(int tab);
    void selected(int tab);
    int getNumTabs();
};
