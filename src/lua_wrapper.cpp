#include "lua_wrapper.h"

// No scripts run yet.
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
void DIRodAvoruvo::filebrowser_async_callback() {}
