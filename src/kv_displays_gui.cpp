/*
 * Switches the game between its screens and passes chat, dialog and upload requests on to the GUI.
 * A screen is a row of one table, found by its id. Opening one saves the current id as the
 * previous one, makes the new id current, stores its argument and then runs the row's open
 * callback, which shows and hides windows. Many close callbacks end in close_menu_and_play, which
 * brings window 34 back, turns motion on and sets the current id to 0. State is shared through
 * game_display, the rows' argument fields and the GUI root.
 */
#include "kv_displays_gui.h"

#include <cstdio>
#include <cstring>

#include "camera.h"
#include "config.h"
#include "drawstuff.h"
#include "events.h"
#include "game.h"
#include "kv_browser.h"
#include "kv_chat.h"
#include "kv_console.h"
#include "kv_draw_util.h"
#include "kv_game_camera.h"
#include "kv_login.h"
#include "kv_network.h"
#include "lua_wrapper.h"
#include "options.h"
#include "reward_client.h"
#include "sdl.h"
#include "unicode.h"
#include "string_util.h"
#include "util.h"

#include "gui/confirmationbox.h"
#include "gui/coregui.h"
#include "gui/mainmenu.h"
#include "gui/modmaker.h"
#include "gui/postgame.h"
#include "gui/uploadreplay.h"
#include "gui/uploadreport.h"

// Rows are looked up by position, so a row must stand at the index its first field gives. A null
// open callback is allowed: run_open then does nothing, and only the current id and the argument
// change. The last field is the argument, -1 meaning none.
display_t displays[NUM_DISPLAYS] = {
    {0, draw_post_game, disp_free_open, disp_free_close, 1, -1},
    {1, nullptr, disp_multi_open, disp_multi_close, 0, -1},
    {2, nullptr, disp_replay_open, disp_replay_close, 0, -1},
    {3, nullptr, disp_mods_open, disp_mods_close, 1, -1},
    {4, nullptr, disp_shaders_open, disp_shaders_close, 1, -1},
    {5, nullptr, disp_flame_browser_open, disp_flame_browser_close, 1, -1},
    {6, nullptr, disp_save_open, disp_save_close, 0, -1},
    {7, nullptr, disp_scripts_open, disp_scripts_close, 0, -1},
    {8, nullptr, disp_sounds_open, disp_sounds_close, 1, -1},
    {9, nullptr, disp_tutorial_open, nullptr, 0, -1},
    {10, nullptr, disp_custom_player_open, nullptr, 1, -1},
    {11, draw_about, disp_about_open, nullptr, 0, -1},
    {12, nullptr, disp_setup_open, disp_setup_close, 0, -1},
    {13, nullptr, disp_purchase_open, nullptr, 1, -1},
    {14, nullptr, disp_rules_open, disp_rules_close, 1, -1},
    {15, nullptr, disp_quit_open, disp_quit_close, 1, -1},
    {16, draw_menu, disp_menu_open, disp_menu_close, 1, -1},
    {17, draw_menu, disp_submenu_open, disp_submenu_close, 1, -1},
    {18, nullptr, disp_submenu_options_open, disp_submenu_options_close, 1, -1},
    {19, nullptr, disp_submenu_tutorial_open, disp_submenu_tutorial_close, 1, -1},
    {20, draw_menu, disp_fsmenu_open, disp_fsmenu_close, 1, -1},
    {21, draw_menu, disp_menu_utils_open, disp_menu_utils_close, 1, -1},
    {22, nullptr, disp_tut_1_open, nullptr, 0, -1},
    {23, nullptr, disp_tut_2_open, nullptr, 0, -1},
    {24, nullptr, disp_tut_3_open, nullptr, 0, -1},
    {25, nullptr, disp_tut_4_open, nullptr, 0, -1},
    {26, nullptr, nullptr, nullptr, 1, -1},
    {27, nullptr, disp_chat_open, disp_chat_close, 1, -1},
    {28, draw_login_register_menu, disp_login_open, nullptr, 0, -1},
    {29, draw_login_register_menu, disp_register_open, nullptr, 0, -1},
    {30, nullptr, disp_room_open, disp_room_close, 0, -1},
    {31, nullptr, disp_flame_open, disp_flame_close, 1, -1},
    {32, nullptr, disp_hairmaker_open, disp_hairmaker_close, 1, -1},
    {33, nullptr, disp_matchmaking_open, disp_matchmaking_close, 1, -1},
    {34, nullptr, nullptr, nullptr, 1, -1},
    {35, nullptr, disp_mod_maker_open, disp_mod_maker_close, 1, -1},
    {36, nullptr, disp_buddy_list_open, disp_buddy_list_close, 1, -1},
    {37, nullptr, disp_command_list_open, disp_command_list_close, 1, -1},
    {38, draw_credits, disp_credits_open, disp_credits_close, 1, -1},
    {39, nullptr, disp_buy_credit_open, nullptr, 1, -1},
    {40, nullptr, disp_chat_network_open, nullptr, 1, -1},
    {41, nullptr, disp_hand_editor_open, disp_hand_editor_close, 1, -1},
    {42, nullptr, nullptr, nullptr, 1, -1},
};

