// The side services' test peer (tests/peers/side_peer.py) in one role,
// with the log of what it received.
#pragma once

#include <string>
#include <vector>

#include "peer_process.h"
#include "test_util.h"

namespace kvtest
{

class SidePeer
{
  public:
    SidePeer(const std::string &dir, const std::string &role, std::vector<std::string> extra = {})
        : log_(dir + "/" + role + std::to_string(counter()++) + ".log"),
          process_("tests/peers/side_peer.py", args(role, log_, extra))
    {
    }
    int port() const { return process_.port(); }
    std::string address() const { return "127.0.0.1:" + std::to_string(port()); }
    std::string received() const { return read_file(log_); }

  private:
    // Shared by every peer in the process, so two peers of the same role in one folder still write
    // to different logs: for a role "x" as the first two peers, x0.log and then x1.log.
    static int &counter()
    {
        static int n = 0;
        return n;
    }
    static std::vector<std::string> args(const std::string &role, const std::string &log,
                                         std::vector<std::string> extra)
    {
        std::vector<std::string> a = {"--role", role, "--log", log};
        a.insert(a.end(), extra.begin(), extra.end());
        return a;
    }
    // Must stay above process_: members are built in declaration order, and the child's arguments
    // already contain this path, so swapping the two would read a string not yet constructed.
    std::string log_;
    PeerProcess process_;
};

} // namespace kvtest
