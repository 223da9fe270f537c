// The account login window (display 28): checks the typed account with
// the web service, makes it the running account and, with "Remember me"
// ticked, stores it. The check runs on the account worker: the window
// stays live, says that it is checking, and drops a result that comes
// after the player left.
#pragma once

#include <string>

#include "gui/account_window.h"

class Login : public AccountWindow
{
  public:
    explicit Login(gcn::Container *parent);
    ~Login() override;

    void localizeText() override;
    void action(const gcn::ActionEvent &event) override;
    void commit();

    // The window of the GUI root (the last one created); null when none.
    static Login *instance();
    // Shows text in the error text box, wrapped at 30 characters.
    static void setErrorMessage(const char *text);
    // Fills empty fields from the login store (its secret came later).
    static void refill();
    // While the start-up check of a stored login runs.
    static void showNotice();
    // The start-up check accepted the stored login: on to the main menu,
    // unless the player left the window meanwhile.
    static void storedLoginAccepted();

    // For tests.
    gcn::CheckboxModern *rememberBox() { return remember; }
    gcn::Container *panelWidget() { return panel; }
    bool isChecking() const { return pending; }

  private:
    void opened() override;
    void finish_login(const std::string &user, const std::string &pass, bool keep);
    void show_text(const char *text);

    gcn::ButtonModern *back;
    gcn::ButtonModern *login;
    gcn::ButtonModern *lost_password;
    gcn::ButtonModern *register_link;
    gcn::CheckboxModern *remember;
    KVLabel *remember_label;
};
