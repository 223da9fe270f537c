// The account registration window.
// Not built yet: it never shows, and its calls change nothing.
#pragma once

namespace gcn
{
class Container;
}

class Register
{
  public:
    explicit Register(gcn::Container *top);
    ~Register();
    Register(const Register &) = delete;
    Register &operator=(const Register &) = delete;

    void open();
    void close();
    bool isVisible();
    void localizeText();
};
