/*
 * Checks where the platform layer looks for saved games and resources, how it opens web addresses,
 * and what its dialog and attention calls answer. The tests steer it through environment
 * variables, which belong to the whole process, so PATH and HOME are put back afterwards. A script
 * placed on PATH plays the browser launcher and leaves a file that the tests read.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <chrono>
#include <thread>

#include <sys/stat.h>

#include "platform.h"
#include "test_util.h"

namespace
{

struct EnvCase {
    const char *xdg; // nullptr: unset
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
    // Copied into a string because setenv may invalidate the pointer from getenv, and a null
    // pointer must not reach std::string.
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
    // The suffix is 10 characters long. A shorter path would make the subtraction wrap and substr
    // throw.
    EXPECT_EQ(beside.substr(beside.size() - 10), "/resources");
}

// A stand-in xdg-open on PATH records the argument it was started with.
class FakeBrowser
{
  public:
    FakeBrowser()
    {
        std::string script = dir.file("xdg-open");
        // PATH holds only this folder, so the script names its tools in full.
        std::string out = dir.file("opened");
        kvtest::write_file(script, "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" + out +
                                       ".tmp'\n/bin/mv '" + out + ".tmp' '" + out + "'\n");
        chmod(script.c_str(), 0755);
        old_path = getenv("PATH") ? getenv("PATH") : "";
        // With only this folder on PATH, a real xdg-open cannot be found there.
        setenv("PATH", dir.path().c_str(), 1);
    }
    // Runs before the members are destroyed, so PATH is back before the folder object goes.
    ~FakeBrowser() { setenv("PATH", old_path.c_str(), 1); }
    // What the launcher received, waiting a while for it to run.
    std::string opened()
    {
        // The launcher runs on its own time, so this polls for up to 500 * 10 ms = 5 s, then gives
        // an empty string that no expected value matches.
        for (int i = 0; i < 500; i++) {
            if (access(dir.file("opened").c_str(), F_OK) == 0)
                return kvtest::read_file(dir.file("opened"));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return "";
    }
    bool ran() { return access(dir.file("opened").c_str(), F_OK) == 0; }

    kvtest::TempDir dir;
    std::string old_path;
};

TEST(Platform, OpenUrlPassesAWebAddressAsOneArgument)
{
    FakeBrowser browser;
    // Shell metacharacters stay inside the one argument: no shell runs.
    const char *url = "https://example.org/a?b=1&c=$(touch%20x);d";
    EXPECT_EQ(platform_open_url(url), 0);
    EXPECT_EQ(browser.opened(), std::string("1|") + url);
}

TEST(Platform, OpenUrlRefusesWhatIsNotAWebAddress)
{
    FakeBrowser browser;
    // Another scheme, a missing one, a capitalised one, and blanks or newlines inside the address
    // are all answered with -50.
    const char *refused[] = {
        "file:///etc/passwd", "javascript:alert(1)", "HTTP://x",         "www.example.org", "",
        "https://a b",        "https://a\nb",        "ftp://example.org"};
    for (const char *url : refused)
        EXPECT_EQ(platform_open_url(url), -50) << url;
    EXPECT_EQ(platform_open_url(nullptr), -50);
    // Give a wrongly started launcher the time to show itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(browser.ran());
}

TEST(Platform, OpenUrlReportsAMissingLauncher)
{
    kvtest::TempDir empty;
    std::string old_path = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", empty.path().c_str(), 1);
    // The address is of an accepted kind, so the failure comes from the empty PATH.
    EXPECT_NE(platform_open_url("http://example.org/"), 0);
    setenv("PATH", old_path.c_str(), 1);
}

TEST(Platform, FileDialogAnswersCancelled)
{
    std::string chosen = "unchanged";
    const char *types[] = {"rpl"};
    // A cancelled dialog must leave the caller's string as it was.
    EXPECT_FALSE(platform_open_file_dialog("Select a file to continue", types, 1, &chosen));
    EXPECT_EQ(chosen, "unchanged");
}

TEST(Platform, AttentionWithoutWindowDoesNothing)
{
    EXPECT_NE(platform_request_attention(nullptr), 0);
    EXPECT_NE(platform_cancel_attention(nullptr), 0);
}

} // namespace
