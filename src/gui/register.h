// The account registration window (display 29): creates an account with
// the web service, then makes it the running account. The request runs on
// the account worker; a result after the player left is dropped.
#pragma once

#include <string>

#include <guichan/keylistener.hpp>

#include "gui/account_window.h"

class KVLabel;
namespace gcn
{
class ButtonModern;
class CheckboxModern;
} // namespace gcn

class Register : public AccountWindow, public gcn::KeyListener
{
  public:
    explicit Register(gcn::Container *parent);
    ~Register() override;
    Register(const Register &) = delete;
    Register &operator=(const Register &) = delete;

    void open();
    void close();
    void localizeText();
    void action(const gcn::ActionEvent &event) override;
    void setErrorMessage(const char *text);
    void commit();

    // For tests.
    gcn::TextFieldModern *emailField() { return email; }
    gcn::TextFieldModern *referrerField() { return referrer; }
    gcn::CheckboxModern *invitedBox() { return invited; }
    bool isRegistering() const { return registering; }

  private:
    void created(const std::string &user, const std::string &pass);

    gcn::TextFieldModern *email;
    gcn::CheckboxModern *invited;
    KVLabel *invited_label;
    gcn::TextFieldModern *referrer;
    gcn::ButtonModern *cancel;
    gcn::ButtonModern *create;
    bool registering;
};
