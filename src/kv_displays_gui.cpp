#include "kv_displays_gui.h"

// Only the world column is filled: no window or menu screen exists yet.
display_t displays[NUM_DISPLAYS] = {
    {0, nullptr, nullptr, nullptr, 1, -1},  {1, nullptr, nullptr, nullptr, 0, -1},
    {2, nullptr, nullptr, nullptr, 0, -1},  {3, nullptr, nullptr, nullptr, 1, -1},
    {4, nullptr, nullptr, nullptr, 1, -1},  {5, nullptr, nullptr, nullptr, 1, -1},
    {6, nullptr, nullptr, nullptr, 0, -1},  {7, nullptr, nullptr, nullptr, 0, -1},
    {8, nullptr, nullptr, nullptr, 1, -1},  {9, nullptr, nullptr, nullptr, 0, -1},
    {10, nullptr, nullptr, nullptr, 1, -1}, {11, nullptr, nullptr, nullptr, 0, -1},
    {12, nullptr, nullptr, nullptr, 0, -1}, {13, nullptr, nullptr, nullptr, 1, -1},
    {14, nullptr, nullptr, nullptr, 1, -1}, {15, nullptr, nullptr, nullptr, 1, -1},
    {16, nullptr, nullptr, nullptr, 1, -1}, {17, nullptr, nullptr, nullptr, 1, -1},
    {18, nullptr, nullptr, nullptr, 1, -1}, {19, nullptr, nullptr, nullptr, 1, -1},
    {20, nullptr, nullptr, nullptr, 1, -1}, {21, nullptr, nullptr, nullptr, 1, -1},
    {22, nullptr, nullptr, nullptr, 0, -1}, {23, nullptr, nullptr, nullptr, 0, -1},
    {24, nullptr, nullptr, nullptr, 0, -1}, {25, nullptr, nullptr, nullptr, 0, -1},
    {26, nullptr, nullptr, nullptr, 1, -1}, {27, nullptr, nullptr, nullptr, 1, -1},
    {28, nullptr, nullptr, nullptr, 0, -1}, {29, nullptr, nullptr, nullptr, 0, -1},
    {30, nullptr, nullptr, nullptr, 0, -1}, {31, nullptr, nullptr, nullptr, 1, -1},
    {32, nullptr, nullptr, nullptr, 1, -1}, {33, nullptr, nullptr, nullptr, 1, -1},
    {34, nullptr, nullptr, nullptr, 1, -1}, {35, nullptr, nullptr, nullptr, 1, -1},
    {36, nullptr, nullptr, nullptr, 1, -1}, {37, nullptr, nullptr, nullptr, 1, -1},
    {38, nullptr, nullptr, nullptr, 1, -1}, {39, nullptr, nullptr, nullptr, 1, -1},
    {40, nullptr, nullptr, nullptr, 1, -1}, {41, nullptr, nullptr, nullptr, 1, -1},
    {42, nullptr, nullptr, nullptr, 1, -1},
};

unsigned char disable_mouse_camera_input = 0;

static int display_modal = 0;
static int display_mouse_modal = 0;

// No window exists to open: the game view keeps the input.
void open_display(int id)
{
    (void)id;
}

void open_display(int id, int arg)
{
    (void)id;
    (void)arg;
}

void close_menu_and_play(int id)
{
    (void)id;
}

void disp_hud_open() {}

void disp_menu_toggle() {}

// No upload window exists yet: nothing shows the state.
void disp_set_uploadreplay_state(int state, int code)
{
    (void)state;
    (void)code;
}
void disp_set_uploadreport_state(int state, int code)
{
    (void)state;
    (void)code;
}

void disp_set_tab_caption(int tab, const char *text)
{
    (void)tab;
    (void)text;
}

// No chat line exists yet: nothing is typed, nothing shown to click.
void disp_chat_commit() {}

void disp_chat_set(const char *text)
{
    (void)text;
}

int disp_chat_click()
{
    return 1;
}

void open_menu_arg(const char *arg)
{
    (void)arg;
}

void disp_flame_open() {}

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