unsigned char disable_mouse_camera_input = 0;

// The two modal values are independent and only stored here: nothing in the switching code
// consults them, so opening or closing a display leaves them as they were.
static int display_modal = 0;
static int display_mouse_modal = 0;

// The GUI root exists for the whole main loop; before it (and in tools that
// run without one) the switchboard only moves the current display.
static void gui_open(int id)
{
    if (coregui)
        coregui->open(id);
}

static void gui_close(int id)
{
    if (coregui)
        coregui->close(id);
}

static void run_open(int id)
{
    if (displays[id].open)
        displays[id].open();
}

// An id out of range returns before anything changes. The old display's close callback is not run;
// an open callback hides whatever windows it replaces.
static void open_row(int id, int arg)
{
    if (id < 0 || id >= NUM_DISPLAYS)
        return;
    // The old id has to be saved before game_display is overwritten. The id and argument are set
    // before the callback, so the callback can read them and can also choose another display:
    // disp_free_open, for one, leaves game_display at 0.
    set_prev_display(game_display);
    game_display = id;
    displays[id].argument = arg;
    run_open(id);
}

void open_display(int id)
{
    open_row(id, -1);
}

void open_display(int id, int arg)
{
    open_row(id, arg);
}

// Works on windows directly and never runs a row's close callback, which is why those callbacks
// can call it without recursing. The previous display is not updated.
void close_menu_and_play(int id)
{
    gui_close(id);
    gui_close(16);
    gui_close(17);
    gui_open(34);
    dsEnableMotion();
    chat_is_dirty = 1;
    game_display = 0;
}

// Takes the steps of disp_menu_open itself because the argument must reach the main menu between
// hiding the other windows and showing window 16.
void open_menu_arg(const char *arg)
{
    set_prev_display(game_display);
    game_display = 16;
    displays[16].argument = -1;
    dsDisableMotion();
    gui_close(34);
    gui_close(17);
    if (coregui)
        coregui->mainmenu->setArg(arg);
    gui_open(16);
}

void disp_hud_open()
{
    gui_open(34);
    dsEnableMotion();
    game_display = 0;
}

