// Where a benchmark finds the resources folder the build assembled: beside
// its own executable.
#pragma once

#include <string>

#include <unistd.h>

namespace kvbench
{

inline std::string resources_dir()
{
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return "resources";
    exe[n] = 0;
    std::string dir(exe);
    return dir.substr(0, dir.rfind('/')) + "/resources";
}

} // namespace kvbench
