// A scripting host running in a scratch resources folder: data/script/
// holds the shipped startup.lua and whatever scripts a test writes.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include <lua.hpp>

#include "lua_wrapper.h"
#include "test_util.h"

namespace kvtest
{

class ScriptHostTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        mkdir_p(dir.file("data/script/system"));
        mkdir_p(dir.file("replay"));
        write_file(dir.file("data/script/startup.lua"),
                   read_file(KV_SOURCE_DIR "/resources/data/script/startup.lua"));
        cd = new ChangeDir(dir.path());
        host = new DIRodAvoruvo();
        ASSERT_EQ(get_lua_wrapper(), host);
        L = host->getLuaState();
    }
    void TearDown() override
    {
        delete host;
        host = nullptr;
        delete cd;
        errorsList.clear();
    }

    static void mkdir_p(const std::string &path)
    {
        std::string cmd = "mkdir -p '" + path + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    // Writes data/script/<name>.
    void script(const std::string &name, const std::string &text)
    {
        write_file(dir.file("data/script/" + name), text);
    }
    // Writes and loads a script beside the running ones: 0 when it ran.
    int run(const std::string &text, const std::string &name = "t.lua")
    {
        script(name, text);
        return host->parse_file2(name.c_str());
    }
    std::string global_string(const char *name)
    {
        lua_getglobal(L, name);
        const char *s = lua_tostring(L, -1);
        std::string out = s ? s : "<nil>";
        lua_pop(L, 1);
        return out;
    }
    double global_number(const char *name)
    {
        lua_getglobal(L, name);
        double v = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return v;
    }

    TempDir dir;
    ChangeDir *cd = nullptr;
    DIRodAvoruvo *host = nullptr;
    lua_State *L = nullptr;
};

} // namespace kvtest