// Steps back or toggles according to the current id. From 0 it opens the main menu, 16; called
// again, 16 has no case of its own, so the default closes the menu and play resumes at 0.
void disp_menu_toggle()
{
    // The mod maker is recognised by its window being visible, not by game_display, so it is
    // closed first whichever id is current.
    if (coregui && coregui->modmaker->isVisible()) {
        game_display = 35;
        close_menu_and_play(35);
        return;
    }
    switch (game_display) {
    case 0:
    case 10:
    case 17:
    case 20:
    case 27:
    case 39:
        open_display(16);
        break;
    // Setup and the utilities menu go back one level instead of to play: to submenu 17, or to the
    // main menu when OPT_NEWMENU is set.
    case 12:
    case 21:
        gui_close(game_display);
        set_prev_display(game_display);
        if (!options[OPT_NEWMENU].value) {
            game_display = 17;
            run_open(17);
        } else {
            // The main menu once, whatever state the panel was left in.
            game_display = 16;
            displays[16].argument = -1;
            gui_close(16);
            run_open(16);
        }
        break;
    case 29:
        gui_close(29);
        gui_open(28);
        game_display = 28;
        break;
    // Only the current id goes back to 1. disp_multi_open is not run again, so its disconnect and
    // login check are not repeated.
    case 30:
        gui_close(30);
        game_display = 1;
        break;
    default:
        close_menu_and_play(game_display);
        break;
    }
}

// The login window first; it goes on to the display asked for.
static void login_detour(int wanted)
{
    close_menu();
    set_prev_display(game_display);
    game_display = 28;
    // The argument of display 28 carries the id to go on to: 1 from disp_multi_open, 36 from
    // disp_buddy_list_open.
    displays[28].argument = wanted;
    run_open(28);
}

// A localised script when data/script/ holds one for the current language,
// else the plain name. form has one %s for the language.
static void localized_script(char *out, int size, const char *form, const char *plain)
{
    const char *lang = getCurrentLocale();
    // The locale becomes part of a file name, so it must pass path_is_safe first; an empty or
    // refused one gives the plain name.
    if (lang && *lang && path_is_safe(lang, true)) {
        char name[256], path[512];
        snprintf(name, sizeof name, form, lang);
        snprintf(path, sizeof path, "data/script/%s", name);
        if (file_exists(path)) {
            // The result is relative to data/script/, which was added only for the existence test.
            // With locale "de", tutorial/cbpractice_%s.lua is tested as
            // data/script/tutorial/cbpractice_de.lua and returned as tutorial/cbpractice_de.lua.
            snprintf(out, size, "%s", name);
            return;
        }
    }
    snprintf(out, size, "%s", plain);
}

void open_tutorial(int n)
{
    char form[256], plain[256], script[256];
    // The doubled percent sign survives this first formatting as %s, the place for the language.
    // For n = 6 the form is tutorial/tutorial6_%s.lua and the plain name tutorial/tutorial6.lua.
    snprintf(form, sizeof form, "tutorial/tutorial%i_%%s.lua", n);
    snprintf(plain, sizeof plain, "tutorial/tutorial%i.lua", n);
    localized_script(script, sizeof script, form, plain);
    new_tutorial(script);
}

// arg is untyped, so it must match run: a pointer to an int for run_numbered, an array of two
// names for run_script. run is called before this returns, so arg may point to a caller's local.
static void tutorial_start(void (*run)(const void *), const void *arg)
{
    show_match_maker(false);
    camera_mode = 0;
    dsSetFov(50);
    run(arg);
    gui_close(20);
    // Replaces the previous display that open_row has just saved, so 0 is remembered instead of
    // the menu the tutorial was started from.
    set_prev_display(0);
    close_menu();
}

static void run_numbered(const void *arg)
{
    open_tutorial(*(const int *)arg);
}

// names[0] is the form with %s and names[1] the plain name; swapping them would use the plain name
// as the format and could load a name with a raw %s in it.
static void run_script(const void *arg)
{
    const char *const *names = (const char *const *)arg;
    char script[256];
    localized_script(script, sizeof script, names[0], names[1]);
    api_load_script(script);
}

// Addresses of the shop and the community chat invite: settings; without
// one nothing opens.
static void open_setting_page(const char *key)
{
    char url[256];
    // getKey returning 0 counts as found; a key that is present but empty is treated like a
    // missing one.
    if (config && config->getKey(key, url, sizeof url) == 0 && url[0])
        LaunchWebPageIngame(url, nullptr);
}

void disp_free_open()
{
    recalc_default_cam();
    camera_mode = 0;
    dsSetFov(50);
    new_client_game();
    close_menu_and_play(16);
}

