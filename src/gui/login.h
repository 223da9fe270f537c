// The account login window.
#pragma once

class Login
{
  public:
    // Shows text as the reason of a refused login.
    static void setErrorMessage(const char *text);
};
