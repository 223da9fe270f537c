/*
 * Finds the resource and save folders and passes window, swap and browser requests on to SDL and
 * the system. The folders are worked out anew from environment variables on each call and returned
 * without a check that they exist. A web address has to pass a filter before a launcher process is
 * spawned for it, and a detached thread reaps that process.
 */
#include "platform.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <SDL.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

static std::string executable_folder()
{
    char buf[PATH_MAX];
    // readlink writes no terminating zero, so one byte is held back for the zero added below.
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
        // A lone slash survives: /opt/kv// becomes /opt/kv, while / stays /.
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
    // A relative XDG_DATA_HOME is ignored like an unset one, and without HOME the base starts at
    // the current folder.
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

// Only web addresses go to the browser: a file:// or custom-scheme link
// from chat or a script could otherwise open local files or programs.
static bool is_web_url(const char *url)
{
    if (strncmp(url, "http://", 7) != 0 && strncmp(url, "https://", 8) != 0)
        return false;
    // Read as unsigned, non-ASCII bytes are 128 or more, so they are refused along with spaces,
    // control characters and DEL.
    for (const unsigned char *c = (const unsigned char *)url; *c; c++)
        if (*c <= ' ' || *c >= 127)
            return false;
    return true;
}

int platform_open_url(const char *url)
{
    if (!url || !is_web_url(url))
        return -50;
    char prog[] = "xdg-open";
    std::string arg(url);
    char *argv[] = {prog, &arg[0], nullptr};
    pid_t pid;
    // posix_spawnp returns the error number itself, so rc can go straight to the caller.
    int rc = posix_spawnp(&pid, prog, nullptr, nullptr, argv, environ);
    if (rc != 0)
        return rc;
    // The browser may outlive us; only the launcher is waited for, off the
    // main thread, so it leaves no zombie behind.
    std::thread([pid] {
        int status;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return 0;
}

int platform_request_attention(SDL_Window *window)
{
    if (!window)
        return -1;
    return SDL_FlashWindow(window, SDL_FLASH_UNTIL_FOCUSED);
}

int platform_cancel_attention(SDL_Window *window)
{
    if (!window)
        return -1;
    return SDL_FlashWindow(window, SDL_FLASH_CANCEL);
}

int platform_set_swap_interval(int interval)
{
    return SDL_GL_SetSwapInterval(interval);
}

bool platform_open_file_dialog(const char *title, const char *const *types, int num_types,
                               std::string *chosen)
{
    (void)title;
    (void)types;
    (void)num_types;
    (void)chosen;
    return false;
}
