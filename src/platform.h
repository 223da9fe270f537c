// What the desktop platform provides, done the Linux way.
#pragma once

#include <string>

// The application resources folder: KAVOSLAM_ROOT when set, else
// resources/ beside the executable. No trailing slash.
std::string platform_resources_folder();

// The per-user save-games folder: $XDG_DATA_HOME (default ~/.local/share)
// with "/Kavoslam" appended. No trailing slash; not created here.
std::string platform_savegames_folder();
