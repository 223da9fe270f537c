// The scripting host: one Lua state and the event hooks that the match,
// the network and the input fire.
#pragma once

#include <string>

class DIRodAvoruvo
{
  public:
    DIRodAvoruvo();
    ~DIRodAvoruvo();
    void update_graphics_dpi();
    int parse_file2(const char *path);
    void pre_draw_callback();
    // Main thread: hand queued results to the scripts.
    void downloader_async_callback();
    // Download thread, with the download lock held: queues a finished
    // file's name for the "downloader_complete" hook.
    void queue_downloader_complete_callback(std::string name);
    void filebrowser_async_callback();

    // Each hook runs the script hook of that name when a script registered
    // one and returns its integer result (0 without a hook).
    int match_begin_callback();
    int leave_game_callback();
    int enter_frame_callback();
    int end_game_callback(int end_type);
    int enter_freeze_callback();
    int exit_freeze_callback();
    int trigger_callback(int player1, int player2, int index1, int index2);
    // The scripts' camera hook: true when a script placed the camera this
    // frame.
    bool camera_callback();
    // The scripts' 3D drawing hooks, inside the scene bracket and after it,
    // and the viewport hook of the 2D pass.
    void draw3d_callback();
    void post_draw3d_callback();
    void draw_viewport_callback();
    // Input hooks: nonzero when a script took the event.
    int key_event_callback(int key, int down, int scancode);
    int key_hold_event_callback(int key, int scancode);
    int mouse_button_event_callback(int button, int down, int x, int y);
    int mouse_move_callback(int x, int y);
    int player_select_callback(int player);
    int joint_select_callback(int player, int joint);
    int body_select_callback(int player, int body);
    int spec_select_player_callback(int player, int body, int joint);
    // Whether the scripts take the keyboard while a window is open.
    bool get_keyboard_on();
};

// The one host (defined with the start-up, src/sdl).
DIRodAvoruvo *get_lua_wrapper();
