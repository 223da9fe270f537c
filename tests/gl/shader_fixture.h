// What the suites that start the shader renderer share: standard error
// captured, and the resources folder seen through links so that the report
// line a start writes stays out of the build.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <dirent.h>
#include <unistd.h>

#include "test_util.h"

namespace kvtest
{

// What the code under test wrote to standard error.
class StderrCapture
{
  public:
    StderrCapture() : path_(dir_.file("stderr.txt"))
    {
        fflush(stderr);
        saved_ = dup(2);
        FILE *f = fopen(path_.c_str(), "w");
        dup2(fileno(f), 2);
        fclose(f);
    }
    std::string text()
    {
        finish();
        return kvtest::read_file(path_);
    }
    ~StderrCapture() { finish(); }

  private:
    void finish()
    {
        if (saved_ < 0)
            return;
        fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
    }
    kvtest::TempDir dir_;
    std::string path_;
    int saved_ = -1;
};

// The resources folder seen through links, in a folder of its own, so that
// the report file a start writes (data/stats.dat) stays in the test.
class ResourcesView
{
  public:
    ResourcesView()
    {
        link_entries(KV_TEST_RESOURCES, dir_.path(), "data");
        std::string data = dir_.file("data");
        mkdir_p(data);
        link_entries(std::string(KV_TEST_RESOURCES) + "/data", data, "stats.dat");
    }
    const std::string &path() const { return dir_.path(); }

  private:
    static void mkdir_p(const std::string &d)
    {
        std::string cmd = "mkdir -p '" + d + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
    static void link_entries(const std::string &from, const std::string &to, const char *skip)
    {
        DIR *d = opendir(from.c_str());
        ASSERT_NE(d, nullptr);
        while (dirent *e = readdir(d)) {
            std::string name = e->d_name;
            if (name == "." || name == ".." || name == skip)
                continue;
            ASSERT_EQ(symlink((from + "/" + name).c_str(), (to + "/" + name).c_str()), 0);
        }
        closedir(d);
    }
    kvtest::TempDir dir_;
};

} // namespace kvtest
