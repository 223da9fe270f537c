// The account login window.
// Not built yet: it never shows, and its calls change nothing.
#pragma once

namespace gcn
{
class Container;
}

class Login
{
  public:
    explicit Login(gcn::Container *top);
    ~Login();
    Login(const Login &) = delete;
    Login &operator=(const Login &) = delete;

    void open();
    void close();
    bool isVisible();
    void localizeText();
    // Shows text as the reason of a refused login.
    static void setErrorMessage(const char *text);
};
