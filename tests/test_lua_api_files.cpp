// The script functions of files: what they read, which files and folders
// they change, and the names they refuse (nothing outside their folder).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "lua_match_fixture.h"
#include "test_util.h"

using kvtest::ScriptHostTest;

namespace
{

// Lets scripts read, delete, rename and move files in a test directory, then checks on disk what
// really changed. The functions report by return value: the changing ones give nil on success,
// "invalid access" for a name that breaks the folder or type rules, and mostly "invalid name" when
// the operation itself cannot be done. Calls with missing arguments raise a usage error instead.
// Several scripts depend on the order of their calls, since one step works on the file the step
// before left behind.
class ScriptFilesTest : public ScriptHostTest
{
  protected:
    void SetUp() override
    {
        ScriptHostTest::SetUp();
        mkdir_p(dir.file("replay/sub"));
        mkdir_p(dir.file("data/mod"));
        mkdir_p(dir.file("data/shader"));
    }
    std::string checks(const std::string &body)
    {
        // A script that does not run yields a text of its own, so it cannot pass for an empty list
        // of failures.
        if (run(std::string(kvtest::LUA_CHECKS) + body) != 0)
            return "script failed to run";
        return global_string("FAILS");
    }
    bool exists(const std::string &name)
    {
        struct stat st;
        // stat succeeds for folders as well as files, so the folder tests can use this too.
        return stat(dir.file(name).c_str(), &st) == 0;
    }
    void touch(const std::string &name, const std::string &text = "data")
    {
        kvtest::write_file(dir.file(name), text);
    }
};

} // namespace

TEST_F(ScriptFilesTest, ReadFileReadsScriptDataUpToAZeroByte)
{
    // The length 7 is needed to get the zero byte and "def" into the file, since a string built
    // from the literal alone would end after "abc".
    touch("data/script/notes.txt", std::string("abc\0def", 7));
    // The same name with another text in the root shows which of the two folders a read came from.
    touch("notes.txt", "root notes");
    touch("kv_login.dat", "secret");
    // A missing file gives a plain nil, while a refused name gives nil and "invalid access".
    // KV_Login.dat is spelled in another case than the file on disk, so the name check has to
    // ignore case. In the Lua string the double backslash stands for a single one.
    EXPECT_EQ(checks(R"lua(
check("zero byte ends it", read_file("notes.txt") == "abc")
check("in root", read_file("notes.txt", "r", true) == "root notes")
check("in root by number", read_file("notes.txt", "r", 1) == "root notes")
check("leading slash is relative", read_file("/notes.txt", "r", true) == "root notes")
check("missing", read_file("nothing.txt") == nil)
local function refused(...)
  local a, b = read_file(...)
  return a == nil and b == "invalid access"
end
check("login store", refused("KV_Login.dat", "r", true))
check("startup", refused("startup.lua"))
check("parent", refused("../notes.txt"))
check("backslash parent", refused("..\\notes.txt"))
check("write mode reads", read_file("notes.txt", "w", true) == "root notes")
refusals{{"bad argument", "read_file", {}}}
)lua"),
              "");
    // Asking for mode "w" must not have emptied or changed the file.
    EXPECT_EQ(kvtest::read_file(dir.file("notes.txt")), "root notes");
}

TEST_F(ScriptFilesTest, DeletingKeepsToEachFolderAndType)
{
    touch("replay/sub/a.RPL");
    // This file really exists one level above the replay folder, so its survival shows that the
    // parent path was refused and not just missing.
    touch("a.rpl");
    touch("data/mod/x.kvm");
    touch("data/shader/s.inc");
    touch("data/mod/keep.txt");
    // sub/b.txt was never created and still gives "invalid access", so the type is judged before
    // the disk is looked at. Deleting x.kvm twice gives nil and then "invalid name", because the
    // second call finds nothing.
    EXPECT_EQ(checks(R"lua(
check("replay, extension in any case", delete_replay("sub/a.RPL") == nil)
check("parent refused", delete_replay("../a.rpl") == "invalid access")
check("wrong type", delete_replay("sub/b.txt") == "invalid access")
check("missing", delete_replay("gone.rpl") == "invalid name")
check("absolute", delete_replay("/tmp/a.rpl") == "invalid access")
check("world", delete_mod("x.kvm") == nil)
check("world again", delete_mod("x.kvm") == "invalid name")
check("world type", delete_mod("keep.txt") == "invalid access")
check("shader", delete_shader("s.inc") == nil)
refusals{
  {"Usage: delete_replay(string filename)", "delete_replay"},
  {"Usage: delete_mod(string filename)", "delete_mod"},
  {"Usage: delete_shader(string filename)", "delete_shader"},
}
)lua"),
              "");
    EXPECT_FALSE(exists("replay/sub/a.RPL"));
    EXPECT_TRUE(exists("a.rpl"));
    EXPECT_FALSE(exists("data/mod/x.kvm"));
    EXPECT_TRUE(exists("data/mod/keep.txt"));
    EXPECT_FALSE(exists("data/shader/s.inc"));
}

