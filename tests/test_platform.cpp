#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform.h"

namespace {

struct EnvCase {
    const char *xdg;  // nullptr: unset
    const char *home;
    const char *want;
};

TEST(Platform, SaveGamesFolderFollowsXdgDataHome)
{
    const EnvCase cases[] = {
        {"/tmp/xdg", "/home/a", "/tmp/xdg/Kavoslam"},
        {"/tmp/xdg/", "/home/a", "/tmp/xdg/Kavoslam"},
        {nullptr, "/home/a", "/home/a/.local/share/Kavoslam"},
        // A relative XDG_DATA_HOME is invalid and ignored.
        {"rel/dir", "/home/a", "/home/a/.local/share/Kavoslam"},
    };
    std::string old_home = getenv("HOME") ? getenv("HOME") : "";
    for (const EnvCase &c : cases) {
        if (c.xdg)
            setenv("XDG_DATA_HOME", c.xdg, 1);
        else
            unsetenv("XDG_DATA_HOME");
        setenv("HOME", c.home, 1);
        EXPECT_EQ(platform_savegames_folder(), c.want) << (c.xdg ? c.xdg : "(unset)");
    }
    setenv("HOME", old_home.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
}

TEST(Platform, ResourcesFolderPrefersKavoslamRoot)
{
    setenv("KAVOSLAM_ROOT", "/opt/kv/res/", 1);
    EXPECT_EQ(platform_resources_folder(), "/opt/kv/res");
    unsetenv("KAVOSLAM_ROOT");
    std::string beside = platform_resources_folder();
    EXPECT_EQ(beside.substr(beside.size() - 10), "/resources");
}

} // namespace
