// What the desktop platform provides, done the Linux way.
#pragma once

#include <string>

// The application resources folder: KAVOSLAM_ROOT when set, else
// resources/ beside the executable. No trailing slash.
std::string platform_resources_folder();

// The per-user save-games folder: $XDG_DATA_HOME (default ~/.local/share)
// with "/Kavoslam" appended. No trailing slash; not created here.
std::string platform_savegames_folder();

struct SDL_Window;

// Opens url in the user's browser through xdg-open, started directly
// (never through a shell). Only http:// and https:// addresses are opened.
// 0 when the browser was started, -50 for an address that is refused,
// else the error number of the failed start.
int platform_open_url(const char *url);

// Asks the desktop to draw the user's attention to the window until it
// gets the focus; the cancel call withdraws the request. A null window
// does nothing. 0 when the request was passed on.
int platform_request_attention(SDL_Window *window);
int platform_cancel_attention(SDL_Window *window);

// How many display refreshes the current OpenGL context waits for before
// a buffer swap (0 = none). 0 when the driver took the interval.
int platform_set_swap_interval(int interval);

// The desktop's open-file chooser. There is none on this platform: the
// answer is always "cancelled" (false) and *chosen stays untouched.
bool platform_open_file_dialog(const char *title, const char *const *types, int num_types,
                               std::string *chosen);
