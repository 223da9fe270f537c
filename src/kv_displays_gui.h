// The display switchboard: every window, menu panel and 2D screen that the
// game shows instead of or over the match has a display id.
#pragma once

#define NUM_DISPLAYS 43

struct display_t {
    int id;
    void (*draw)();
    void (*open)();
    void (*close)();
    // 1: the match runs and the 3D scene is drawn under this display.
    int world;
    int argument;
};

extern display_t displays[NUM_DISPLAYS];
// Set by scripts: while 1 the mouse does not turn the camera.
extern unsigned char disable_mouse_camera_input;

void open_display(int id);
void open_display(int id, int arg);
void close_menu_and_play(int id);
void disp_hud_open();
void disp_menu_toggle();
// The upload windows' state and error code, from the download thread.
void disp_set_uploadreplay_state(int state, int code);
void disp_set_uploadreport_state(int state, int code);
void disp_set_tab_caption(int tab, const char *text);
// The chat line: commit its text, set it, and a click on a chat message
// (0 when a link in it was opened, 1 when there is no message there).
void disp_chat_commit();
void disp_chat_set(const char *text);
int disp_chat_click();
// The main menu with an argument for its script.
void open_menu_arg(const char *arg);
void disp_flame_open();

void set_modal(int modal);
int get_modal();
void set_mouse_modal(int modal);
int get_mouse_modal();