void disp_free_close() {}

// The reward client is disconnected on both paths. Without a login, window 1 stays unopened and
// the login window comes up instead.
void disp_multi_open()
{
    reward_client_disconnect();
    if (have_login_pass()) {
        refresh_master_nick();
        gui_open(1);
    } else {
        login_detour(1);
    }
}

// Window 30, the room, belongs to this display too, and close_menu_and_play(1) would not close it.
void disp_multi_close()
{
    gui_close(30);
    close_menu_and_play(1);
}

void disp_replay_open()
{
    gui_open(2);
}

void disp_replay_close()
{
    close_menu_and_play(2);
}

void disp_mods_open()
{
    gui_open(3);
}

void disp_mods_close()
{
    close_menu_and_play(3);
}

void disp_shaders_open()
{
    gui_open(4);
}

void disp_shaders_close()
{
    close_menu_and_play(4);
}

void disp_flame_browser_open()
{
    gui_open(5);
}

void disp_flame_browser_close()
{
    close_menu_and_play(5);
}

void disp_save_open()
{
    if (!options[OPT_NEWMENU].value) {
        gui_open(6);
        return;
    }
    // With OPT_NEWMENU a script takes the place of window 6. Play is resumed before the script
    // loads, so game_display is already 0 when it starts, and disp_save_close has nothing left to
    // do.
    close_menu_and_play(game_display);
    api_load_script2("system/replay_save.lua");
}

void disp_save_close()
{
    if (!options[OPT_NEWMENU].value)
        close_menu_and_play(6);
}

void disp_scripts_open()
{
    gui_open(7);
}

void disp_scripts_close()
{
    close_menu_and_play(7);
}

void disp_sounds_open()
{
    gui_open(8);
}

void disp_sounds_close()
{
    close_menu_and_play(8);
}

void disp_tutorial_open()
{
    new_tutorial("tutorial/tutorial1.lua");
    gui_close(20);
    close_menu();
}

// Display 10 is only passed through: the page is requested and play resumes at once, even when no
// address is set.
void disp_custom_player_open()
{
    open_setting_page("shopurl");
    close_menu_and_play(10);
}

// The row's draw_about does the drawing, so no GUI window is opened; only the submenu is closed.
void disp_about_open()
{
    gui_close(17);
}

void disp_setup_open()
{
    gui_open(12);
}

void disp_setup_close()
{
    close_menu_and_play(12);
    // The reload waits until the setup window is closed. The flag is cleared before the call, so
    // one request leads to one reload.
    if (req_reloadGrapicsEngine) {
        req_reloadGrapicsEngine = 0;
        set_highdpi_mode(true);
    }
}

void disp_purchase_open() {}

void disp_rules_open()
{
    gui_open(14);
}

void disp_rules_close()
{
    close_menu_and_play(14);
}

void disp_quit_open()
{
    dsStop();
}

void disp_quit_close()
{
    dsStop();
}

// Does not set game_display; open_row or disp_menu_toggle has done so before this runs. Called on
// its own, it would show the menu while another id stays current.
void disp_menu_open()
{
    dsDisableMotion();
    gui_close(34);
    gui_close(17);
    gui_open(16);
}

void disp_menu_close()
{
    gui_close(16);
    close_menu();
}

void disp_submenu_open()
{
    dsDisableMotion();
    gui_open(17);
}

void disp_submenu_close()
{
    gui_close(17);
    close_menu();
}

void disp_submenu_options_open() {}

void disp_submenu_options_close()
{
    close_menu();
}

void disp_submenu_tutorial_open()
{
    dsDisableMotion();
}

void disp_submenu_tutorial_close()
{
    close_menu();
}

void disp_fsmenu_open()
{
    dsDisableMotion();
    gui_close(16);
    gui_open(20);
}

void disp_fsmenu_close()
{
    gui_close(20);
    close_menu();
}

void disp_menu_utils_open()
{
    dsDisableMotion();
    gui_close(17);
    gui_open(21);
}

