/*
 * Checks the program's start-up and shell code: command-line reading, the error log, frame pacing,
 * app events, account names, language files and the choice of what the first frame shows. These
 * functions work on globals such as options, run, paused, rflag and mflag, so tests set the values
 * they depend on and many put the old ones back. File lookups use relative paths, so the tests
 * that need files move into a temporary folder first. The error log test runs in a forked child,
 * because it redirects the standard error of the whole process.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "config.h"
#include "dirfiles.h"
#include "kv_game.h"
#include "kv_localize.h"
#include "options.h"
#include "replay.h"
#include "sdl.h"
#include "struct.h"
#include "test_util.h"
#include "world.h"

namespace
{

// Runs the command-line reader over args (the program name is added) with
// the options back at their built-in values first.
class CommandLine : public ::testing::Test
{
  protected:
    // Saves the option values as they stand and clears the file names and flags. TearDown writes
    // the values back, so what one parse sets does not reach the next test.
    void SetUp() override
    {
        for (int i = 0; i < NUM_OPTIONS; i++)
            saved[i] = options[i].value;
        replay_file[0] = mod_file[0] = 0;
        rflag = mflag = 0;
    }
    void TearDown() override
    {
        for (int i = 0; i < NUM_OPTIONS; i++)
            options[i].value = saved[i];
        rflag = mflag = 0;
        // A test's start folder is gone after it.
        remember_start_folder();
    }
    void parse(std::vector<std::string> args)
    {
        // The name goes in before any pointer is taken, because an insertion moves the strings.
        // args is a copy owned by this call, so the pointers stay valid and writable while the
        // command line is read.
        args.insert(args.begin(), "kavoslam");
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(&a[0]);
        parse_command_line((int)argv.size(), argv.data());
    }
    int saved[NUM_OPTIONS];
};

TEST_F(CommandLine, OptionsTakeNumbersOrCountFlags)
{
    struct Case {
        std::vector<std::string> args;
        int option;
        int want;
    };
    // Width rows that want 1280 show that the option was not touched, so they rely on it being
    // 1280 when the test begins. In "+connect join -width -height 5" the word "-width" is taken as
    // the room, which leaves "-height 5" to be read as an option.
    const Case cases[] = {
        {{"-shaders", "1"}, OPT_SHADERS, 1},
        // The last argument has no number after it.
        {{"-width", "800", "-shaders"}, OPT_SHADERS, 0},
        {{"-width", "800", "-shaders"}, OPT_WIDTH, 800},
        {{"-depthoffield", "-depthoffield"}, OPT_DEPTHOFFIELD, 2},
        // Names are case-sensitive; any first character is dropped.
        {{"-Width", "800"}, OPT_WIDTH, 1280},
        {{"+width", "640"}, OPT_WIDTH, 640},
        {{"-width", "abc"}, OPT_WIDTH, 0},
        // "+connect" skips its host, or "join" and a room; "join" alone only
        // itself.
        {{"+connect", "-width", "900"}, OPT_WIDTH, 1280},
        {{"+connect", "join", "-width", "-height", "5"}, OPT_HEIGHT, 5},
        {{"+connect", "join", "-width", "-height", "5"}, OPT_WIDTH, 1280},
        {{"+connect", "join"}, OPT_WIDTH, 1280},
        {{"+connect", "join", "-width", "3"}, OPT_WIDTH, 1280},
        {{"kavoslam://connect/host", "-width", "7"}, OPT_WIDTH, 7},
        {{""}, OPT_WIDTH, 1280},
    };
    for (const Case &c : cases) {
        // Runs the fixture's steps by hand so that a row does not see the options set by the row
        // before. The first TearDown pairs with the fixture's own SetUp, and the last SetUp with
        // its final TearDown.
        TearDown();
        SetUp();
        parse(c.args);
        std::string joined;
        for (const std::string &a : c.args)
            joined += a + " ";
        EXPECT_EQ(options[c.option].value, c.want) << joined;
    }
}

TEST_F(CommandLine, ReplayAndWorldFilesAreRecognisedByTheirEnding)
{
    // The start folder is empty, so fight.rpl is not found there and gets the replay/ prefix. It
    // has to be remembered after the change of folder and before parse.
    kvtest::TempDir start;
    kvtest::ChangeDir in(start.path());
    remember_start_folder();
    // Neither a bare ".rpl" nor the upper-case "x.RPL" counts as a replay: rflag stays at 1 and
    // the first name is kept.
    parse({"fight.rpl", "my world.kvm", ".rpl", "x.RPL"});
    EXPECT_STREQ(replay_file, "replay/fight.rpl");
    EXPECT_STREQ(mod_file, "my world.kvm");
    EXPECT_EQ(rflag, 1);
    EXPECT_EQ(mflag, 1);

    // The name has 404 characters with its ending and is cut to 255. There is no reset between the
    // two parses, so rflag counts on from 1 to 2.
    std::string long_name(400, 'a');
    parse({long_name + ".rpl"});
    EXPECT_EQ(strlen(replay_file), 255u);
    EXPECT_EQ(rflag, 2);
}

// The log replaces standard error only once it is open: with no stderr.txt
// to be had, the messages still reach the original standard error and
// descriptor 2 is not handed to the next file opened.
TEST(StartUp, StandardErrorIsKeptWhenTheLogCannotBeOpened)
{
    kvtest::TempDir dir;
    // A folder in the log's place: it cannot be opened even by root.
    ASSERT_EQ(mkdir(dir.file("stderr.txt").c_str(), 0755), 0);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    // Buffered output would otherwise be copied into the child and could be written twice.
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        // The pipe becomes the child's standard error before the root is set, so both the message
        // about the log and the later lines reach the parent.
        dup2(out[1], STDERR_FILENO);
        close(out[0]);
        close(out[1]);
        setenv("KAVOSLAM_ROOT", dir.path().c_str(), 1);
        set_kavoslam_root();
        fprintf(stderr, "still here\n");
        // open returns the lowest free descriptor, so it would return 2 here if standard error had
        // been closed.
        int fd = open("/dev/null", O_RDONLY);
        fprintf(stderr, "next descriptor %s\n", fd == STDERR_FILENO ? "is 2" : "is new");
        // _exit ends the child without running exit handlers or going on into the rest of the test
        // program.
        _exit(0);
    }
    // The parent must close its own write end, or read would never report the end of the pipe and
    // the loop below would hang.
    close(out[1]);
    std::string said;
    char buf[256];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0)
        said.append(buf, (size_t)n);
    close(out[0]);
    int status = 0;
    // Waiting comes after the pipe is drained, so a child blocked on a full pipe cannot stall the
    // test.
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_NE(said.find("Unable to open stderr.txt: Is a directory\n"), std::string::npos) << said;
    EXPECT_NE(said.find("still here\n"), std::string::npos) << said;
    EXPECT_NE(said.find("next descriptor is new\n"), std::string::npos) << said;
}

// A file named on the command line is the one in the folder the program
// was started from when it is there, even once the program works in its
// resources folder; otherwise the one of that name in the game's folder.
TEST_F(CommandLine, FilesAreFoundWhereTheUserTypedThem)
{
    kvtest::TempDir start, resources;
    const std::string here = start.path();
    mkdir((here + "/sub").c_str(), 0755);
    // A folder with a replay's ending: being there is not enough, so the name must fall through to
    // replay/folder.rpl.
    mkdir((here + "/folder.rpl").c_str(), 0755);
    for (const char *name : {"fight.rpl", "sub/old.rpl", "arena.kvm"})
        kvtest::write_file(here + "/" + name, "#\n");
    {
        // The start folder is remembered while the process is in it. The test then moves to
        // resources, where a relative "fight.rpl" does not exist, so a match proves that the
        // remembered path was used.
        kvtest::ChangeDir in(here);
        remember_start_folder();
    }
    kvtest::ChangeDir in(resources.path());
    struct Case {
        std::string typed, want;
    };
    // A name found in the start folder gains that folder's path, while an absolute path comes back
    // unchanged. A missing replay goes under replay/ with its subfolder kept, and a missing world
    // under data/mod/.
    const Case cases[] = {
        {"fight.rpl", here + "/fight.rpl"},
        {"sub/old.rpl", here + "/sub/old.rpl"},
        {here + "/fight.rpl", here + "/fight.rpl"},
        {"arena.kvm", here + "/arena.kvm"},
        // Not there: the game's own folders.
        {"missing.rpl", "replay/missing.rpl"},
        {"sub/missing.rpl", "replay/sub/missing.rpl"},
        {"folder.rpl", "replay/folder.rpl"},
        {"dojo.kvm", "data/mod/dojo.kvm"},
        // Already in the game's folder: as given.
        {"replay/saved.rpl", "replay/saved.rpl"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(command_line_file(c.typed.c_str()), c.want) << c.typed;

    // Covers both outcomes in one parse: the replay is found in the start folder and the world is
    // not.
    parse({"fight.rpl", "dojo.kvm"});
    EXPECT_EQ(std::string(replay_file), here + "/fight.rpl");
    // A world of data/mod/ is kept by its name, as every later game loads it.
    EXPECT_STREQ(mod_file, "dojo.kvm");
}

TEST(Memsize, TableGivesHistoryAndCacheFrames)
{
    // Columns are the setting, the history frames and the cache frames. 1 and 2 are codes for 4096
    // and 8192; other values are held between 1024 and 16384. The cache is 102 frames larger than
    // the history, as in 5000 and 5102.
    const int cases[][3] = {
        {-3, 1024, 1126},   {0, 1024, 1126},          {1, 4096, 4198},    {2, 8192, 8294},
        {3, 1024, 1126},    {500, 1024, 1126},        {1023, 1024, 1126}, {1024, 1024, 1126},
        {5000, 5000, 5102}, {16384, 16384, 16486},
        // More than can be allocated: the largest history instead.
        {16385, 16384, 16486},    {2147483647, 16384, 16486},
    };
    for (const auto &c : cases) {
        int history = 0, cache = 0;
        memsize_frames(c[0], &history, &cache);
        EXPECT_EQ(history, c[1]) << c[0];
        EXPECT_EQ(cache, c[2]) << c[0];
    }
}

TEST(Memsize, SettingsFileValueSizesTheHistory)
{
    int saved = options[OPT_MEMSIZE].value;
    // The global config is swapped for one built per row. It must be put back after the loop,
    // because the last row's object has been deleted by then.
    Config *saved_config = config;
    // 99999999999 does not fit in an int and must still end at the upper bound. The negative row
    // has to stay last, since the check after the loop reads the option it leaves.
    const char *cases[][2] = {{"2", "8192"},           {"500", "1024"},
                              {"5000", "5000"},        {"2000000000", "16384"},
                              {"99999999999", "16384"}, {"-3", "1024"}};
    for (const auto &c : cases) {
        config = new Config();
        config->setKey("memsize", c[0]);
        apply_memsize();
        EXPECT_EQ(get_num_history(), atoi(c[1])) << c[0];
        // The option, which is saved, holds the bounded value too.
        if (atoi(c[1]) > 8192) {
            EXPECT_EQ(options[OPT_MEMSIZE].value, atoi(c[1])) << c[0];
        }
        delete config;
    }
    // A negative value is raised to 0 in the option.
    EXPECT_EQ(options[OPT_MEMSIZE].value, 0);
    config = saved_config;
    options[OPT_MEMSIZE].value = saved;
}

TEST(FramePacing, BudgetFollowsTheFramerateOption)
{
    // The caller keeps this counter between calls. At 75 it makes the third call of a cycle return
    // 13 after two of 12; at 60 it stays at 0.
    int count = 0;
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(frame_budget(60, &count), 16);
    EXPECT_EQ(count, 0);
    const int want75[] = {12, 12, 13, 12, 12, 13};
    for (int w : want75)
        EXPECT_EQ(frame_budget(75, &count), w);
    // Rates other than 60 and 75 share one budget of 32, including 0, which must not be used as a
    // divisor.
    for (int rate : {30, 100, 144, 0})
        EXPECT_EQ(frame_budget(rate, &count), 32) << rate;
}

TEST(AppEvents, FilterKeepsOrdinaryEventsAndUnpauses)
{
    struct Case {
        Uint32 type;
        int keep;
        int paused_before;
        int paused_after;
        int run_after;
    };
    // A keep of 0 tells SDL to drop the event. Pausing starts at either background event but ends
    // only at DIDENTERFOREGROUND among the app events, since WILLENTERFOREGROUND leaves it on.
    // Terminating is the one row that clears run.
    const Case cases[] = {
        {SDL_APP_TERMINATING, 0, 1, 1, 0},
        {SDL_APP_LOWMEMORY, 0, 1, 1, 1},
        {SDL_APP_WILLENTERBACKGROUND, 0, 0, 1, 1},
        {SDL_APP_DIDENTERBACKGROUND, 0, 0, 1, 1},
        {SDL_APP_WILLENTERFOREGROUND, 0, 1, 1, 1},
        {SDL_APP_DIDENTERFOREGROUND, 0, 1, 0, 1},
        {SDL_KEYDOWN, 1, 1, 0, 1},
        {SDL_WINDOWEVENT, 1, 1, 0, 1},
        {SDL_QUIT, 1, 1, 0, 1},
    };
    for (const Case &c : cases) {
        // Both flags are set again for each row, because the filter changes them and the
        // terminating row leaves run at 0.
        run = 1;
        paused = c.paused_before;
        SDL_Event e;
        memset(&e, 0, sizeof e);
        e.type = c.type;
        EXPECT_EQ(HandleAppEvents(nullptr, &e), c.keep) << c.type;
        EXPECT_EQ(paused.load(), c.paused_after) << c.type;
        EXPECT_EQ(run.load(), c.run_after) << c.type;
    }
    run = 1;
    paused = 1;
}

TEST(Accounts, NamesAreCutToTheirBuffers)
{
    // The inputs are longer than the limits, so the lengths show the cut: 31 characters for the
    // name and the password, 255 for the room.
    set_username(std::string(40, 'n').c_str());
    EXPECT_EQ(std::string(get_master_nick()), std::string(31, 'n'));
    set_password(std::string(40, 'p').c_str());
    EXPECT_EQ(strlen(get_master_password()), 31u);
    set_room_name(std::string(300, 'r').c_str());
    EXPECT_EQ(strlen(get_room_name()), 255u);

    // The clean form drops the bracketed clan tag and lowers the case.
    set_username("[Clan]MyName");
    EXPECT_STREQ(get_master_nick_clean(), "myname");
    // An empty name turns into "uke" only at the refresh. The second refresh runs with that
    // fallback in place, and a real name set afterwards must still replace it.
    set_username("");
    refresh_master_nick();
    EXPECT_STREQ(get_master_nick(), "uke");
    refresh_master_nick();
    set_username("kavo");
    refresh_master_nick();
    EXPECT_STREQ(get_master_nick(), "kavo");
}

TEST(BodyPositions, IndicesOutsideTheTablesGiveTheOrigin)
{
    // 8 and 21 are the first values past the end, so valid indices are 0 to 7 and 0 to 20.
    const int cases[][2] = {{-1, 0}, {8, 0}, {0, -1}, {0, 21}, {1000, 1000}};
    for (const auto &c : cases) {
        // Starting from 7 shows that the zeros were written by the call and not left over.
        double out[3] = {7, 7, 7};
        get_body_pos(c[0], c[1], out);
        EXPECT_EQ(out[0], 0) << c[0] << " " << c[1];
        double border[3] = {7, 7, 7};
        get_body_border_pos(c[0], c[1], border);
        EXPECT_EQ(border[2], 0);
    }
}

TEST(Links, OnlyWebAddressesAreOpened)
{
    // A null address returns 3, which is distinct from the -50 given for an address of a refused
    // kind.
    EXPECT_EQ(LaunchWebPage(nullptr, nullptr), 3);
    EXPECT_EQ(LaunchWebPage("file:///etc/passwd", nullptr), -50);
    EXPECT_EQ(LaunchWebPageIngame("javascript:x", nullptr), -50);
}

TEST(Language, SwitchLoadsTheFileOrKeepsEnglish)
{
    kvtest::TempDir dir;
    kvtest::ChangeDir in(dir.path());
    mkdir("data", 0755);
    mkdir("data/language", 0755);
    // A line holds a key and then its text, and getText(0) is the text of FreePlay. The two files
    // differ in that text, so the result tells which one was loaded.
    kvtest::write_file("data/language/pirate.txt", "FreePlay Plunder\n");
    kvtest::write_file("other.txt", "FreePlay Elsewhere\n");
    // The test works on its own Localize, deletes it at the end and puts the shared one back.
    Localize *saved = localization;
    localization = new Localize();

    EXPECT_EQ(changeLanguage("pirate"), 0);
    EXPECT_STREQ(getText(0), "Plunder");
    EXPECT_STREQ(getCurrentLocale(), "pirate");
    EXPECT_STREQ(getCurrentLocaleFile(), "data/language/pirate.txt");

    // A missing language falls back to English; before the GUI exists the
    // name is tried as a path too.
    EXPECT_EQ(changeLanguage("nosuch"), 1);
    EXPECT_STREQ(getText(0), "Free Play");
    EXPECT_EQ(changeLanguage("other.txt"), 0);
    EXPECT_STREQ(getText(0), "Elsewhere");

    // The deferred form is given a path, not a bare language name. It also returns 1 and goes back
    // to English when the file is missing.
    EXPECT_EQ(changeLanguageDeferred("data/language/pirate.txt"), 0);
    EXPECT_STREQ(getText(0), "Plunder");
    EXPECT_EQ(changeLanguageDeferred("missing.txt"), 1);
    EXPECT_STREQ(getText(0), "Free Play");

    // A language other than English is loaded first, so that the return to "Free Play" is a
    // visible change.
    changeLanguage("pirate");
    defaultLanguage();
    EXPECT_STREQ(getText(0), "Free Play");

    delete localization;
    localization = saved;
}

TEST(Caption, KeepsAtMost127Characters)
{
    dsSetCaption(std::string(200, 'c').c_str());
    EXPECT_EQ(strlen(caption_message), 127u);
    dsSetCaption(KV_VERSION);
    EXPECT_STREQ(caption_message, "5.55");
}

TEST(OptionToggles, FlipOnlyTheLowestBit)
{
    int saved = options[OPT_SHADERS].value;
    // Starting from 2 tells a flip of the lowest bit from a logical not: 2 becomes 3 and then 2
    // again, where a not would give 0. The getter returns the whole value, not just 0 or 1.
    options[OPT_SHADERS].value = 2;
    dsToggleShaders();
    EXPECT_EQ(options[OPT_SHADERS].value, 3);
    EXPECT_EQ(dsGetShaders(), 3);
    dsToggleShaders();
    EXPECT_EQ(options[OPT_SHADERS].value, 2);
    options[OPT_SHADERS].value = saved;

    run = 1;
    dsQuit();
    EXPECT_EQ(run.load(), 0);
    // run is raised again so that dsStop is seen to clear it by itself. It is also left at 1 for
    // the tests that follow.
    run = 1;
    dsStop();
    EXPECT_EQ(run.load(), 0);
    run = 1;
}

TEST(Resolution, DeferredRequestIsRemembered)
{
    // The request only stores the size and raises the flag. The flag is lowered again at the end
    // so that no request stays pending.
    update_deferred = 0;
    dsResolutionDeferred(960, 540);
    EXPECT_EQ(update_deferred, 1);
    EXPECT_EQ(w_deferred, 960);
    EXPECT_EQ(h_deferred, 540);
    update_deferred = 0;
}

TEST(GameStart, InitGameResetsTheMatchAndStaysLoggedOutWithoutAStoredLogin)
{
    worldstate_t *w = get_worldstate();
    // These values differ from the ones expected after init_game, so a field it failed to reset
    // would show.
    w->gameover_timelimit = -1;
    w->history_frames = 7;
    w->replay_index = 3;
    w->saved_frame = 9;
    is_logged_in = 0;
    // With the option on and this flag at 0, init_game has to take the update step, which is seen
    // by the flag becoming 1.
    has_autoupdated = 0;
    options[OPT_AUTOUPDATE].value = 1;
    init_game();
    EXPECT_EQ(w->gameover_timelimit, 4);
    EXPECT_EQ(w->history_frames, 0);
    EXPECT_EQ(w->replay_index, 0);
    EXPECT_EQ(w->saved_frame, 0);
    EXPECT_EQ(is_logged_in, 0);
    EXPECT_EQ(has_autoupdated, 1);
    EXPECT_STREQ(caption_message, KV_VERSION);
}

// start picks what the first frame shows: a replay from the command line,
// a world from the command line, else a random replay of the replay folder
// or, with none, a new game.
TEST(GameStart, StartChoosesReplayWorldOrAttractMode)
{
    kvtest::TempDir dir;
    kvtest::ChangeDir in(dir.path());
    // start is run with at least nine lists in dirfiles. The old count is kept so that only the
    // lists added here are deleted at the end.
    const size_t had_lists = dirfiles.size();
    while (dirfiles.size() < 9)
        dirfiles.push_back(new DirFiles());
    gamestate_t *gs = get_gamestate();
    int saved_sound = options[OPT_SOUND].value;

    // The replay flag alone must switch replay_mode on. The sound option is expected to be 1
    // afterwards, which is why its value was saved.
    rflag = 1;
    mflag = 0;
    gs->replay_mode = 0;
    start();
    EXPECT_EQ(gs->replay_mode, 1);
    EXPECT_EQ(options[OPT_SOUND].value, 1);

    // replay_mode is cleared by hand first, so a 0 after start means that the world path did not
    // turn it on.
    rflag = 0;
    mflag = 1;
    gs->replay_mode = 0;
    start();
    EXPECT_EQ(gs->replay_mode, 0);

    // Without replays to show, a new game starts in the built-in world.
    int saved_history = get_num_history();
    // A new game needs a world and rules, so both are set up before start is called with neither
    // flag set. The world is destroyed at the end and the old history size put back.
    set_num_history(512);
    init_world();
    init_game_rules(0, &cfg_game_rules);
    mflag = 0;
    start();
    EXPECT_EQ(gs->replay_mode, 0);
    EXPECT_EQ(num_replays, 0);
    EXPECT_EQ(get_worldstate()->num_players, 2);

    mkdir("replay", 0755);
    for (const char *name : {"replay/a.rpl", "replay/b.rpl", "replay/c.rpl"})
        kvtest::write_file(name, "#\n");
    // The pick is random, so it is repeated. Setting the index to -1 before each start shows that
    // a new one was chosen, and with three files it must be 0, 1 or 2.
    for (int i = 0; i < 10; i++) {
        replay_auto_idx = -1;
        start();
        EXPECT_EQ(num_replays, 3);
        EXPECT_GE(replay_auto_idx, 0);
        EXPECT_LT(replay_auto_idx, 3);
    }
    options[OPT_SOUND].value = saved_sound;
    gs->replay_mode = 0;
    destroy_ode_world();
    set_num_history(saved_history);
    while (dirfiles.size() > had_lists) {
        delete dirfiles.back();
        dirfiles.pop_back();
    }
}

TEST(GameStart, InitMenuClearsTheWorldFlagBeforeTheReplayFlag)
{
    // One call clears one flag: with both set the first call takes mflag and leaves rflag, and the
    // second takes rflag.
    rflag = 1;
    mflag = 1;
    init_menu();
    EXPECT_EQ(mflag, 0);
    EXPECT_EQ(rflag, 1);
    init_menu();
    EXPECT_EQ(rflag, 0);
}

} // namespace
