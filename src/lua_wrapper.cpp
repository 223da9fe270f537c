#include "lua_wrapper.h"

// The scripting host arrives with the scripting subsystem; until then no
// script runs or registers a hook, so every hook answers 0.
DIRodAvoruvo::DIRodAvoruvo() {}
DIRodAvoruvo::~DIRodAvoruvo() {}
void DIRodAvoruvo::update_graphics_dpi() {}
int DIRodAvoruvo::parse_file2(const char *path)
{
    (void)path;
    return 1;
}
void DIRodAvoruvo::pre_draw_callback() {}
void DIRodAvoruvo::downloader_async_callback() {}
void DIRodAvoruvo::queue_downloader_complete_callback(std::string name)
{
    (void)name;
}
void DIRodAvoruvo::filebrowser_async_callback() {}

int DIRodAvoruvo::match_begin_callback()
{
    return 0;
}

int DIRodAvoruvo::leave_game_callback()
{
    return 0;
}

int DIRodAvoruvo::enter_frame_callback()
{
    return 0;
}

int DIRodAvoruvo::end_game_callback(int end_type)
{
    (void)end_type;
    return 0;
}

int DIRodAvoruvo::enter_freeze_callback()
{
    return 0;
}

int DIRodAvoruvo::exit_freeze_callback()
{
    return 0;
}

int DIRodAvoruvo::trigger_callback(int player1, int player2, int index1, int index2)
{
    (void)player1;
    (void)player2;
    (void)index1;
    (void)index2;
    return 0;
}

bool DIRodAvoruvo::camera_callback()
{
    return false;
}

void DIRodAvoruvo::draw3d_callback() {}
void DIRodAvoruvo::post_draw3d_callback() {}
void DIRodAvoruvo::draw_viewport_callback() {}
int DIRodAvoruvo::key_event_callback(int key, int down, int scancode)
{
    (void)key;
    (void)down;
    (void)scancode;
    return 0;
}

int DIRodAvoruvo::key_hold_event_callback(int key, int scancode)
{
    (void)key;
    (void)scancode;
    return 0;
}

int DIRodAvoruvo::mouse_button_event_callback(int button, int down, int x, int y)
{
    (void)button;
    (void)down;
    (void)x;
    (void)y;
    return 0;
}

int DIRodAvoruvo::mouse_move_callback(int x, int y)
{
    (void)x;
    (void)y;
    return 0;
}

int DIRodAvoruvo::player_select_callback(int player)
{
    (void)player;
    return 0;
}

int DIRodAvoruvo::joint_select_callback(int player, int joint)
{
    (void)player;
    (void)joint;
    return 0;
}

int DIRodAvoruvo::body_select_callback(int player, int body)
{
    (void)player;
    (void)body;
    return 0;
}

int DIRodAvoruvo::spec_select_player_callback(int player, int body, int joint)
{
    (void)player;
    (void)body;
    (void)joint;
    return 0;
}

bool DIRodAvoruvo::get_keyboard_on()
{
    return false;
}
