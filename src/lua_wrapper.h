// The scripting host.
#pragma once

class DIRodAvoruvo {
public:
    DIRodAvoruvo();
    ~DIRodAvoruvo();
    void update_graphics_dpi();
    int parse_file2(const char *path);
    void pre_draw_callback();
    // Main thread: hand queued results to the scripts.
    void downloader_async_callback();
    void filebrowser_async_callback();
};
