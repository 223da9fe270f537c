// What the Login and Register windows share: their panel in the parent,
// the title, the user name and password fields with the eye button, the
// error box, the fonts, and the bookkeeping of opening and closing that
// lets a late result of the account worker be dropped.
#pragma once

#include "gui/kvwindow.h"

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

class AccountWindow : public KVWindow
{
  public:
    // Shows the panel with the user name focused; a request of the last
    // visit no longer counts as running.
    void open() override;
    void close() override;

    // For tests.
    gcn::TextFieldModern *userField() { return username; }
    gcn::TextFieldModern *passwordField() { return password; }
    gcn::TextboxModern *errorBox() { return error_text; }

  protected:
    // The title at title_y, the user name field at user_y and the masked
    // password field with its eye button under it.
    AccountWindow(gcn::Container *parent, int title_y, float title_scale, int user_y);
    ~AccountWindow() override;

    // What a window fills in as its panel has been shown.
    virtual void opened() {}
    // The current language's font, where it has one, for the title and
    // the two buttons; the title's text, the two fields' legends after
    // mark, and the buttons' captions (first_key's text and "Cancel").
    void localize_common(gcn::ButtonModern *first, gcn::ButtonModern *second, const char *title_key,
                         const char *mark, const char *first_key);
    // The eye button's work: the password shown or masked.
    void toggle_password();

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
    bool committed;
    // While the window's request runs on the account worker.
    bool pending;
    // Counts opens and closes, so that a result finishing after the
    // player left (or reopened the window) is dropped.
    unsigned generation;
};
