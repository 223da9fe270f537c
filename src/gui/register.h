// The account registration window (display 29): creates an account with
// the web service, then makes it the running account. The request runs on
// the account worker; a result after the player left is dropped.
#pragma once

#include <string>

#include "gui/account_window.h"

class Register : public AccountWindow
{
  public:
    explicit Register(gcn::Container *parent);
    ~Register() override;

    void localizeText() override;
    void action(const gcn::ActionEvent &event) override;
    void setErrorMessage(const char *text);
    void commit();

    // For tests.
    gcn::TextFieldModern *emailField() { return email; }
    gcn::TextFieldModern *referrerField() { return referrer; }
    gcn::CheckboxModern *invitedBox() { return invited; }
    bool isRegistering() const { return pending; }

  private:
    void opened() override;
    void created(const std::string &user, const std::string &pass);

    gcn::TextFieldModern *email;
    gcn::CheckboxModern *invited;
    KVLabel *invited_label;
    gcn::TextFieldModern *referrer;
    gcn::ButtonModern *cancel;
    gcn::ButtonModern *create;
};
