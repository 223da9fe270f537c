// Starts tests/peers/game_peer.py for one test and stops it by its pid.
#pragma once

#include <csignal>
#include <string>
#include <vector>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "test_util.h"

extern char **environ;

namespace kvtest {

class GamePeer {
public:
    // Plays the JSON steps of script_json on every connection.
    GamePeer(const std::string &dir, const std::string &script_json)
        : log_(dir + "/game_peer" + std::to_string(counter()++) + ".log")
    {
        std::string script = log_ + ".steps.json";
        write_file(script, script_json);
        int fds[2];
        if (pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
        posix_spawn_file_actions_addclose(&fa, fds[0]);
        std::string prog = std::string(KV_SOURCE_DIR) + "/tests/peers/game_peer.py";
        const char *python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
        std::vector<std::string> args = {python, prog, "--script", script, "--log", log_};
        std::vector<char *> argv;
        for (auto &a : args)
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
    ~GamePeer()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    GamePeer(const GamePeer &) = delete;
    GamePeer &operator=(const GamePeer &) = delete;

    int port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    // The bytes the peer received so far, over all connections.
    std::string received() const { return read_file(log_); }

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