TEST_F(ScriptFilesTest, RenamingAndMovingReplays)
{
    // The two files hold different texts so that each can be recognised after it has moved.
    touch("replay/a.rpl", "first");
    touch("replay/c.rpl", "third");
    // The first rename creates the b.rpl that the later calls need. A wrong type in the old name
    // gives "invalid access", but in the new name "invalid name". A move does not create a missing
    // target folder, so c.rpl stays where it is through all three attempts.
    EXPECT_EQ(checks(R"lua(
check("rename", rename_replay("a.rpl", "b.rpl") == nil)
check("new name type", rename_replay("b.rpl", "b.txt") == "invalid name")
check("old name type", rename_replay("b.txt", "b.rpl") == "invalid access")
check("new name parent", rename_replay("b.rpl", "../b.rpl") == "invalid access")
check("missing", rename_replay("none.rpl", "d.rpl") == "invalid name")
check("move", move_replay("b.rpl", "sub/b.rpl") == nil)
check("move to a missing folder", move_replay("c.rpl", "nosuch/c.rpl") == "invalid name")
check("move out", move_replay("c.rpl", "../c.rpl") == "invalid access")
check("move type", move_replay("c.rpl", "sub/c.txt") == "invalid name")
refusals{
  {"Usage: rename_replay(string filename, string new_filename)", "rename_replay", "a.rpl"},
  {"Usage: move_replay(string filepath, string new_filepath)", "move_replay", "a.rpl"},
}
)lua"),
              "");
    EXPECT_FALSE(exists("replay/a.rpl"));
    EXPECT_FALSE(exists("replay/b.rpl"));
    // The text "first" shows that this is the original a.rpl, renamed to b.rpl and then moved into
    // sub, which SetUp created.
    EXPECT_EQ(kvtest::read_file(dir.file("replay/sub/b.rpl")), "first");
    EXPECT_EQ(kvtest::read_file(dir.file("replay/c.rpl")), "third");
    EXPECT_FALSE(exists("replay/nosuch"));
    EXPECT_FALSE(exists("c.rpl"));
}

TEST_F(ScriptFilesTest, ReplayFolders)
{
    mkdir_p(dir.file("replay/full"));
    // One file inside is enough to make the folder refuse removal.
    touch("replay/full/r.rpl");
    mkdir_p(dir.file("replay/old"));
    // Adding a/b creates both levels in one call. Only an empty folder can be removed. A hidden
    // new name gets its own message, "error renaming folder", while a parent path gives "invalid
    // access" as elsewhere. The folder old becomes older first, and the later renames start from
    // that name.
    EXPECT_EQ(checks(R"lua(
check("add", add_replay_subfolder("new folder") == nil)
check("add nested", add_replay_subfolder("a/b") == nil)
check("hidden", add_replay_subfolder(".hidden") == "invalid access")
check("add parent", add_replay_subfolder("../x") == "invalid access")
check("remove empty", remove_replay_subfolder("new folder") == nil)
check("remove full", remove_replay_subfolder("full") == "invalid name")
check("remove parent", remove_replay_subfolder("..") == "invalid access")
check("rename", rename_replay_subfolder("old", "older") == nil)
check("rename to a bad name", rename_replay_subfolder("older", ".x") == "error renaming folder")
check("rename missing", rename_replay_subfolder("none", "other") == "invalid name")
check("rename parent", rename_replay_subfolder("older", "../x") == "invalid access")
refusals{
  {"Usage: add_replay_subfolder(string path)", "add_replay_subfolder"},
  {"Usage: remove_replay_subfolder(string path)", "remove_replay_subfolder"},
  {"Usage: rename_replay_subfolder(string path, string new_path)", "rename_replay_subfolder",
   "a"},
}
)lua"),
              "");
    EXPECT_FALSE(exists("replay/new folder"));
    EXPECT_TRUE(exists("replay/a/b"));
    EXPECT_FALSE(exists("replay/.hidden"));
    EXPECT_FALSE(exists("x"));
    // The failed removal must leave the contents alone too, not just the folder.
    EXPECT_TRUE(exists("replay/full/r.rpl"));
    // A refused new name renames nothing.
    EXPECT_TRUE(exists("replay/older"));
    EXPECT_FALSE(exists("replay/.x"));
}

TEST_F(ScriptFilesTest, OpeningReplaysRefusesOtherFiles)
{
    touch("replay/sub/a.rpl", "data");
    // read_replay returns a single value, either an open Lua file or the message itself, unlike
    // read_file, which puts nil before its message. The script has to close the file it gets.
    // sopen_replay hands back the name when the replay is not cached, so that result is not an
    // error. For open_replay only refused calls are made, and no replay is started.
    EXPECT_EQ(checks(R"lua(
check("read other type", select("#", read_replay("x.txt")) == 1 and read_replay("x.txt") == "invalid access")
check("read parent", read_replay("../sub/a.rpl") == "invalid access")
local f = read_replay("sub/a.rpl")
check("read", f ~= nil and f:read("*a") == "data")
if f then f:close() end
check("silent open of another type", sopen_replay("a.txt") == "invalid access")
check("silent open that is not cached gives the name", sopen_replay("nosuch.rpl") == "nosuch.rpl")
check("open other type", open_replay("a.txt", 1) == "invalid access")
check("open parent", open_replay("../a.rpl") == "invalid access")
refusals{
  {"Usage: sopen_replay(string filename)", "sopen_replay"},
  {"Usage: open_replay(string filename, [int cache])", "open_replay"},
  {"bad argument", "open_replay", "a.rpl", "x"},
}
)lua"),
              "");
}
