// The scripting host: one Lua state and the event hooks that the match,
// the network and the input fire.
#pragma once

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
};

// The one host (defined with the start-up, src/sdl).
DIRodAvoruvo *get_lua_wrapper();
