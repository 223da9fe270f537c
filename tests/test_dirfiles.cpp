/*
 * Exercises folder listing on real temporary directories: files get chosen names and times, a
 * DirFiles object or one of the global slots loads the folder, and the names and folder flags that
 * come back are compared with fixed expectations. One fixture drives DirFiles directly; the other
 * drives the refresh functions that work on the global dirfiles and replayFolders lists. Both
 * change the process-wide OPT_FILESORT option, so they save it in SetUp and put it back in
 * TearDown. The slot tests enter the temporary folder before their first refresh, because the
 * slots' folders are created beneath it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <utime.h>

#include "dirfiles.h"
#include "save_file.h"
#include "kv_malloc.h"
#include "options.h"
#include "replay.h"
#include "test_util.h"

using kvtest::ChangeDir;
using kvtest::TempDir;
using kvtest::write_file;

namespace
{

// Joins a name with its folder flag, so a comparison fails when either of them is wrong.
struct Row {
    std::string name;
    int folder;
    bool operator==(const Row &o) const { return name == o.name && folder == o.folder; }
};

// Lets gtest print a Row in failure messages; a folder shows a trailing slash, so {"sub", 1}
// prints as sub/.
std::ostream &operator<<(std::ostream &os, const Row &r)
{
    return os << r.name << (r.folder ? "/" : "");
}

// Copies the two parallel vectors into strings of its own, so the result stays valid after the
// next loadDir. The size check is an EXPECT because gtest's ASSERT macros need a function that
// returns void.
std::vector<Row> rows(DirFiles &d)
{
    std::vector<Row> out;
    kv_vector<char *> &files = *d.getFiles();
    kv_vector<char> &dir = *d.isDir();
    EXPECT_EQ(files.size(), dir.size());
    for (int i = 0; i < files.size(); i++)
        out.push_back({files[i], dir[i]});
    return out;
}

std::vector<std::string> names(DirFiles &d)
{
    std::vector<std::string> out;
    for (const Row &r : rows(d))
        out.push_back(r.name);
    return out;
}

// An mtime of 0 means the file keeps the time it was written; any other value sets both access and
// modification time.
void touch(const std::string &path, time_t mtime = 0)
{
    write_file(path, "x");
    if (mtime) {
        struct utimbuf t = {mtime, mtime};
        utime(path.c_str(), &t);
    }
}

// The folder's own reading order of the names that pass keep().
template <typename F> std::vector<std::string> reading_order(const std::string &folder, F keep)
{
    std::vector<std::string> out;
    DIR *d = opendir(folder.c_str());
    // The name is copied into a string at once, since the entry readdir returns may be overwritten
    // by the next call.
    while (struct dirent *e = readdir(d))
        if (keep(std::string(e->d_name)))
            out.push_back(e->d_name);
    closedir(d);
    return out;
}

class DirList : public ::testing::Test
{
  protected:
    void SetUp() override { saved_filesort = options[OPT_FILESORT].value; }
    void TearDown() override { options[OPT_FILESORT].value = saved_filesort; }
    // Tests call this before loadDir, as the option takes part in choosing the order of the list.
    void filesort(int v) { options[OPT_FILESORT].value = v; }
    std::string path(const std::string &name) const { return tmp.file(name); }

    TempDir tmp;
    int saved_filesort = 2;
};

TEST_F(DirList, NameOrderKeepsNamesAsRead)
{
    for (const char *f : {"B.rpl", "a.rpl", "c.RPL", "x.rpl.bak"})
        touch(path(f));
    // c.RPL is missing because the pattern is matched case-sensitively, while x.rpl.bak is present
    // because the sorted modes accept the pattern anywhere in the name. The order itself ignores
    // case: a, B, x.
    const std::vector<std::string> sorted = {"a.rpl", "B.rpl", "x.rpl.bak"};
    // The pairs cover both name-sorting option values, and a sort argument of 7 has to end up in
    // name order as well.
    struct Case {
        int filesort, sort;
    };
    // Lower-case sorting (filesort 1) must still list B.rpl as it is
    // spelt, or it could not be opened.
    for (Case c : {Case{2, 0}, Case{1, 0}, Case{1, 1}, Case{2, 1}, Case{1, 7}}) {
        filesort(c.filesort);
        DirFiles d;
        EXPECT_EQ(d.loadDir(tmp.path().c_str(), "rpl", false, "", c.sort), 3);
        EXPECT_EQ(names(d), sorted) << c.filesort << " " << c.sort;
        for (const std::string &n : names(d)) {
            FILE *f = fopen(path(n).c_str(), "r");
            EXPECT_TRUE(f) << n;
            if (f)
                fclose(f);
        }
    }
}

TEST_F(DirList, NamesDifferingInCaseAreBothListed)
{
    for (const char *f : {"a.rpl", "A.rpl", "b.rpl"})
        touch(path(f));
    filesort(1);
    DirFiles d;
    d.loadDir(tmp.path().c_str(), "rpl");
    // Names equal except for case must not be taken for duplicates; the capital one comes first.
    EXPECT_EQ(names(d), (std::vector<std::string>{"A.rpl", "a.rpl", "b.rpl"}));
}

TEST_F(DirList, UnsortedKeepsTheFolderOrderAndNeedsThePatternAtTheEnd)
{
    for (const char *f : {"B.rpl", "a.rpl", "c.RPL", "x.rpl.bak", "d.rpl", "e.txt"})
        touch(path(f));
    // States the stricter match of the unsorted mode on its own terms: B.rpl, a.rpl and d.rpl
    // pass, while c.RPL, x.rpl.bak and e.txt do not.
    auto ends_rpl = [](const std::string &n) {
        return n.size() >= 3 && n.compare(n.size() - 3, 3, "rpl") == 0;
    };
    std::vector<std::string> want = reading_order(tmp.path(), ends_rpl);
    ASSERT_EQ(want.size(), 3u);
    // Filesort 0 turns sorting off even when time order 2 is requested, and a sort of -1 turns it
    // off under filesort 2.
    for (auto [fs, sort] : {std::pair<int, int>{0, 0}, {0, 2}, {2, -1}}) {
        filesort(fs);
        DirFiles d;
        EXPECT_EQ(d.loadDir(tmp.path().c_str(), "rpl", false, "", sort), 3);
        EXPECT_EQ(names(d), want);
    }
}

TEST_F(DirList, TemporaryReplaysAreHidden)
{
    // The first three names are hidden; --my.rpl shows that leading dashes alone do not hide a
    // replay.
    for (const char *f : {"--localreplaytempfile.rpl", "--eventtmp3.rpl",
                          "--onlinereplaytempfile.rpl", "--my.rpl", "z.rpl"})
        touch(path(f));
    for (int fs : {0, 2}) {
        filesort(fs);
        DirFiles d;
        d.loadDir(tmp.path().c_str(), "rpl");
        std::vector<std::string> got = names(d);
        // Sorting the result lets one expectation serve both the unsorted and the sorted mode.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, (std::vector<std::string>{"--my.rpl", "z.rpl"})) << fs;
    }
}

// A save killed half way leaves "<name>.tmp" beside its target: the lists
// of replays and worlds never show it, and a start removes the save
// routine's own ones (not a player's other files).
TEST_F(DirList, KilledSavesLeaveNothingInTheLists)
{
    for (const char *f : {"fight.rpl", "fight.rpl.tmp", "w.kvm.tmp"})
        touch(path(f));
    for (int fs : {0, 2}) {
        filesort(fs);
        DirFiles d;
        d.loadDir(tmp.path().c_str(), "rpl");
        EXPECT_EQ(names(d), (std::vector<std::string>{"fight.rpl"})) << fs;
        // Loading the same object again replaces its list. The name w.kvm.tmp contains the
        // pattern, so under filesort 2 it is the .tmp ending that must keep it out.
        d.loadDir(tmp.path().c_str(), "kvm");
        EXPECT_TRUE(names(d).empty()) << fs;
    }

    mkdir(path("sub").c_str(), 0777);
    mkdir(path("sub/deeper").c_str(), 0777);
    for (const char *f : {"sub/a.rpl.tmp", "sub/deeper/b.kvm.tmp", "notes.tmp", "item.dat.tmp"})
        touch(path(f));
    testing::internal::CaptureStderr();
    // A depth of 1 covers the folder itself and its direct sub-folders. The 4 are fight.rpl.tmp,
    // w.kvm.tmp, sub/a.rpl.tmp and item.dat.tmp; sub/deeper lies one level too far down.
    EXPECT_EQ(remove_stale_save_temporaries(tmp.path().c_str(), 1), 4);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("left by a save that did not finish"), std::string::npos);
    for (const char *gone : {"fight.rpl.tmp", "w.kvm.tmp", "sub/a.rpl.tmp", "item.dat.tmp"})
        EXPECT_NE(access(path(gone).c_str(), F_OK), 0) << gone;
    for (const char *kept : {"fight.rpl", "notes.tmp", "sub/deeper/b.kvm.tmp"})
        EXPECT_EQ(access(path(kept).c_str(), F_OK), 0) << kept;
}

TEST_F(DirList, FolderEntriesForOneLevel)
{
    mkdir(path("foo").c_str(), 0777);
    mkdir(path("bar").c_str(), 0777);
    mkdir(path("foo/inner").c_str(), 0777);
    touch(path("b.rpl"));
    touch(path("a.rpl"));
    touch(path("foo/f.rpl"));
    // The link target is relative to the link's own folder, so it points at the foo beside it.
    symlink("foo", path("link").c_str());

    for (int fs : {2, 0}) {
        filesort(fs);
        DirFiles d;
        d.loadDir(tmp.path().c_str(), "rpl", true, "", 0);
        std::vector<Row> got = rows(d);
        // Must be an ASSERT, as the lines below index up to got[3]. The 4 are foo, bar, a.rpl and
        // b.rpl; foo/inner and foo/f.rpl belong to the next level.
        ASSERT_EQ(got.size(), 4u) << fs;
        // The folders (a link is not one) and the replays, each once.
        std::set<std::string> folders = {got[0].name, got[1].name};
        // Only the sorted mode promises folders first and replays by name. The order of the two
        // folders is left open, hence the set; for the unsorted mode just the number of folders is
        // checked.
        if (fs == 2) {
            EXPECT_EQ(folders, (std::set<std::string>{"foo", "bar"}));
            EXPECT_EQ(got[0].folder + got[1].folder, 2);
            EXPECT_EQ(got[2], (Row{"a.rpl", 0}));
            EXPECT_EQ(got[3], (Row{"b.rpl", 0}));
        } else {
            int nfolders = 0;
            for (const Row &r : got)
                nfolders += r.folder;
            EXPECT_EQ(nfolders, 2);
        }
        EXPECT_TRUE(d.hasDir());

        // Inside a sub-folder only ".." leads anywhere.
        d.loadDir(tmp.path().c_str(), "rpl", true, "foo", 0);
        std::vector<Row> inside = rows(d);
        // The unsorted mode may return these two in either order, so they are put in name order,
        // where .. precedes f.rpl.
        if (fs == 0)
            std::sort(inside.begin(), inside.end(),
                      [](const Row &a, const Row &b) { return a.name < b.name; });
        EXPECT_EQ(inside, (std::vector<Row>{{"..", 1}, {"f.rpl", 0}})) << fs;
        EXPECT_TRUE(d.hasDir());

        // Without folder entries none is listed.
        d.loadDir(tmp.path().c_str(), "rpl", false, "", 0);
        EXPECT_EQ(names(d).size(), 2u);
        EXPECT_FALSE(d.hasDir());
    }
}

TEST_F(DirList, NameLengthLimits)
{
    // 59 letters plus the 4 of .rpl make 63 characters, the longest name the sorted list is
    // expected to take; the next string has 64.
    std::string n63 = std::string(59, 'a') + ".rpl";
    std::string n64 = std::string(60, 'b') + ".rpl";
    touch(path(n63));
    touch(path(n64));
    filesort(2);
    DirFiles d;
    d.loadDir(tmp.path().c_str(), "rpl");
    EXPECT_EQ(names(d), std::vector<std::string>{n63});
    filesort(0);
    // The unsorted mode is stricter: even the name of 63 characters is left out.
    EXPECT_EQ(d.loadDir(tmp.path().c_str(), "rpl"), 0);
}

TEST_F(DirList, OddNamesComeLastOrNotAtAll)
{
    touch(path("?odd.rpl"));
    // The hex escape ends after 80 because h is not a hex digit, so the name starts with the
    // single byte 0x80.
    touch(path("\x80high.rpl"));
    touch(path("b.rpl"), 1000);
    touch(path("a.rpl"), 2000);
    filesort(2);
    DirFiles d;
    d.loadDir(tmp.path().c_str(), "rpl", false, "", 0);
    std::vector<std::string> got = names(d);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], "a.rpl");
    EXPECT_EQ(got[1], "b.rpl");
    // Both odd names must follow the ordinary ones, but their order between themselves is not
    // fixed, so they are compared as a set.
    EXPECT_EQ(std::set<std::string>(got.begin() + 2, got.end()),
              (std::set<std::string>{"?odd.rpl", "\x80high.rpl"}));

    // Newest first puts a.rpl (2000) before b.rpl (1000). The odd names were written just now and
    // would lead the list if time order kept them.
    d.loadDir(tmp.path().c_str(), "rpl", false, "", 2);
    EXPECT_EQ(names(d), (std::vector<std::string>{"a.rpl", "b.rpl"}));
}

TEST_F(DirList, TimeModesOrderByModificationTime)
{
    const time_t ten = 1700000000, eleven = ten + 3600, twelve = ten + 7200;
    // The names are chosen so that no two orders agree: by name it is eleven, Noon, ten; newest
    // first Noon, eleven, ten; oldest first ten, eleven, Noon.
    touch(path("Noon.rpl"), twelve);
    touch(path("ten.rpl"), ten);
    touch(path("eleven.rpl"), eleven);
    mkdir(path("sub").c_str(), 0777);
    for (int fs : {1, 2}) {
        filesort(fs);
        DirFiles d;
        d.loadDir(tmp.path().c_str(), "rpl", false, "", 2);
        EXPECT_EQ(names(d), (std::vector<std::string>{"Noon.rpl", "eleven.rpl", "ten.rpl"}));
        // Sort 3 is oldest first. The folder still leads the list, whatever its own modification
        // time.
        d.loadDir(tmp.path().c_str(), "rpl", true, "", 3);
        EXPECT_EQ(rows(d), (std::vector<Row>{
                               {"sub", 1}, {"ten.rpl", 0}, {"eleven.rpl", 0}, {"Noon.rpl", 0}}));
    }
}

TEST_F(DirList, EmptyPatternWithoutFolders)
{
    touch(path("one"));
    touch(path("two.txt"));
    filesort(2);
    DirFiles d;
    d.loadDir(tmp.path().c_str(), "");
    // With an empty pattern the sorted mode lists . and .. too, and as plain entries with flag 0,
    // since folder entries were not requested. The unsorted mode below drops both.
    EXPECT_EQ(names(d), (std::vector<std::string>{".", "..", "one", "two.txt"}));
    EXPECT_EQ(rows(d)[0].folder, 0);
    filesort(0);
    d.loadDir(tmp.path().c_str(), "");
    std::vector<std::string> got = names(d);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"one", "two.txt"}));
}

TEST_F(DirList, RefreshListsTheWayTheListWasMade)
{
    filesort(2);
    touch(path("b.lua"), 3000);
    touch(path("a.lua"), 1000);
    touch(path("x.rpl"));
    mkdir(path("tools").c_str(), 0777);
    DirFiles d;
    d.loadDir(tmp.path().c_str(), "lua", false, "", 3);
    // Its time lies between the other two, so oldest first gives a, c, b. A refresh that fell back
    // to name order would give a, b, c and fail.
    touch(path("c.lua"), 2000);
    EXPECT_EQ(d.refresh(true), 3);
    EXPECT_EQ(names(d), (std::vector<std::string>{"a.lua", "c.lua", "b.lua"}));
    EXPECT_FALSE(d.hasDir());

    // A sub-folder listing stays in its sub-folder.
    touch(path("tools/t.lua"));
    d.loadDir(tmp.path().c_str(), "lua", true, "tools", 0);
    touch(path("tools/u.lua"));
    // Refreshing twice shows that the remembered sub-folder is neither lost nor appended again by
    // the first refresh.
    d.refresh(false);
    d.refresh(false);
    EXPECT_EQ(rows(d), (std::vector<Row>{{"..", 1}, {"t.lua", 0}, {"u.lua", 0}}));
}

TEST_F(DirList, MissingFolderListsEmpty)
{
    touch(path("a.rpl"));
    DirFiles d;
    // Fills the list first, so that the failed load that follows has something to clear.
    EXPECT_EQ(d.loadDir(tmp.path().c_str(), "rpl"), 1);
    EXPECT_EQ(d.loadDir(path("nothere").c_str(), "rpl"), 0);
    EXPECT_EQ(d.getFiles()->size(), 0);
    EXPECT_EQ(d.isDir()->size(), 0);
}

TEST_F(DirList, NameBlocksAndHandlesAreReleased)
{
    for (int i = 0; i < 45; i++)
        touch(path("r" + std::to_string(i) + ".rpl"));
    // Blocks in use are allocs minus frees. Taking the figure before the object exists keeps
    // allocations of earlier tests out of the comparison.
    int names_out = mem_stats[3].allocs - mem_stats[3].frees;
    int handles_out = mem_stats[14].allocs - mem_stats[14].frees;
    {
        DirFiles d;
        // Growing past the first room of 20 entries keeps every name.
        EXPECT_EQ(d.loadDir(tmp.path().c_str(), "rpl"), 45);
        // The second load has to free the names of the first: the difference must stay at 45,
        // where a leak would make it 90.
        EXPECT_EQ(d.loadDir(tmp.path().c_str(), "rpl"), 45);
        EXPECT_EQ(mem_stats[3].allocs - mem_stats[3].frees - names_out, 45);
    }
    // The object has left its scope, so its destructor must have brought both counters back to
    // their starting figures.
    EXPECT_EQ(mem_stats[3].allocs - mem_stats[3].frees, names_out);
    EXPECT_EQ(mem_stats[14].allocs - mem_stats[14].frees, handles_out);
}

TEST(KvVector, GrowsInSteps)
{
    kv_vector<int> v(2, 3);
    for (int i = 0; i < 10; i++)
        ASSERT_TRUE(v.push_back(i * i));
    EXPECT_EQ(v.size(), 10);
    // Squares differ from their index from 2 onwards, so an entry lost or shifted while growing
    // shows up; v[3] must be 9.
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(v[i], i * i);
    v.pop_back();
    EXPECT_EQ(v.size(), 9);
    v.clear();
    EXPECT_EQ(v.size(), 0);
}

// The program's lists, in a fresh working folder.
class DirSlots : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        saved_filesort = options[OPT_FILESORT].value;
        options[OPT_FILESORT].value = 2;
        // Slots are addressed by index, so all nine, 0 to 8, must exist before a refresh function
        // is called.
        for (int i = 0; i < 9; i++)
            dirfiles.push_back(new DirFiles());
        rplFolder *main_folder = new rplFolder();
        main_folder->list = 8;
        main_folder->name[0] = 0;
        replayFolders.push_back(main_folder);
        // Parents stand before their children because mkdir creates one level only.
        for (const char *d :
             {"replay", "replay/sub", "data", "data/script", "data/mod", "data/mod/pack",
              "data/shader", "data/language", "data/mod_assets", "data/mod_assets/w"})
            mkdir(tmp.file(d).c_str(), 0777);
        // Each folder gets a file its slot should list; data/script/x.rpl is there to be filtered
        // out by the Lua slot.
        for (const char *f :
             {"replay/a.rpl", "replay/sub/s.rpl", "data/script/m.lua", "data/script/x.rpl",
              "data/mod/w.kvm", "data/mod/pack/p.kvm", "data/shader/s.inc", "data/language/de.txt",
              "data/mod_assets/w/o.obj"})
            touch(tmp.file(f));
    }
    // The fixture owns the objects behind these global lists. Clearing them after the deletes
    // leaves no dangling pointers and lets the next SetUp start again at slot 0.
    void TearDown() override
    {
        for (DirFiles *d : dirfiles)
            delete d;
        dirfiles.clear();
        for (rplFolder *f : replayFolders)
            delete f;
        replayFolders.clear();
        options[OPT_FILESORT].value = saved_filesort;
    }

    TempDir tmp;
    int saved_filesort = 2;
};

TEST_F(DirSlots, EachSlotListsItsFolder)
{
    ChangeDir cd(tmp.path());
    // The count includes the folder entry: sub plus a.rpl.
    EXPECT_EQ(refresh_dir_list(0, "", true), 2);
    EXPECT_EQ(rows(*dirfiles[0]), (std::vector<Row>{{"sub", 1}, {"a.rpl", 0}}));
    EXPECT_TRUE(has_directory(0));
    refresh_dir_list(0, "sub", true);
    EXPECT_EQ(rows(*dirfiles[0]), (std::vector<Row>{{"..", 1}, {"s.rpl", 0}}));
    // The accessors hand out the slot's own vectors, not copies, so the pointers must be
    // identical.
    EXPECT_EQ(get_dir_files(0), dirfiles[0]->getFiles());
    EXPECT_EQ(is_directory(0), dirfiles[0]->isDir());

    refresh_dir_list(1, "", false);
    EXPECT_EQ(names(*dirfiles[1]), std::vector<std::string>{"m.lua"});
    refresh_dir_list(3, "", false);
    EXPECT_EQ(names(*dirfiles[3]), std::vector<std::string>{"s.inc"});
    refresh_locales_list();
    EXPECT_EQ(names(*dirfiles[6]), std::vector<std::string>{"de.txt"});
    refresh_mods_list("", 0);
    EXPECT_EQ(rows(*dirfiles[2]), (std::vector<Row>{{"pack", 1}, {"w.kvm", 0}}));
    refresh_mod_assets("w", ".obj", true);
    EXPECT_EQ(rows(*dirfiles[7]), (std::vector<Row>{{"..", 1}, {"o.obj", 0}}));

    // Slot 8 ignores the sub-folder and counts its replays.
    EXPECT_EQ(refresh_dir_list(8, "sub", true), 1);
    EXPECT_EQ(names(*dirfiles[8]), std::vector<std::string>{"a.rpl"});
    EXPECT_EQ(num_replays, 1);

    // Slots without a folder change nothing.
    EXPECT_EQ(refresh_dir_list(4, "", true), 0);
    EXPECT_EQ(refresh_dir_current_list(7, true), 0);
    EXPECT_EQ(get_dir_files(4)->size(), 0);
    // Index 9 is one past the last slot.
    EXPECT_THROW(get_dir_files(9), std::out_of_range);
}

TEST_F(DirSlots, CurrentListRefreshKeepsEachSlotsPattern)
{
    ChangeDir cd(tmp.path());
    refresh_dir_list(1, "", false);
    touch(tmp.file("data/script/n.lua"));
    // The refresh picks up n.lua and still filters by the slot's pattern, so x.rpl stays out and
    // the count is 2.
    EXPECT_EQ(refresh_dir_current_list(1, true), 2);
    EXPECT_EQ(names(*dirfiles[1]), (std::vector<std::string>{"m.lua", "n.lua"}));

    refresh_dir_list(0, "sub", true);
    touch(tmp.file("replay/sub/t.rpl"));
    refresh_dir_current_list(0, true);
    EXPECT_EQ(rows(*dirfiles[0]), (std::vector<Row>{{"..", 1}, {"s.rpl", 0}, {"t.rpl", 0}}));

    refresh_dir_list(8, "", false);
    touch(tmp.file("replay/b.rpl"));
    EXPECT_EQ(refresh_dir_current_list(8, true), 2);
    // Refreshing slot 8 must also update the global replay count, not just the list.
    EXPECT_EQ(num_replays, 2);
    EXPECT_EQ(names(*dirfiles[8]), (std::vector<std::string>{"a.rpl", "b.rpl"}));
}

// The test below creates the even entries only: hacking, martialarts, parkour and tricking.
const char *const attract_folders[] = {"hacking", "legacy",   "martialarts", "misc",
                                       "parkour", "sparring", "tricking",    "ukeslam"};

TEST_F(DirSlots, AttractListFallsBackToTheMainFolder)
{
    ChangeDir cd(tmp.path());
    srand(1);
    for (int i = 0; i < 4; i++) {
        // None of the attract folders exists here, so whichever one is drawn, the list must come
        // from the main folder with an empty prefix.
        EXPECT_EQ(refresh_auto_replay_list(), 1);
        EXPECT_EQ(num_replays, 1);
        EXPECT_STREQ(replayFolders[0]->name, "");
        EXPECT_EQ(names(*dirfiles[8]), std::vector<std::string>{"a.rpl"});
    }
}

TEST_F(DirSlots, AttractListDrawsAFolderEachTime)
{
    ChangeDir cd(tmp.path());
    // Half of the folders hold a replay named after the folder.
    for (int i = 0; i < 8; i += 2) {
        std::string f = std::string("replay/") + attract_folders[i];
        mkdir(tmp.file(f).c_str(), 0777);
        touch(tmp.file(f + "/" + attract_folders[i] + ".rpl"));
        // A second replay makes a populated folder return 2, which tells it apart from the
        // fallback's 1.
        touch(tmp.file(f + "/zz.rpl"));
    }
    // A fixed seed makes the sequence of draws repeatable with the same C library.
    srand(7);
    std::set<std::string> prefixes;
    for (int i = 0; i < 40; i++) {
        int n = refresh_auto_replay_list();
        std::string prefix = replayFolders[0]->name;
        prefixes.insert(prefix);
        if (prefix.empty()) {
            EXPECT_EQ(n, 1);
            EXPECT_EQ(names(*dirfiles[8]), std::vector<std::string>{"a.rpl"});
        } else {
            EXPECT_EQ(n, 2);
            // The stored prefix ends in a slash, as in hacking/, which is cut off to get the
            // folder name.
            std::string folder = prefix.substr(0, prefix.size() - 1);
            EXPECT_EQ(prefix.back(), '/');
            // Each folder's own replay sorts before zz.rpl, so entry 0 proves that the listing
            // matches the prefix.
            EXPECT_EQ(names(*dirfiles[8])[0], folder + ".rpl");
        }
        EXPECT_EQ(num_replays, n);
    }
    // Both outcomes turned up: a populated folder and the fallback.
    EXPECT_GT(prefixes.size(), 1u);
    EXPECT_TRUE(prefixes.count(""));
}

} // namespace