void disp_menu_utils_close()
{
    gui_close(21);
    close_menu();
}

void disp_tut_1_open()
{
    const int n = 6;
    tutorial_start(run_numbered, &n);
}

void disp_tut_2_open()
{
    const int n = 7;
    tutorial_start(run_numbered, &n);
}

void disp_tut_3_open()
{
    static const char *const names[2] = {"tutorial/fight_uke_v01_%s.lua",
                                         "tutorial/fight_uke_v01.lua"};
    tutorial_start(run_script, names);
}

void disp_tut_4_open()
{
    static const char *const names[2] = {"tutorial/cbpractice_%s.lua", "tutorial/cbpractice.lua"};
    tutorial_start(run_script, names);
}

void disp_chat_open()
{
    gui_open(27);
    dsDisableMotion();
}

// Changes only the current id. Closing window 27 and turning motion back on is done by
// disp_chat_cancel.
void disp_chat_close()
{
    game_display = 0;
}

void disp_login_open()
{
    gui_open(28);
    game_display = 28;
}

void disp_login_close()
{
    close_menu_and_play(28);
}

void disp_register_open()
{
    gui_close(28);
    gui_open(29);
    game_display = 29;
}

void disp_register_close()
{
    gui_close(29);
    gui_open(28);
    game_display = 28;
}

void disp_room_open()
{
    gui_open(30);
}

void disp_room_close()
{
    gui_close(30);
}

void disp_flame_open()
{
    gui_open(31);
}

void disp_flame_close()
{
    gui_close(31);
}

void disp_hairmaker_open()
{
    gui_open(32);
}

void disp_hairmaker_close()
{
    close_menu_and_play(32);
}

void disp_matchmaking_open()
{
    // Play is restored first and the matchmaker shown on top, so game_display is 0, not 33, while
    // it is visible; disp_menu_toggle then opens the main menu.
    close_menu_and_play(33);
    if (coregui)
        coregui->showMatchmaker(true);
}

void disp_matchmaking_close() {}

void disp_mod_maker_open()
{
    dsDisableMotion();
    gui_close(20);
    gui_close(34);
    gui_close(17);
    gui_open(35);
}

void disp_mod_maker_close()
{
    close_menu_and_play(35);
}

// The login check comes first, as the refreshes and the window are meant for a logged-in user.
// After a detour none of them has run yet.
void disp_buddy_list_open()
{
    if (!have_login_pass()) {
        login_detour(36);
        return;
    }
    refresh_master_nick();
    if (get_browser())
        get_browser()->refreshMaster();
    gui_open(36);
}

void disp_buddy_list_close()
{
    gui_close(36);
}

void disp_command_list_open()
{
    gui_open(37);
}

void disp_command_list_close()
{
    gui_close(37);
}

void disp_credits_open()
{
    gui_open(38);
}

void disp_credits_close()
{
    gui_close(38);
}

void disp_buy_credit_open()
{
    // The leave callback runs before the purchase script is parsed, so scripts already loaded get
    // it before the new one comes in.
    if (get_lua_wrapper())
        get_lua_wrapper()->leave_game_callback();
    char script[256];
    localized_script(script, sizeof script, "system/kc_purchase_%s.lua", "system/kc_purchase.lua");
    if (get_lua_wrapper())
        get_lua_wrapper()->parse_file(script);
    gui_close(16);
    gui_open(34);
    dsEnableMotion();
    chat_is_dirty = 1;
    game_display = 0;
}

void disp_chat_network_open()
{
    open_setting_page("inviteurl");
    close_menu_and_play(40);
}

void disp_hand_editor_open()
{
    gui_open(41);
}

void disp_hand_editor_close()
{
    close_menu_and_play(41);
}

void disp_select_tab(int tab)
{
    if (coregui)
        coregui->selectTab(tab);
}

int disp_add_tab(const char *caption)
{
    return coregui ? coregui->addTab(caption) : 0;
}

