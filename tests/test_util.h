// Helpers shared by the test suites.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace kvtest {

// A fresh temporary folder for one test, removed with everything in it
// when the test ends.
class TempDir {
public:
    TempDir()
    {
        // Under TMPDIR when it is set, as mktemp(1) does.
        const char *tmp = getenv("TMPDIR");
        std::string base = tmp && tmp[0] ? tmp : "/tmp";
        std::vector<char> tmpl(base.begin(), base.end());
        const char suffix[] = "/kvtest.XXXXXX";
        tmpl.insert(tmpl.end(), suffix, suffix + sizeof suffix);
        const char *p = mkdtemp(tmpl.data());
        path_ = p ? p : base;
    }
    ~TempDir()
    {
        std::string cmd = "rm -rf '" + path_ + "'";
        if (std::system(cmd.c_str()) != 0) {
        }
    }
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Runs the test body inside a folder and goes back afterwards, since much
// of the program works relative to its resources folder.
class ChangeDir {
public:
    explicit ChangeDir(const std::string &dir)
    {
        char buf[4096];
        if (getcwd(buf, sizeof buf))
            old_ = buf;
        if (chdir(dir.c_str()) != 0) {
        }
    }
    ~ChangeDir()
    {
        if (!old_.empty() && chdir(old_.c_str()) != 0) {
        }
    }

private:
    std::string old_;
};

inline void write_file(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace kvtest
