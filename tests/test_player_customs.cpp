/*
 * Exercises the loading of players' item files on a pool of worker threads. A job goes to a slot
 * picked from its kind and player, and jobs in one slot run one after another. Joining waits for
 * the jobs, but their results reach the player records only when the main thread then calls
 * apply_customs_results or dsLoadAsyncGraphics. The tests therefore join, apply and then look. The
 * rest covers new games, deferred records, nicks and hair slots.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "drawstuff.h"
#include "kv_custom.h"
#include "kv_game.h"
#include "player_customs.h"
#include "struct.h"
#include "test_util.h"

namespace
{

using clock_type = std::chrono::steady_clock;

// Member order matters: cd needs dir's path when it is built, and is destroyed before dir. The
// tests need the folder because item files are found by relative paths.
struct InFolder {
    kvtest::TempDir dir;
    kvtest::ChangeDir cd{dir.path()};
};

// Writes the header line and then the given lines: nick kavo with "BELT 0;3" gives "#kavo 0"
// followed by that line.
void item_file(const std::string &nick, const std::string &lines)
{
    std::filesystem::create_directories("custom/" + nick);
    kvtest::write_file("custom/" + nick + "/item.dat", "#" + nick + " 0\n" + lines);
}

// Four fighters with the given names; the records and names are put back.
class ItemLoading : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        saved_players = ws->num_players;
        // Eight records are kept for up to four fighters, because loading also writes the ghost
        // rows 4 to 7.
        for (int i = 0; i < 8; i++)
            saved[i] = *get_player(i);
        init_customs_threads(8);
    }
    void TearDown() override
    {
        // The jobs must end and their results be applied before the records are put back, or a
        // late result would overwrite the restored ones.
        join_customs_threads();
        apply_customs_results();
        clear_custom_deferred();
        for (int i = 0; i < 8; i++)
            *get_player(i) = saved[i];
        ws->num_players = saved_players;
    }
    void name_players(int n, const char *const *names)
    {
        ws->num_players = n;
        for (int i = 0; i < n; i++) {
            get_player(i)->name[0] = 0;
            set_player_name(i, names[i]);
        }
    }

    int saved_players = 0;
    player_t saved[8];
};

TEST_F(ItemLoading, JobsGoToTheSlotOfTheirKindAndPlayer)
{
    init_customs_threads(8);
    EXPECT_EQ(customs_num_threads(), 8);
    // The slots fit kind + 2 * player, taken modulo the slot count: kind 1 of player 3 is 7 of
    // eight, and kind 0 of player 2 is 4, which wraps to 0 of four.
    EXPECT_EQ(customs_slot(0, 1), 2);
    EXPECT_EQ(customs_slot(1, 3), 7);
    init_customs_threads(4);
    EXPECT_EQ(customs_slot(0, 0), 0);
    EXPECT_EQ(customs_slot(0, 2), 0) << "players 0 and 2 share a slot with four";
    init_customs_threads(0);
    EXPECT_EQ(customs_num_threads(), 1) << "no thread count still gives one slot";
    EXPECT_EQ(customs_slot(1, 3), 0);
    // Counts are held between 1 and 8, one slot for each of two kinds and four players.
    init_customs_threads(64);
    EXPECT_EQ(customs_num_threads(), 8);
}

// Atomic because the workers write them and the main thread reads them.
std::atomic<long long> first_end{0}, second_start{0};
long long now_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               clock_type::now().time_since_epoch())
        .count();
}
void slow_job(int)
{
    // Long enough that a second job running alongside would stamp its start before this one's end.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    first_end = now_ns();
}
void quick_job(int)
{
    second_start = now_ns();
}

TEST_F(ItemLoading, ASlotsSecondJobStartsAfterItsFirstEnds)
{
    init_customs_threads(4);
    // Zeroed so that a value other than 0 afterwards shows that the slow job ran.
    first_end = second_start = 0;
    add_customs_thread(0, 2, slow_job);
    // Player 0's skin job shares slot 0 with player 2's when there are four.
    add_customs_thread(0, 0, quick_job);
    join_customs_threads();
    ASSERT_NE(first_end.load(), 0);
    EXPECT_GE(second_start.load(), first_end.load());

    first_end = second_start = 0;
    add_customs_thread(1, 2, slow_job);
    add_customs_thread(1, 2, quick_job);
    join_customs_threads();
    EXPECT_GE(second_start.load(), first_end.load());
}

// A plain variable, so it may be read only after join_customs_threads.
std::thread::id job_thread;
void note_thread(int)
{
    job_thread = std::this_thread::get_id();
}

// A reload hands its jobs to the slot's waiting worker: every replay read
// reloads the items, and starting threads anew each time cost it.
TEST_F(ItemLoading, ReloadsReuseTheSlotsWorkerUntilThePoolEnds)
{
    init_customs_threads(4);
    add_customs_thread(1, 0, note_thread);
    // Joining waits for the jobs without ending the worker, which is why the same thread id comes
    // back after the second job.
    join_customs_threads();
    const std::thread::id first = job_thread;
    ASSERT_NE(first, std::thread::id());
    EXPECT_NE(first, std::this_thread::get_id());
    add_customs_thread(1, 0, note_thread);
    join_customs_threads();
    EXPECT_EQ(job_thread, first);

    destroy_customs_threads();
    EXPECT_EQ(customs_num_threads(), 0);
    add_customs_thread(1, 0, note_thread);
    join_customs_threads();
    EXPECT_NE(job_thread, std::thread::id()) << "a job after the pool ended starts it again";
    // Returns to the size that SetUp chose.
    init_customs_threads(8);
}

// A forked child (the online tests' client processes) has the parent's
// pool records but none of its workers: its jobs still run, on workers of
// its own, and its waits end.
TEST_F(ItemLoading, AForkedChildRunsItsJobsOnAPoolOfItsOwn)
{
    init_customs_threads(4);
    add_customs_thread(1, 0, note_thread);
    join_customs_threads();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        alarm(20); // a job that never runs would hang the wait below
        // The child inherits the parent's value, so it is cleared to make sure that a filled id
        // comes from a job run in the child.
        job_thread = std::thread::id();
        add_customs_thread(1, 0, note_thread);
        add_customs_thread(0, 0, note_thread);
        join_customs_threads();
        // _exit skips the test framework's and the parent's exit handlers and buffers. The child
        // reports by exit code alone, 0 for a job run on a worker and 3 otherwise, since a failed
        // ASSERT would let it go on into the remaining tests.
        _exit(job_thread != std::thread::id() && job_thread != std::this_thread::get_id() ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status)
                                   << " (14: it waited for a job that never ran)";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's job did not run on a worker";
}

TEST_F(ItemLoading, FourPlayersReloadedTwiceWhileTheMainThreadDrains)
{
    InFolder f;
    // The first name has a capital while its folder is lower case, so the lookup has to fold the
    // case.
    const char *names[4] = {"Kavo", "uke", "nage", "sensei"};
    for (const char *n : {"kavo", "uke", "nage", "sensei"})
        item_file(n, "ITEM 0;22 0 0 0 0 9 0 0 0 0 0 0 0 0 0 0 0 0 0 5 0\n"
                     "TRAILCOL 0;0 48 1 48\n"
                     "OBJ3 0;1 0 4 255 0 0 0 0 0\n"
                     "BELT 0;7\n");
    name_players(4, names);
    // The second round queues reloads while jobs of the first may still be running, and each drain
    // takes whatever is ready at that moment.
    for (int round = 0; round < 2; round++) {
        for (int i = 0; i < 4; i++) {
            player_refresh_items(i);
            dsLoadAsyncGraphics();
        }
    }
    EXPECT_TRUE(customs_loading.load());
    join_customs_threads();
    // The join only finishes the workers; this last drain hands what is left to the players.
    dsLoadAsyncGraphics();
    for (int i = 0; i < 4; i++) {
        const custom_t &c = get_player(i)->custom;
        EXPECT_EQ(c.blood_color, 22) << i;
        EXPECT_EQ(c.belt, 7) << i;
        EXPECT_EQ(c.trail_colors[0], 48) << i;
        // No model file: the loader clears the object on the main thread.
        EXPECT_EQ(c.objs[3].enabled, 0) << i;
        // Player i's ghost is row 4 + i, and its colour is the sixth number of the ITEM line.
        EXPECT_EQ(get_player(4 + i)->custom.ghost_color, 9) << "the ghost row's colour " << i;
    }
}

TEST_F(ItemLoading, AGameServerNewGameSavesChangedDeferredRecordsAndReadsThemBack)
{
    InFolder f;
    const char *names[2] = {"kavo", "uke"};
    item_file("kavo", "BELT 0;3\n");
    item_file("uke", "BELT 0;4\nGENDER 0;1\n");
    // Kept to show later that the file was not rewritten.
    const std::string uke_before = kvtest::read_file("custom/uke/item.dat");
    name_players(2, names);
    // Lines parsed into a deferred record wait there until the next new game. This one changes a
    // belt, so the record counts as changed and gets saved.
    EXPECT_EQ(parse_custom("BELT 0;12\n", get_custom_deferred(0)), 0);
    EXPECT_EQ(parse_custom("TEXBODY 0;1 1 1\n", get_custom_deferred(1)), 0);
    ASSERT_FALSE(get_custom_deferred(1)->changed) << "a TEXBODY-only record";

    // The first argument selects the game server's way and the second tells a replay. Kavo's file
    // goes from belt 3 to 12 and is read back, while uke's unchanged record is not written and the
    // file's belt 4 stands.
    newgame_customs(1, 0);
    join_customs_threads();
    apply_customs_results();

    const std::string kavo = kvtest::read_file("custom/kavo/item.dat");
    EXPECT_NE(kavo.find("BELT 0;12\n"), std::string::npos) << kavo;
    EXPECT_EQ(get_player(0)->custom.belt, 12);
    EXPECT_EQ(kvtest::read_file("custom/uke/item.dat"), uke_before);
    EXPECT_EQ(get_player(1)->custom.belt, 4);
    EXPECT_EQ(get_player(1)->custom.tex_body[0], 0) << "the unsaved flags do not reach the player";
    EXPECT_EQ(get_custom_deferred(0)->belt, 0) << "deferred records clear after";
    EXPECT_EQ(get_custom_deferred(1)->changed, 0);
}

TEST_F(ItemLoading, LocalNewGamesReadTheFilesAndTheFemaleSideRenames)
{
    InFolder f;
    const char *names[2] = {"kavo", "uke"};
    item_file("kavo", "BELT 0;3\n");
    name_players(2, names);
    EXPECT_EQ(parse_custom("BELT 0;12\n", get_custom_deferred(0)), 0);
    newgame_customs(0, 0);
    // Read without a join, so the local way must have finished loading when the call returns.
    EXPECT_EQ(get_player(0)->custom.belt, 3) << "deferred lines are not applied";
    EXPECT_EQ(get_custom_deferred(0)->belt, 0);

    // The file has no GENDER line, so the gender is set in the record by hand.
    get_player(0)->custom.gender = 1;
    newgame_customs(0, 0);
    EXPECT_STREQ(get_player(0)->name, players_names[6]);
    EXPECT_STREQ(get_player(1)->name, players_names[7]);

    // The names were replaced just above and have to be set again.
    name_players(2, names);
    get_player(0)->custom.gender = 1;
    newgame_customs(0, 1);
    EXPECT_STREQ(get_player(0)->name, "kavo") << "a replay keeps its names";
}

TEST_F(ItemLoading, AnUnsafeNickGivesAZeroRecordAndTouchesNothing)
{
    InFolder f;
    // The folder must exist for "custom/.." to lead back to the item.dat written here.
    std::filesystem::create_directories("custom");
    kvtest::write_file("item.dat", "BELT 0;5\n");
    player_t *p = get_player(0);
    p->custom.belt = 9;
    // Written straight into the record, past set_player_name.
    strcpy(p->nick, "..");
    testing::internal::CaptureStderr();
    EXPECT_EQ(player_load_custom(0), 1);
    std::string err = testing::internal::GetCapturedStderr();
    // The number tells the outcomes apart: 5 would mean the file outside custom was read, 9 that
    // the old record was kept.
    EXPECT_EQ(p->custom.belt, 0);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(kvtest::read_file("item.dat"), "BELT 0;5\n");
    EXPECT_FALSE(std::filesystem::exists("custom/item.dat.tmp"));
}

TEST_F(ItemLoading, HairSlotsThatAreOffAreEmptied)
{
    player_t *p = get_player(1);
    memset(&p->custom.hair_slots, 0, sizeof p->custom.hair_slots);
    p->custom.hair_slots[0].enabled = 1;
    p->custom.hair_slots[0].raw[5] = 10;
    // Only raw values are set here, so slot 3 stays disabled and its 7 must be wiped, while the
    // enabled slot 0 keeps its 10.
    p->custom.hair_slots[3].raw[5] = 7; // off, with values
    player_load_hair(1);
    EXPECT_EQ(p->custom.hair_slots[0].raw[5], 10);
    EXPECT_EQ(p->custom.hair_slots[3].raw[5], 0);
}

} // namespace