void disp_set_tab_caption(int tab, const char *text)
{
    if (coregui)
        coregui->setCaption(27, tab, text);
}

void disp_chat_set(const char *text)
{
    if (coregui)
        coregui->setText(27, text);
}

void disp_tab_alert(int tab)
{
    if (coregui)
        coregui->alertTab(tab);
}

void hide_chat_tab()
{
    if (coregui)
        coregui->closeChat();
}

// The GUI commits the text of window 27 before the current id and motion return to play. Unlike
// disp_chat_cancel, this does not close the window itself.
void disp_chat_commit()
{
    if (coregui)
        coregui->commit(27);
    game_display = 0;
    dsEnableMotion();
}

void disp_chat_cancel()
{
    gui_close(27);
    game_display = 0;
    dsEnableMotion();
}

// The chat's own record of the tab is reset first, so that happens even without a GUI. If tabs
// remain, tab 0 is selected both in the chat state and in the GUI, which keeps the two in step.
void disp_close_tab(int tab)
{
    set_chat_tabid(tab, -1);
    set_chat_tab_type(tab, 0);
    set_chat_tab_caption(tab, "");
    if (!coregui)
        return;
    coregui->closeTab(tab);
    if (coregui->getNumTabs() > 0) {
        set_chat_tab(0);
        coregui->selectTab(0);
    }
}

// Returns false and leaves url untouched when the text has no link. Otherwise url gets the link as
// UTF-8, cut to size.
bool disp_chat_link(const unsigned short *text, char *url, int size)
{
    int start = -1, end = -1;
    getStringURLPos(text, &start, &end);
    if (start < 0)
        return false;
    unsigned short buf[256];
    int n = 0;
    if (find_ascii(text, "https://") < 0 && find_ascii(text, "http://") < 0)
        for (const char *p = "http://"; *p; p++)
            buf[n++] = (unsigned char)*p;
    for (int i = start; i <= end && n < 255; i++)
        buf[n++] = text[i];
    buf[n] = 0;
    char utf8[1024];
    utf162char(utf8, buf, n);
    snprintf(url, size, "%s", utf8);
    return true;
}

// Returns 1 only when there is no message to look at; a message without a link still gives 0.
int disp_chat_click()
{
    const unsigned short *text = getURLChatMessage();
    if (!text)
        return 1;
    char url[1024];
    if (disp_chat_link(text, url, sizeof url))
        LaunchWebPage(url, nullptr);
    return 0;
}

void disp_confirm_show(int action, const char *data, const char *text, bool luaNetwork)
{
    if (coregui)
        coregui->showConfirmationBox(action, data, text, luaNetwork);
}

void disp_confirm_close()
{
    if (coregui)
        coregui->confirmationbox->close();
}

// The message box has a window id of its own, 42, so it closes through gui_close; the confirmation
// and upload boxes are closed through their GUI members. The current display does not change.
void disp_messagebox_close()
{
    gui_close(42);
}

void disp_uploadreplay_close()
{
    if (coregui)
        coregui->uploadreplay->close();
}

void disp_uploadreport_close()
{
    if (coregui)
        coregui->uploadreport->close();
}

// Nothing is kept here: without a GUI root the state and code are dropped, not shown later.
void disp_set_uploadreplay_state(int state, int code)
{
    if (coregui)
        coregui->SetUploadState(state, code);
}

void disp_set_uploadreport_state(int state, int code)
{
    if (coregui)
        coregui->SetUploadReportState(state, code);
}

void set_modal(int modal)
{
    display_modal = modal;
}

int get_modal()
{
    return display_modal;
}

void set_mouse_modal(int modal)
{
    display_mouse_modal = modal;
}

int get_mouse_modal()
{
    return display_mouse_modal;
}

// Points into the live table, so a later open_display shows through it as a changed argument. Null
// for an id out of range, which callers must check.
const display_t *display_row(int id)
{
    if (id < 0 || id >= NUM_DISPLAYS)
        return nullptr;
    return &displays[id];
}
