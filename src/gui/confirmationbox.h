// The yes/no dialog of account, shop, clan and market actions: a title
// chosen by the action code, the message, and on OK a post of the action
// to the account gateway. Purchase results show a lone OK, a purchase in
// progress no buttons.
#pragma once

#include <string>

#include "gui/kvwindow.h"

class TrueTypeFont;
class OVCurl;

namespace gcn
{
class TextboxModern;
class ButtonModern;
} // namespace gcn

struct confirm_title_t {
    int code;
    int text;
};
// Ended by a row with code 0.
extern const confirm_title_t confirmTitles[];

// The gateway's action for a code ("marketplace&do=buy" for the market),
// or null when the code posts nothing.
const char *confirm_gateway_action(int code);

class ConfirmationBox : public KVDialog
{
  public:
    explicit ConfirmationBox(gcn::Container *parent);
    ~ConfirmationBox() override;

    void setText(const char *text);
    void setAction(int code);
    void setActionData(const char *data);
    void setLuaNetwork(bool luaNetwork);
    void open() override;
    void close() override;
    void commit() override;

    // For the box's users and tests.
    gcn::Container *getPanel() { return panel; }
    gcn::TextboxModern *getTitleBox() { return title_box; }
    gcn::TextboxModern *getTextBox() { return text_box; }
    gcn::ButtonModern *getOkButton() { return ok_button; }
    gcn::ButtonModern *getCancelButton() { return cancel_button; }

  private:
    void closeDisplay() override { close(); }

    gcn::TextboxModern *title_box;
    gcn::TextboxModern *text_box;
    gcn::ButtonModern *cancel_button;
    gcn::ButtonModern *ok_button;
    gcn::Container *panel;
    TrueTypeFont *font;
    std::string action_data;
    int action_code;
    bool lua_network;
    std::string text;
};
