/*
 * Builds the registration form, sends it with quick_register_async and turns a successful answer
 * into the stored login. Button presses reach action by event id; "create" leads to commit, whose
 * callback ends in created or in an error text. pending marks a request under way and committed a
 * finished registration, and commit does nothing while either is set. The callback also checks
 * generation and visible, so an answer is used just by the visit that asked for it.
 */
#include "gui/register.h"

#include <string>

#include "downloader.h"
#include "gui/account_style.h"
#include "gui/buttonmodern.h"
#include "gui/checkboxmodern.h"
#include "gui/coregui.h"
#include "gui/kvlabel.h"
#include "gui/textboxmodern.h"
#include "gui/textfieldmodern.h"
#include "kavoregister.h"
#include "kv_displays_gui.h"
#include "kv_login.h"
#include "kv_usagestats.h"
#include "options.h"
#include "reward_client.h"
#include "sdl.h"
#include "side_hosts.h"
#include "string_util.h"

using namespace account_style;

Register::Register(gcn::Container *parent_) : AccountWindow(parent_, 30, 1.0f, 110)
{
    email = field(panel, field_font, 50, 230, 300, 40);
    invited = checkbox(panel, 50, 290, 20, 20);
    invited->setActionEventId("showref");
    invited->addActionListener(this);
    invited_label = label(panel, field_font, 80, 290, 260, 20, 0.7f, false);
    referrer = field(panel, field_font, 50, 320, 300, 40);
    // Hidden and disabled together, to match the unticked box; the "showref" action switches both
    // again with each tick.
    referrer->setVisible(false);
    referrer->setEnabled(false);
    error_text = errorbox(panel, field_font, 25, 380, 350, 100);
    create = button(panel, button_font, "create", this, 50, 490, 300, 55);
    cancel = button(panel, button_font, "cancel", this, 50, 555, 300, 55);
    localizeText();
}

Register::~Register()
{
    delete email;
    delete invited;
    delete invited_label;
    delete referrer;
    delete cancel;
    delete create;
}

void Register::localizeText()
{
    localize_common(create, cancel, "Register", "* ", "Create");
    email->setLegend(text_of("Email(optional)"));
    invited_label->setCaption(text_of("RegisterWasInvited"));
    referrer->setLegend(text_of("ReferralUsername"));
}

void Register::opened()
{
    error_text->setText("");
}

void Register::setErrorMessage(const char *msg)
{
    // A null message clears the text, just as opened does.
    error_text->setText(msg ? msg : "");
}

void Register::action(const gcn::ActionEvent &event)
{
    run_action(event.getId(), {{"cancel", [] { disp_register_close(); }},
                               {"create", [this] { commit(); }},
                               {"showref",
                                [this] {
                                    bool on = invited->isSelected();
                                    referrer->setVisible(on);
                                    referrer->setEnabled(on);
                                }},
                               {"show", [this] { toggle_password(); }}});
}

void Register::commit()
{
    if (committed || pending)
        return;
    std::string user = username->getText();
    std::string pass = password->getText();
    // A copy of the counter as it stands now: the callback compares it with generation to see
    // whether this visit is still the current one.
    unsigned ticket = generation;
    // The callback holds its own copies of user and pass, so created stores what was sent even if
    // the fields were edited while waiting.
    int started = quick_register_async(
        user.c_str(), pass.c_str(), pass.c_str(), email->getText().c_str(),
        referrer->getText().c_str(), 1, [this, ticket, user, pass](int result) {
            if (ticket != generation || !visible)
                return; // the player left: the result is dropped
            pending = false;
            if (result != 0) {
                setErrorMessage(register_get_errorln(35));
                set_usage_event("registererr");
                return;
            }
            created(user, pass);
        });
    // A result of 2 means the request is under way and the callback will report; any other value
    // is shown as an error at once.
    if (started == 2) {
        pending = true;
        return;
    }
    setErrorMessage(register_get_errorln(35));
    set_usage_event("registererr");
}

void Register::created(const std::string &user, const std::string &pass)
{
    set_username(user.c_str());
    set_password(pass.c_str());
    // The name and password are set and stored before set_credentials and the connections below
    // run.
    store_login_info_s(user.c_str(), pass.c_str(), true);
    set_credentials();
    downloader_fetch_me(get_master_nick_clean());
    reward_client_connect(side_reward_address(), user.c_str(), pass.c_str(), -1);
    close();
    if (options[OPT_NEWMENU].value) {
        close_menu_and_play(16);
        open_menu_arg("register");
    } else {
        open_display(22);
    }
    set_usage_event("register");
    // From here on commit returns at its first test.
    committed = true;
}
