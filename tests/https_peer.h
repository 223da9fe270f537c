// Starts tests/peers/https_peer.py for one test and stops it by its pid.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "peer_process.h"
#include "test_util.h"

namespace kvtest {

class HttpsPeer {
public:
    // Serves root with the cues of cues_json (may be empty); writes its
    // authority's certificate to ca_out.
    HttpsPeer(const std::string &root, const std::string &cues_json, const std::string &ca_out)
        : log_(root + "/../peer" + std::to_string(counter()++) + ".log"),
          cues_(write_cues(log_ + ".cues.json", cues_json)),
          process_("tests/peers/https_peer.py",
                   {"--root", root, "--cues", cues_, "--log", log_, "--ca-out", ca_out})
    {
    }

    int port() const { return process_.port(); }
    std::string base() const { return "https://127.0.0.1:" + std::to_string(port()); }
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
    static std::string write_cues(const std::string &path, const std::string &json)
    {
        write_file(path, json.empty() ? "{}" : json);
        return path;
    }
    std::string log_;
    std::string cues_;
    PeerProcess process_;
};

} // namespace kvtest
