#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "config.h"
#include "save_file.h"
#include "save_fault_util.h"
#include "test_util.h"
#include "textinput.h"

using kvtest::read_file;
using kvtest::TempDir;
using kvtest::write_file;

namespace
{

bool exists(const std::string &path)
{
    return access(path.c_str(), F_OK) == 0;
}

} // namespace

TEST(SaveFile, CommitReplacesTheFileWhole)
{
    TempDir dir;
    const std::string target = dir.file("a.bin");
    write_file(target, "a much longer old text than the new one\n");
    const std::string data("new\0bytes", 9);
    EXPECT_EQ(save_file_atomic(target.c_str(), data.data(), data.size()), 0);
    EXPECT_EQ(read_file(target), data);
    EXPECT_FALSE(exists(target + ".tmp"));

    // An empty save is an empty file, not a failure.
    EXPECT_EQ(save_file_atomic(target.c_str(), "", 0), 0);
    EXPECT_EQ(read_file(target), "");
}

TEST(SaveFile, AbandonedSavesKeepTheOldFile)
{
    TempDir dir;
    const std::string target = dir.file("a.cfg");
    write_file(target, "old\n");
    {
        SaveFile save;
        ASSERT_TRUE(save.open(target.c_str()));
        fputs("half of the new", save.fp());
        save.abandon();
        EXPECT_EQ(save.fp(), nullptr);
        EXPECT_FALSE(save.commit());
    }
    {
        // Left without commit: the destructor abandons it.
        SaveFile save;
        ASSERT_TRUE(save.open(target.c_str()));
        fputs("half of the new", save.fp());
    }
    EXPECT_EQ(read_file(target), "old\n");
    EXPECT_FALSE(exists(target + ".tmp"));
}

TEST(SaveFile, FailuresAreReportedAndLeaveNothing)
{
    TempDir dir;
    // A folder that does not exist, no name, and a folder in the target's
    // place (the rename is what fails there).
    mkdir(dir.file("folder").c_str(), 0755);
    write_file(dir.file("folder/inside"), "kept");
    struct Case {
        std::string path;
        const char *message;
    } cases[] = {
        {dir.file("missing/a.cfg"), "Unable to save "},
        {"", "Unable to save: no file name"},
        {dir.file("folder"), "Unable to save "},
    };
    for (const Case &c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(save_file_atomic(c.path.c_str(), "x", 1), 1) << c.path;
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.compare(0, strlen(c.message), c.message), 0) << said;
        EXPECT_FALSE(exists(c.path + ".tmp")) << c.path;
    }
    EXPECT_EQ(read_file(dir.file("folder/inside")), "kept");
    testing::internal::CaptureStderr();
    EXPECT_EQ(save_file_atomic(nullptr, "x", 1), 1);
    testing::internal::GetCapturedStderr();
}

// A process killed in the middle of its write: the old file is whole, and
// the next save takes the place of what the dead one left.
TEST(SaveFile, AKilledSaveKeepsTheOldFile)
{
    TempDir dir;
    const std::string target = dir.file("custom.cfg");
    write_file(target, kvtest::old_contents());
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        SaveFile save;
        if (save.open(target.c_str())) {
            for (int i = 0; i < 1000; i++)
                fprintf(save.fp(), "key%d \"value\"\n", i);
            fflush(save.fp());
        }
        if (write(ready[1], "w", 1) < 0) {
        }
        pause();
        _exit(0);
    }
    close(ready[1]);
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    EXPECT_EQ(read_file(target), kvtest::old_contents());
    EXPECT_GT(read_file(target + ".tmp").size(), 1000u);
    EXPECT_EQ(save_file_atomic(target.c_str(), "new\n", 4), 0);
    EXPECT_EQ(read_file(target), "new\n");
    EXPECT_FALSE(exists(target + ".tmp"));
}

// Each writer of the program under a cut write, a full disk and a
// read-only folder.
TEST(SaveFile, EveryWriterKeepsTheOldFileUnderFaults)
{
    TempDir dir;
    const std::string folder = dir.file("saves");
    mkdir(folder.c_str(), 0755);
    const std::string big(3000, 'v');

    kvtest::expect_saves_survive_faults(folder, folder + "/raw.bin", [&] {
        return save_file_atomic((folder + "/raw.bin").c_str(), big.data(), big.size());
    });

    Config cfg;
    for (int i = 0; i < 40; i++)
        cfg.setKey(("key" + std::to_string(i)).c_str(), "a value long enough to pass a block");
    const std::string cfg_path = folder + "/custom.cfg";
    kvtest::expect_saves_survive_faults(folder, cfg_path,
                                        [&] { return cfg.saveAs(cfg_path.c_str()); });

    // The history is saved in the working folder.
    kvtest::ChangeDir cd(folder);
    history_queue.clear();
    for (int i = 0; i < 100; i++)
        push_history(("a line typed into the console, number " + std::to_string(i)).c_str());
    kvtest::expect_saves_survive_faults(folder, "history.log", [] { return save_history(); });
    history_queue.clear();
}
