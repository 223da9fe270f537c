// Starts tests/peers/game_peer.py for one test and stops it by its pid.
#pragma once

#include <string>

#include "peer_process.h"
#include "test_util.h"

namespace kvtest {

class GamePeer {
public:
    // Plays the JSON steps of script_json on every connection; with game
    // set, the JSON object configures a room that speaks the game.
    GamePeer(const std::string &dir, const std::string &script_json, bool game = false)
        : log_(dir + "/game_peer" + std::to_string(counter()++) + ".log"),
          steps_(write_steps(log_ + ".steps.json", script_json)),
          process_("tests/peers/game_peer.py",
                   {game ? "--game" : "--script", steps_, "--log", log_})
    {
    }

    int port() const { return process_.port(); }
    std::string address() const { return "127.0.0.1:" + std::to_string(port()); }
    // The bytes the peer received so far, over all connections.
    std::string received() const { return read_file(log_); }

private:
    static int &counter()
    {
        static int n = 0;
        return n;
    }
    static std::string write_steps(const std::string &path, const std::string &json)
    {
        write_file(path, json);
        return path;
    }
    std::string log_;
    std::string steps_;
    PeerProcess process_;
};

} // namespace kvtest
