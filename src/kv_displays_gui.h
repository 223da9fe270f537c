// The display switchboard: every window, menu panel and 2D screen that the
// game shows instead of or over the match has a display id. Opening one
// makes it current and runs its open function; closing a window mostly
// ends in the return to play.
#pragma once

#define NUM_DISPLAYS 43

struct display_t {
    int id;
    void (*draw)();
    void (*open)();
    void (*close)();
    // 1: the match runs and the 3D scene is drawn under this display.
    int world;
    // The argument of the last open_display(id, arg); -1 after open_display(id).
    int argument;
};

extern display_t displays[NUM_DISPLAYS];
// The row of a display id; null for an id outside the table (a script or
// a saved setting may name any number).
const display_t *display_row(int id);
// Set by scripts: while 1 the mouse does not turn the camera.
extern unsigned char disable_mouse_camera_input;

void open_display(int id);
void open_display(int id, int arg);
// Closes display id and returns to play: HUD open, camera motion on,
// current display 0.
void close_menu_and_play(int id);
// The main menu with an argument for its script.
void open_menu_arg(const char *arg);
// The menu key.
void disp_menu_toggle();
void disp_hud_open();
// Runs tutorial script n, in the current language when it has one.
void open_tutorial(int n);

// Open and close functions of the table rows.
void disp_free_open();
void disp_free_close();
void disp_multi_open();
void disp_multi_close();
void disp_replay_open();
void disp_replay_close();
void disp_mods_open();
void disp_mods_close();
void disp_shaders_open();
void disp_shaders_close();
void disp_flame_browser_open();
void disp_flame_browser_close();
void disp_save_open();
void disp_save_close();
void disp_scripts_open();
void disp_scripts_close();
void disp_sounds_open();
void disp_sounds_close();
void disp_tutorial_open();
void disp_custom_player_open();
void disp_about_open();
void disp_setup_open();
void disp_setup_close();
void disp_purchase_open();
void disp_rules_open();
void disp_rules_close();
void disp_quit_open();
void disp_quit_close();
void disp_menu_open();
void disp_menu_close();
void disp_submenu_open();
void disp_submenu_close();
void disp_submenu_options_open();
void disp_submenu_options_close();
void disp_submenu_tutorial_open();
void disp_submenu_tutorial_close();
void disp_fsmenu_open();
void disp_fsmenu_close();
void disp_menu_utils_open();
void disp_menu_utils_close();
void disp_tut_1_open();
void disp_tut_2_open();
void disp_tut_3_open();
void disp_tut_4_open();
void disp_chat_open();
void disp_chat_close();
void disp_login_open();
void disp_login_close();
void disp_register_open();
void disp_register_close();
void disp_room_open();
void disp_room_close();
void disp_flame_open();
void disp_flame_close();
void disp_hairmaker_open();
void disp_hairmaker_close();
void disp_matchmaking_open();
void disp_matchmaking_close();
void disp_mod_maker_open();
void disp_mod_maker_close();
void disp_buddy_list_open();
void disp_buddy_list_close();
void disp_command_list_open();
void disp_command_list_close();
void disp_credits_open();
void disp_credits_close();
void disp_buy_credit_open();
void disp_chat_network_open();
void disp_hand_editor_open();
void disp_hand_editor_close();

// Thin wrappers over the GUI root's chat, confirmation and upload calls.
void disp_select_tab(int tab);
int disp_add_tab(const char *caption);
void disp_set_tab_caption(int tab, const char *text);
void disp_chat_set(const char *text);
void disp_tab_alert(int tab);
void hide_chat_tab();
void disp_chat_commit();
// Closes the chat line without sending it (Escape) and returns to play.
void disp_chat_cancel();
// Clears chat tab `tab` in the chat store and hides it; the first tab
// becomes current while tabs remain.
void disp_close_tab(int tab);
// Opens the address in the selected chat message: 1 when no message is
// selected, else 0.
int disp_chat_click();
// The address in a chat text (UTF-16): from the first "http://", else
// "https://", else "www.", to the first blank; "http://" is put in front
// when the text holds no scheme. False when the text holds no address.
bool disp_chat_link(const unsigned short *text, char *url, int size);
void disp_confirm_show(int action, const char *data, const char *text, bool luaNetwork);
void disp_confirm_close();
void disp_messagebox_close();
void disp_uploadreplay_close();
void disp_uploadreport_close();
void disp_set_uploadreplay_state(int state, int code);
void disp_set_uploadreport_state(int state, int code);

void set_modal(int modal);
int get_modal();
void set_mouse_modal(int modal);
int get_mouse_modal();

// The tutorial screens 1 to 4 (displays 22 to 25).
void disp_tut_1_open();
void disp_tut_2_open();
void disp_tut_3_open();
void disp_tut_4_open();
// The confirmation box with its action code, data text and message.
void disp_confirm_show(int action, const char *data, const char *text, bool lua_network);
