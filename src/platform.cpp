#include "platform.h"

#include <climits>
#include <cstdlib>
#include <string>

#include <unistd.h>

static std::string executable_folder()
{
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return ".";
    buf[n] = 0;
    std::string path(buf);
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string platform_resources_folder()
{
    const char *root = getenv("KAVOSLAM_ROOT");
    if (root && *root) {
        std::string r(root);
        while (r.size() > 1 && r.back() == '/')
            r.pop_back();
        return r;
    }
    return executable_folder() + "/resources";
}

std::string platform_savegames_folder()
{
    std::string base;
    const char *xdg = getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/') {
        base = xdg;
    } else {
        const char *home = getenv("HOME");
        base = std::string(home && *home ? home : ".") + "/.local/share";
    }
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base + "/Kavoslam";
}
