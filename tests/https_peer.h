// Starts tests/peers/https_peer.py for one test and stops it by its pid.
#pragma once

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "test_util.h"

extern char **environ;

namespace kvtest {

class HttpsPeer {
public:
    // Serves root with the cues of cues_json (may be empty); writes its
    // authority's certificate to ca_out.
    HttpsPeer(const std::string &root, const std::string &cues_json, const std::string &ca_out)
        : log_(root + "/../peer" + std::to_string(counter()++) + ".log")
    {
        std::string cues = log_ + ".cues.json";
        write_file(cues, cues_json.empty() ? "{}" : cues_json);
        int fds[2];
        if (pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
        posix_spawn_file_actions_addclose(&fa, fds[0]);
        std::string script = std::string(KV_SOURCE_DIR) + "/tests/peers/https_peer.py";
        const char *python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
        std::vector<std::string> args = {python, script, "--root", root, "--cues", cues,
                                         "--log", log_, "--ca-out", ca_out};
        std::vector<char *> argv;
        for (auto &a : args)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, python, &fa, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        close(fds[1]);
        // The first line is "PORT <n>"; the machine may be busy.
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
    ~HttpsPeer()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    HttpsPeer(const HttpsPeer &) = delete;
    HttpsPeer &operator=(const HttpsPeer &) = delete;

    int port() const { return port_; }
    std::string base() const { return "https://127.0.0.1:" + std::to_string(port_); }
    // One JSON line per request received so far.
    std::vector<std::string> requests() const
    {
        std::vector<std::string> out;
        std::istringstream in(read_file(log_));
        std::string line;
        while (std::getline(in, line))
            if (!line.empty())
                out.push_back(line);
        return out;
    }
    // Requests whose log line holds text.
    int count(const std::string &text) const
    {
        int n = 0;
        for (const auto &r : requests())
            if (r.find(text) != std::string::npos)
                n++;
        return n;
    }

private:
    static int &counter()
    {
        static int n = 0;
        return n;
    }
    std::string log_;
    pid_t pid_ = -1;
    int port_ = 0;
};

} // namespace kvtest
