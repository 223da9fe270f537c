// Saves put through the faults a player's machine can produce: a file size
// limit that cuts the write short, a full disk and a read-only folder. Each
// fault runs in a child process (a mount namespace of its own where the
// fault needs a small file system), which checks what the save left and
// sends its verdict back; the test's own process is never touched.
#pragma once

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "test_util.h"

namespace kvtest {

enum class SaveFault { size_limit, full_disk, read_only };

inline const char *fault_name(SaveFault f)
{
    switch (f) {
    case SaveFault::size_limit:
        return "size limit";
    case SaveFault::full_disk:
        return "full disk";
    case SaveFault::read_only:
        return "read-only folder";
    }
    return "?";
}

// The text the file held before the save, longer than the size limit so
// that the limit cannot be what keeps it.
inline const std::string &old_contents()
{
    static const std::string text = "the file the player had\nsecond line\n";
    return text;
}

// Mounts a tmpfs of size bytes on folder inside a new mount namespace.
// Empty on success, else why it cannot be done here.
inline std::string private_tmpfs(const std::string &folder, const char *size)
{
    if (unshare(CLONE_NEWNS) != 0)
        return std::string("no mount namespace: ") + strerror(errno);
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("mounts not private: ") + strerror(errno);
    std::string opts = std::string("size=") + size;
    if (mount("kvtest", folder.c_str(), "tmpfs", 0, opts.c_str()) != 0)
        return std::string("no tmpfs: ") + strerror(errno);
    // A folder mounted over the working folder is reached by its name.
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) && chdir(cwd) != 0) {
    }
    return "";
}

// Fills the file system that holds folder to the last byte.
inline void fill_up(const std::string &folder)
{
    int fd = open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;
    char block[4096];
    memset(block, 'x', sizeof block);
    size_t size = sizeof block;
    while (size > 0) {
        if (write(fd, block, size) < 0)
            size /= 2;
    }
    close(fd);
}

// Sets up the fault in the child; empty, or why it cannot be made here.
inline std::string make_fault(SaveFault fault, const std::string &folder, const std::string &file)
{
    switch (fault) {
    case SaveFault::size_limit: {
        write_file(file, old_contents());
        struct rlimit lim = {16, 16};
        if (setrlimit(RLIMIT_FSIZE, &lim) != 0)
            return std::string("setrlimit: ") + strerror(errno);
        return "";
    }
    case SaveFault::full_disk: {
        std::string why = private_tmpfs(folder, "64k");
        if (!why.empty())
            return why;
        write_file(file, old_contents());
        fill_up(folder);
        return "";
    }
    case SaveFault::read_only:
        if (geteuid() != 0) {
            write_file(file, old_contents());
            chmod(folder.c_str(), 0555);
            return "";
        }
        // Root writes through any mode bits: a read-only mount instead.
        {
            std::string why = private_tmpfs(folder, "64k");
            if (!why.empty())
                return why;
            write_file(file, old_contents());
            if (mount("kvtest", folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
                return std::string("no read-only remount: ") + strerror(errno);
            return "";
        }
    }
    return "unknown fault";
}

// Runs save under the fault in a child. Returns "ok" when the save failed,
// said so on standard error, kept the old file and left no temporary file;
// "skip: why" when the fault cannot be made here; else what went wrong.
inline std::string save_under_fault(SaveFault fault, const std::string &folder,
                                    const std::string &file, const std::function<int()> &save)
{
    int verdict[2];
    if (pipe(verdict) != 0)
        return "no pipe";
    std::string err_file = "/tmp/kvtest-save-err." + std::to_string(getpid());
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(verdict[0]);
        std::string result;
        // Standard error goes to a file first: the size limit would cut
        // a file opened after it.
        FILE *err = freopen(err_file.c_str(), "w", stderr);
        std::string why = make_fault(fault, folder, file);
        if (!why.empty()) {
            result = "skip: " + why;
        } else {
            int rc = save();
            fflush(stderr);
            std::string said = err ? read_file(err_file) : "";
            if (rc != 1)
                result = "save reported success (" + std::to_string(rc) + ")";
            else if (said.find("Unable to save") == std::string::npos)
                result = "no message: '" + said + "'";
            else if (read_file(file) != old_contents())
                result = "old file changed to '" + read_file(file) + "'";
            else if (access((file + ".tmp").c_str(), F_OK) == 0)
                result = "temporary file left";
            else
                result = "ok";
        }
        if (write(verdict[1], result.data(), result.size()) < 0) {
        }
        _exit(0);
    }
    close(verdict[1]);
    std::string result;
    char buf[512];
    ssize_t n;
    while ((n = read(verdict[0], buf, sizeof buf)) > 0)
        result.append(buf, (size_t)n);
    close(verdict[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    unlink(err_file.c_str());
    chmod(folder.c_str(), 0755);
    if (!WIFEXITED(status))
        return "child died with signal " + std::to_string(WTERMSIG(status));
    return result.empty() ? "no verdict" : result;
}

// Every fault against one writer: the verdicts, skipped faults reported.
inline void expect_saves_survive_faults(const std::string &folder, const std::string &file,
                                        const std::function<int()> &save)
{
    for (SaveFault f : {SaveFault::size_limit, SaveFault::full_disk, SaveFault::read_only}) {
        std::string r = save_under_fault(f, folder, file, save);
        if (r.compare(0, 5, "skip:") == 0) {
            printf("[  NOTE    ] %s not tested here: %s\n", fault_name(f), r.c_str() + 6);
            continue;
        }
        EXPECT_EQ(r, "ok") << fault_name(f) << " on " << file;
    }
}

} // namespace kvtest
