// One local test peer (a Python script of tests/peers/) as a child
// process: started with its arguments, its port read from the "PORT <n>"
// line it prints first, killed and reaped by pid when the test ends.
#pragma once

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace kvtest {

class PeerProcess {
public:
    // script is relative to the source tree; port() stays 0 when the peer
    // did not start or printed no port within a minute (the machine may be
    // busy).
    PeerProcess(const std::string &script, const std::vector<std::string> &args)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
        posix_spawn_file_actions_addclose(&fa, fds[0]);
        const char *python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
        std::vector<std::string> all = {python, std::string(KV_SOURCE_DIR) + "/" + script};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char *> argv;
        for (auto &a : all)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, python, &fa, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        close(fds[1]);
        std::string line;
        char c;
        struct pollfd p = {fds[0], POLLIN, 0};
        while (pid_ > 0 && line.find('\n') == std::string::npos && poll(&p, 1, 60000) > 0 &&
               read(fds[0], &c, 1) == 1)
            line += c;
        close(fds[0]);
        if (line.rfind("PORT ", 0) == 0)
            port_ = atoi(line.c_str() + 5);
    }
    ~PeerProcess()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    PeerProcess(const PeerProcess &) = delete;
    PeerProcess &operator=(const PeerProcess &) = delete;

    int port() const { return port_; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

} // namespace kvtest
