// What the Login and Register windows share: their panel in the parent,
// the title, the user name and password fields with the eye button, the
// error box, the fonts, and the bookkeeping of opening and closing that
// lets a late result of the account worker be dropped.
#pragma once

#include <guichan/actionlistener.hpp>
#include <guichan/widgets/container.hpp>
#include <guichan/widgets/window.hpp>

class KVLabel;
class Texture2;
class TrueTypeFont;
namespace gcn
{
class ButtonModern;
class TextFieldModern;
class TextboxModern;
} // namespace gcn

class AccountWindow : public gcn::Window, public gcn::ActionListener
{
  public:
    AccountWindow(const AccountWindow &) = delete;
    AccountWindow &operator=(const AccountWindow &) = delete;

    bool isVisible() const { return visible; }

    // For tests.
    gcn::TextFieldModern *userField() { return username; }
    gcn::TextFieldModern *passwordField() { return password; }
    gcn::TextboxModern *errorBox() { return error_text; }

  protected:
    // The title at title_y, the user name field at user_y and the masked
    // password field with its eye button under it.
    AccountWindow(gcn::Container *parent, int title_y, float title_scale, int user_y);
    ~AccountWindow() override;

    // Adds the panel to the parent with the user name focused; false when
    // it is shown already.
    bool open_panel();
    // Takes the panel out of the parent; false when it is not shown.
    bool close_panel();
    // The current language's font, where it has one, for the title and
    // the two buttons.
    void use_locale_fonts(gcn::ButtonModern *first, gcn::ButtonModern *second);

    gcn::Container *parent;
    gcn::Container *panel;
    TrueTypeFont *title_font;
    TrueTypeFont *field_font;
    TrueTypeFont *button_font;
    Texture2 *show_image;
    KVLabel *title;
    gcn::TextFieldModern *username;
    gcn::TextFieldModern *password;
    gcn::ButtonModern *show_password;
    // Made by each window where its layout puts it.
    gcn::TextboxModern *error_text;
    bool visible;
    bool committed;
    // Counts opens and closes, so that a result finishing after the
    // player left (or reopened the window) is dropped.
    unsigned generation;
};
