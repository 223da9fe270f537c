// A menu panel: a column of buttons built from a menu table.
// Not built yet: it never shows, and its calls change nothing.
#pragma once

namespace gcn
{
class Container;
}

class MainMenu
{
  public:
    explicit MainMenu(gcn::Container *top);
    ~MainMenu();
    MainMenu(const MainMenu &) = delete;
    MainMenu &operator=(const MainMenu &) = delete;

    void open();
    void close();
    bool isVisible();
    void localizeText();
    void setArg(const char *arg);
};
