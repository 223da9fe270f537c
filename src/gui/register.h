// The account registration window (display 29): creates an account with
// the web service, then makes it the running account. The request runs on
// the account worker; a result after the player left is dropped.
#pragma once

#include <guichan/actionlistener.hpp>
#include <guichan/keylistener.hpp>
#include <guichan/widgets/container.hpp>
#include <guichan/widgets/window.hpp>

class KVLabel;
class Texture2;
class TrueTypeFont;
namespace gcn
{
class ButtonModern;
class CheckboxModern;
class TextFieldModern;
class TextboxModern;
} // namespace gcn

class Register : public gcn::Window, public gcn::ActionListener, public gcn::KeyListener
{
  public:
    explicit Register(gcn::Container *parent);
    ~Register() override;
    Register(const Register &) = delete;
    Register &operator=(const Register &) = delete;

    void open();
    void close();
    bool isVisible() const { return visible; }
    void localizeText();
    void action(const gcn::ActionEvent &event) override;
    void setErrorMessage(const char *text);
    void commit();

    // For tests.
    gcn::TextFieldModern *userField() { return username; }
    gcn::TextFieldModern *passwordField() { return password; }
    gcn::TextFieldModern *emailField() { return email; }
    gcn::TextFieldModern *referrerField() { return referrer; }
    gcn::CheckboxModern *invitedBox() { return invited; }
    gcn::TextboxModern *errorBox() { return error_text; }
    bool isRegistering() const { return registering; }

  private:
    void created(const std::string &user, const std::string &pass);

    KVLabel *title;
    gcn::TextFieldModern *username;
    gcn::TextFieldModern *password;
    gcn::TextFieldModern *email;
    gcn::CheckboxModern *invited;
    KVLabel *invited_label;
    gcn::TextFieldModern *referrer;
    gcn::TextboxModern *error_text;
    gcn::ButtonModern *cancel;
    gcn::ButtonModern *create;
    gcn::ButtonModern *show_password;
    gcn::Container *parent;
    gcn::Container *panel;
    TrueTypeFont *title_font;
    TrueTypeFont *field_font;
    TrueTypeFont *button_font;
    Texture2 *show_image;
    bool visible;
    bool committed;
    bool registering;
    unsigned generation;
};
