/*
 * Runs the login window: it fills in stored details, checks what the player enters and moves on to
 * the next display. One static pointer names the current window, so the static entry points do
 * nothing when there is none. commit checks either on the spot or in the background, depending on
 * the game type, and both ways end in finish_login. The pending flag blocks a second check, and
 * the generation number lets a late result be recognised and dropped.
 */
#include "gui/login.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "downloader.h"
#include "struct.h"
#include "gui/account_style.h"
#include "gui/buttonmodern.h"
#include "gui/checkboxmodern.h"
#include "gui/coregui.h"
#include "gui/kvlabel.h"
#include "gui/textboxmodern.h"
#include "gui/textfieldmodern.h"
#include "kv_console.h"
#include "kv_displays_gui.h"
#include "kv_login.h"
#include "options.h"
#include "player_customs.h"
#include "reward_client.h"
#include "sdl.h"
#include "side_hosts.h"
#include "string_util.h"

using namespace account_style;

static Login *the_login = nullptr;

// Our own notice while a check runs.
static const char *CHECKING_NOTICE = "Checking your login...";

Login::Login(gcn::Container *parent_) : AccountWindow(parent_, 50, 0.7f, 130)
{
    the_login = this;
    remember = checkbox(panel, 50, 250, 20, 20);
    remember->setSelected(true);
    remember_label = label(panel, field_font, 80, 250, 260, 20, 0.7f, false);
    error_text = errorbox(panel, field_font, 50, 300, 300, 80);
    login = button(panel, button_font, "login", this, 50, 400, 300, 55);
    back = button(panel, button_font, "cancel", this, 50, 465, 300, 55);
    lost_password = link(panel, field_font, "remindme", this, 50, 560, 300, 20);
    register_link = link(panel, field_font, "register", this, 50, 590, 300, 20);
    // A text link takes its state colour: the widget base red on the red
    // panel could not be read. White, pale pink under the pointer, pink
    // while pressed.
    for (gcn::ButtonModern *l : {lost_password, register_link}) {
        l->setBaseColor(gcn::Color(255, 255, 255, 255));
        l->setHoverColor(gcn::Color(255, 214, 214, 255));
        l->setPressedColor(gcn::Color(255, 170, 170, 255));
    }
    localizeText();
}

Login::~Login()
{
    // Only the window that is still current clears the pointer, so destroying an older one leaves
    // its successor registered.
    if (the_login == this)
        the_login = nullptr;
    delete back;
    delete login;
    delete lost_password;
    delete register_link;
    delete remember;
    delete remember_label;
}

Login *Login::instance()
{
    return the_login;
}

void Login::localizeText()
{
    localize_common(login, back, "Login", "", "Login");
    remember_label->setCaption(text_of("RememberMe"));
    lost_password->setCaption(text_of("ForgotYourPassword?"));
    register_link->setCaption(text_of("Don'tHaveAnAccount?"));
}

void Login::opened()
{
    char user[32] = "", pass[32] = "";
    // A result of 0 means that both name and password were read. Otherwise just the stored user
    // name is filled in, if there is one.
    if (get_login_info_s(user, pass) == 0) {
        username->setText(user);
        password->setText(pass);
    } else if (*login_stored_user()) {
        username->setText(login_stored_user());
    }
    if (stored_login_pending())
        show_text(CHECKING_NOTICE);
}

void Login::show_text(const char *msg)
{
    error_text->setText(wrapped(msg, 30));
}

void Login::setErrorMessage(const char *msg)
{
    if (the_login)
        the_login->show_text(msg ? msg : "");
}

void Login::refill()
{
    Login *w = the_login;
    if (!w || !w->visible)
        return;
    char user[32] = "", pass[32] = "";
    if (get_login_info_s(user, pass) != 0)
        return;
    // What the player has typed is kept: a different name stops the refill, and the password is
    // filled in only where its field is still empty.
    if (w->username->getText().empty() || w->username->getText() == user) {
        w->username->setText(user);
        if (w->password->getText().empty())
            w->password->setText(pass);
    }
}

void Login::showNotice()
{
    if (the_login && the_login->visible)
        the_login->show_text(CHECKING_NOTICE);
}

void Login::storedLoginAccepted()
{
    Login *w = the_login;
    // While the player's own check is pending its callback decides what happens, so the stored
    // login must not close the window under it.
    if (!w || !w->visible || w->pending)
        return;
    w->show_text("");
    w->close();
    open_display(16);
}

void Login::action(const gcn::ActionEvent &event)
{
    // An id that matches no row is ignored, as the result of run_action is not used.
    run_action(event.getId(), {{"cancel", [] { disp_login_close(); }},
                               {"login", [this] { commit(); }},
                               {"remindme",
                                [] {
                                    // No site set: the player is told once which
                                    // setting is empty.
                                    if (web_host_ready(HOST_WEB))
                                        LaunchWebPage(va("%s/login.php?do=lostpw", web_host()),
                                                      nullptr);
                                }},
                               {"register", [] { open_display(29); }},
                               {"show", [this] { toggle_password(); }}});
}

void Login::commit()
{
    if (committed || pending || login_check_running())
        return;
    std::string user = username->getText();
    std::string pass = password->getText();
    if (user.empty()) {
        show_text(text_of("UsernameIsEmpty"));
        return;
    }
    bool keep = remember->isSelected();
    // In this mode api_login's outcome is read from is_logged_in right after the call, so the
    // whole login finishes before commit returns.
    if (get_gamestate()->game_type == 1) {
        char line[256];
        snprintf(line, sizeof line, "%s %s", user.c_str(), pass.c_str());
        api_login(line);
        memset(line, 0, sizeof line);
        if (!is_logged_in)
            return;
        finish_login(user, pass, keep);
        return;
    }
    pending = true;
    show_text(CHECKING_NOTICE);
    // The callback compares this number with the current generation, so a result belonging to an
    // earlier one is discarded.
    unsigned ticket = generation;
    http_login_async(user.c_str(), pass.c_str(), 5, [this, ticket, user, pass, keep](int result) {
        // The static pointer is compared first because this may already be destroyed; the members
        // after it are read only once the window is known to be the current one.
        if (the_login != this || ticket != generation || !visible)
            return; // the player left: the result is dropped
        // Cleared before the result is looked at, so that after a failed check the player can try
        // again.
        pending = false;
        if (result != 0) {
            show_text(login_get_error());
            return;
        }
        // Uses the captured name and password, not the fields, which may have been edited while
        // the check ran.
        reward_client_connect(side_reward_address(), user.c_str(), pass.c_str(), -1);
        show_text("");
        finish_login(user, pass, keep);
    });
}

// Shared end of both login paths, reached only after a successful check. The name and password are
// set before the calls that follow, and they are stored only if the remember box was ticked when
// commit read it.
void Login::finish_login(const std::string &user, const std::string &pass, bool keep)
{
    set_username(user.c_str());
    set_password(pass.c_str());
    player_load_gui();
    if (keep)
        store_login_info_s(user.c_str(), pass.c_str(), true);
    set_credentials();
    close();
    if (get_gamestate()->game_type == 1)
        close_menu_and_play(28);
    else
        open_display(16);
    // From here on commit returns at once, so another press cannot start a second login.
    committed = true;
    downloader_fetch_me(get_master_nick_clean());
}
