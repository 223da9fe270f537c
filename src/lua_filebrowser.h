// The scripts' open-file dialog: a modal chooser whose chosen path reaches
// the filebrowser_select hook at a later frame.
#pragma once

#include <string>
#include <vector>

struct SDL_Window;

// The allowed types of the extension strings: each piece before a ";"
// (empty ones too), and the last piece only with 2 characters or more.
std::vector<std::string> file_browser_types(const std::vector<std::string> &extensions);
void openFileBrowserPlatform(SDL_Window *window, const std::vector<std::string> &descriptions,
                             const std::vector<std::string> &extensions);
// Queues the chosen path for the filebrowser_select hook.
void onFileBrowserClosed(const std::string &path);
