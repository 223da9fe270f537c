/*
 * Runs console lines offline in a temporary folder and checks the chat lines, return codes, files
 * and options they leave behind. A listener collects what the console writes into a global list,
 * which the fixture's run empties before each line. Some tests call parse_api_cmd directly, either
 * for its return code or to pass a line as coming from a server or a script. Those sources are
 * refused commands that a player may type.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "figure.h"
#include "kv_console.h"
#include "load_mod.h"
#include "options.h"
#include "rules.h"
#include "sdl.h"
#include "struct.h"
#include "test_util.h"
#include "util.h"
#include "world.h"

namespace
{

// Global because the listener is a plain function and cannot carry state. Tests that bypass the
// fixture's run have to clear it themselves.
std::vector<std::pair<std::string, int>> lines;

void listen(const char *text, int type)
{
    lines.emplace_back(text, type);
}

// Runs console lines offline in a temporary folder and keeps the chat
// lines they wrote.
class ConsoleTest : public ::testing::Test
{
  protected:
    // Game type 0 stands for offline play here: commands such as /spec answer that they need
    // multiplayer. The altimeter is set to 0 because the message table expects it to report off.
    void SetUp() override
    {
        saved_type = get_gamestate()->game_type;
        get_gamestate()->game_type = 0;
        options[OPT_ALTIMETER].value = 0;
        options[OPT_FULLSCREEN].value = 0;
        lines.clear();
        console_set_listener(listen);
    }
    void TearDown() override
    {
        // The listener is removed so that console output of later tests does not end up in the
        // list.
        console_set_listener(nullptr);
        get_gamestate()->game_type = saved_type;
    }

    // Sends a line through the same entry as typed input and returns only the texts; the message
    // types stay in `lines` until the next call. Inside the fixture this method hides the global
    // flag of the same name.
    std::vector<std::string> run(const char *line)
    {
        lines.clear();
        handle_console_input(0, line);
        std::vector<std::string> out;
        for (auto &l : lines)
            out.push_back(l.first);
        return out;
    }
    // Needs a whole line to be equal; a line that merely contains the text does not count.
    bool shown(const std::vector<std::string> &out, const std::string &text)
    {
        for (auto &l : out)
            if (l == text)
                return true;
        return false;
    }

    // The order matters: cd is built from dir's path, and since members are destroyed in reverse,
    // cd ends while dir still exists.
    kvtest::TempDir dir;
    kvtest::ChangeDir cd{dir.path()};
    int saved_type = 0;
};

// The whole vector is compared, so an extra line, a missing one or a change of order fails. Short
// forms such as /ec work and names are case-sensitive, so /CLEAR is unknown.
TEST_F(ConsoleTest, RouterAndDispatcherMessages)
{
    struct Case {
        const char *line;
        std::vector<std::string> chat;
    };
    // Body parts run from 0 to 22, so 23 is the first one refused. A refused redirect reports the
    // file and then also the command as unknown, which gives two lines. A width that is not a
    // number gets the same answer as one that is too small.
    const Case cases[] = {
        {"/ec hello world", {"hello world"}},
        {"/echo 3 hello", {"3 hello"}},
        {"/CLEAR", {"Unknown command. Use /help for help."}},
        {"/GET", {"Unknown command. Use /help for help."}},
        {"/#hello", {"Unknown command. Use /help for help."}},
        {"/addtab", {"Usage: /addtab <name>"}},
        {"/buyitem", {"buyitem "}},
        {"/spec", {"command is only available during multiplayer"}},
        {"hello", {"You are not connected to a server. Use /help for help."}},
        {"/", {"You are not connected to a server. Use /help for help."}},
        {"/resolution 640 480", {"Resolution is too small"}},
        {"/resolution wide", {"Resolution is too small"}},
        {"/language use xx", {"Language file not found"}},
        {"/language length", {"Usage: /language help - show commands"}},
        {"/option nosuch 1", {"Invalid option"}},
        {"/altimeter", {"altimeter is off"}},
        {"/smartcamera", {"smart camera toggled off."}},
        {"/music", {"Usage: /music help - show music options"}},
        {"/music dance", {"Usage: /music help - show music commands"}},
        {"/obj", {"Usage: /obj <load|unload|unloadall|loadfull|help>"}},
        {"/obj load custom/uke/head.obj 0 23", {"Invalid bodypart (0 to 22)"}},
        {"/obj unload 0 23", {"Invalid bodypart (0 to 22)"}},
        {"/objjoint load x.obj 2", {"Invalid playerid (0 or 1)"}},
        {"/objfloor spin",
         {"Invalid option", "Usage: /objfloor <load|unload|unloadall|loadfull|help>"}},
        {"/obj load head.tga", {"Invalid filename"}},
        {"/obj load ../head.obj", {"Invalid filename"}},
        {"/opener x", {"Opener only available after first turn"}},
        {"/opener 2", {"Usage: /opener 0|1"}},
        {"/savereplay ../x", {"unable to save replay"}},
        {"/exportworld custom.cfg", {"unable to export to custom.cfg"}},
        {"/exportworld ../x.kvm", {"unable to export to ../x.kvm"}},
        {"/exportworld data/script/x.kvm", {"unable to export to data/script/x.kvm"}},
        {"/exportrules /tmp/x.kvm", {"unable to export to /tmp/x.kvm"}},
        {"/help > out.cfg", {"Unable to open out.cfg\n", "Unknown command. Use /help for help."}},
        {"/help > ../out.txt",
         {"Unable to open ../out.txt\n", "Unknown command. Use /help for help."}},
        {"/loadmod ../secret", {"Unable to load mod ../secret.kvm"}},
        {"/loadworldshader ../x.inc", {"unable to load data/shader/../x.inc"}},
        {"/exportworldshader ../x.inc", {"unable to export to data/shader/../x.inc"}},
        {"/exportworldshader night/x.inc", {"unable to export to data/shader/night/x.inc"}},
        {"/exportworldshader /tmp/x.inc", {"unable to export to data/shader//tmp/x.inc"}},
        {"/invokecrash yes", {}},
    };
    for (const Case &c : cases) {
        // Adds the console line to a failure message, as the comparison alone would not tell which
        // case it was.
        SCOPED_TRACE(c.line);
        EXPECT_EQ(run(c.line), c.chat);
    }
    // The refused redirect in the table must not have created its file.
    EXPECT_FALSE(file_exists("out.cfg"));
}

// The extension is added only when the name has none, and the check ignores case: "third.RPL"
// keeps its spelling. The fight name is the file name with the extension taken off.
TEST_F(ConsoleTest, SavedReplayNamesGetOneExtension)
{
    struct Case {
        const char *line, *file, *fight;
    } cases[] = {
        {"/savereplay first", "replay/my replays/first.rpl", "first"},
        {"/savereplay second.rpl", "replay/my replays/second.rpl", "second"},
        {"/sr third.RPL", "replay/my replays/third.RPL", "third"},
    };
    for (const Case &k : cases) {
        run(k.line);
        EXPECT_TRUE(file_exists(k.file)) << k.line;
        // Catches a doubled extension such as second.rpl.rpl.
        EXPECT_FALSE(file_exists((std::string(k.file) + ".rpl").c_str())) << k.line;
        EXPECT_STREQ(get_gamestate()->fight_name, k.fight) << k.line;
    }
}

TEST_F(ConsoleTest, EchoIsTheEchoType)
{
    run("/echo hi");
    ASSERT_EQ(lines.size(), 1u);
    // This is the type that the chat dump leaves out.
    EXPECT_EQ(lines[0].second, 64);
}

// The return code tells the caller what became of the line: 0 for a client command, even if it
// only printed its usage; 1 for a line that was not run, such as an empty one, a comment or an
// unknown name; 2 for a command that needs multiplayer.
TEST_F(ConsoleTest, ArgumentsAndResults)
{
    // A usage line and a refused argument are still client commands.
    EXPECT_EQ(parse_api_cmd("addtab"), 0);
    // The complaint about the missing mod name goes to stderr, not to the chat, so it has to be
    // captured. No redirect file is left behind.
    testing::internal::CaptureStderr();
    EXPECT_EQ(parse_api_cmd("loadmod > out.txt"), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("load is empty for key loadmod \n"),
              std::string::npos);
    EXPECT_FALSE(file_exists("out.txt"));
    EXPECT_EQ(parse_api_cmd(""), 1);
    EXPECT_EQ(parse_api_cmd("   # note"), 1);
    EXPECT_EQ(parse_api_cmd("kick uke"), 1);
    EXPECT_EQ(parse_api_cmd("spec"), 2);
    // The redirect file of an online-only command is made empty and closed.
    EXPECT_EQ(parse_api_cmd("spec > f.txt"), 2);
    EXPECT_EQ(kvtest::read_file("f.txt"), "");

    // "set a >" keeps "a >": a trailing '>' is no redirect.
    lines.clear();
    EXPECT_EQ(parse_api_cmd("set a >"), 0);
    ASSERT_EQ(lines.size(), 1u);
    // The command ran and looked up a setting that does not exist, which prints "none".
    EXPECT_EQ(lines[0].first, "none");

    // Only the first 255 units of a line are read.
    std::string line = "echo " + std::string(300, 'y');
    lines.clear();
    parse_api_cmd(line.c_str());
    ASSERT_EQ(lines.size(), 1u);
    // The prefix "echo " uses 5 of the 255 units, which leaves 250 of the 300 letters.
    EXPECT_EQ(lines[0].first.size(), 250u);
    // Also in UTF-16, and characters beyond ASCII survive.
    std::u16string wide = u"echo \u00e9\u4e2d";
    lines.clear();
    // The UTF-16 form is a separate overload. The two characters come back as UTF-8, two bytes for
    // the first and three for the second.
    parse_api_cmd((const unsigned short *)wide.c_str());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, "\xc3\xa9\xe4\xb8\xad");
}

TEST_F(ConsoleTest, HelpListings)
{
    // The short list leaves out commands that do not fit the current game type, so /spec is absent
    // offline, and it points to /fullhelp. The full list adds entries such as /clear, but /GET and
    // /pass stay out of it as well.
    auto out = run("/help");
    EXPECT_TRUE(shown(out, "/loadmod[/lm]  <modname.kvm>"));
    EXPECT_FALSE(shown(out, "/spec[/sp]  - Spectate"));
    EXPECT_TRUE(shown(out, "/fullhelp[/fh]  "));
    out = run("/fullhelp");
    EXPECT_TRUE(shown(out, "/clear[/cl]  - Clears the chat"));
    EXPECT_TRUE(shown(out, "/help[/he]  "));
    EXPECT_FALSE(shown(out, "/GET[/get]  "));
    EXPECT_FALSE(shown(out, "/pass[/pa]  <password>"));
    out = run("/help set");
    // The count is exact, so adding or removing a setting means changing it here.
    EXPECT_EQ(out.size(), 34u);
    EXPECT_EQ(out[1], "matchframes[mf]");
    EXPECT_TRUE(run("/help nothing").empty());

    // In a multiplayer game the choice turns round: /spec is listed and /loadmod is not. Game type
    // 2 lists nothing at all.
    get_gamestate()->game_type = 1;
    lines.clear();
    api_help(nullptr);
    bool spec = false, loadmod = false;
    for (auto &l : lines) {
        spec |= l.first == "/spec[/sp]  - Spectate";
        loadmod |= l.first.rfind("/loadmod", 0) == 0;
    }
    EXPECT_TRUE(spec);
    EXPECT_FALSE(loadmod);
    get_gamestate()->game_type = 2;
    lines.clear();
    api_help(nullptr);
    EXPECT_TRUE(lines.empty());
}

TEST_F(ConsoleTest, RedirectAndCommandFiles)
{
    // "> file" sends the listing into a text file and nothing to the chat.
    EXPECT_TRUE(run("/help > out.txt").empty());
    std::string out = kvtest::read_file("out.txt");
    EXPECT_NE(out.find("/loadmod[/lm]  <modname.kvm>\n"), std::string::npos);
    // The temporary file beside the target must be gone once the listing is complete.
    EXPECT_FALSE(file_exists("out.txt.tmp"));

    // Mixes line endings, a leading slash, a blank line and leading spaces, to show what the
    // reader strips and what it passes on.
    kvtest::write_file("cmds.kvs", "# a comment\n"
                                   "echo one\r\n"
                                   "/echo two\n"
                                   "login kavo secret\n"
                                   "pass roompass\n"
                                   "nosuch thing\n"
                                   "\n"
                                   "   altimeter 1\n");
    options[OPT_ALTIMETER].value = 0;
    auto chat = run("/exec cmds.kvs");
    // Each line is shown before it runs, so "echo one" is followed by its output "one". For login
    // and pass only the command name is shown, which keeps the password out of the chat. "/echo
    // two" is shown but not run, because lines in a file carry no slash. The last line loses its
    // leading spaces and does run, as the option value proves.
    std::vector<std::string> expect = {"# a comment", "echo one",     "one", "/echo two",  "login",
                                       "pass",        "nosuch thing", "",    "altimeter 1"};
    EXPECT_EQ(chat, expect);
    EXPECT_EQ(options[OPT_ALTIMETER].value, 1);
    options[OPT_ALTIMETER].value = 0;

    EXPECT_EQ(run("/exec missing.kvs"), std::vector<std::string>{"Unable to open missing.kvs"});
    // A path that leaves the folder gets the same answer as a missing file, although ../cmds.kvs
    // is not the file written above.
    EXPECT_EQ(run("/exec ../cmds.kvs"), std::vector<std::string>{"Unable to open ../cmds.kvs"});
}

TEST_F(ConsoleTest, ServerLinesRunOnlyHarmlessCommands)
{
    // The export needs a folder to write to; without it the missing file below would prove nothing
    // about the refusal.
    mkdir_ifneeded("data/mod/x");
    testing::internal::CaptureStderr();
    // A refused command returns 1, the same code as an unknown one, and leaves a note on stderr
    // with its name.
    EXPECT_EQ(parse_api_cmd("exportworld x.kvm", CONSOLE_SERVER), 1);
    EXPECT_EQ(parse_api_cmd("exec cmds.kvs", CONSOLE_SERVER), 1);
    EXPECT_EQ(parse_api_cmd("quit", CONSOLE_SERVER), 1);
    // help may be harmless by itself, but with a redirect it would write a file, so the whole line
    // is refused.
    EXPECT_EQ(parse_api_cmd("help > notes.txt", CONSOLE_SERVER), 1);
    EXPECT_FALSE(file_exists("notes.txt"));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Refused server command: exportworld"), std::string::npos);
    EXPECT_FALSE(file_exists("data/mod/x.kvm"));
    // The `::` reaches the program's running flag past the fixture's method. It is still 1, so the
    // quit line did not stop the program.
    EXPECT_EQ(::run.load(), 1);

    lines.clear();
    EXPECT_EQ(parse_api_cmd("echo from server", CONSOLE_SERVER), 0);
    EXPECT_EQ(parse_api_cmd("altimeter", CONSOLE_SERVER), 0);
    // One line comes from echo and one from altimeter, which without an argument reports its
    // state.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].first, "from server");
}

TEST_F(ConsoleTest, ExportWorldGoesBelowTheWorldFolder)
{
    mkdir_ifneeded("data/mod/x");
    // The defaults are filled from the current bodies and joints before the mod world is set up.
    memcpy(default_bodies, bodies, sizeof(default_bodies));
    memcpy(default_joints, joints, sizeof(default_joints));
    init_mod_world_environment();
    world_t *w = get_mod_world();
    // The export writes kv_world, so the mod world is put in its place for the two commands and
    // the old one is put back before the files are read.
    world_t saved = kv_world;
    kv_world = *w;
    // A bare name is placed below data/mod, while a name that already starts with that folder is
    // not prefixed again.
    EXPECT_EQ(run("/exportworld mine.kvm"),
              std::vector<std::string>{"World information exported to data/mod/mine.kvm"});
    EXPECT_EQ(run("/exportrules data/mod/r.kvm"),
              std::vector<std::string>{"Game rules exported to data/mod/r.kvm"});
    kv_world = saved;
    EXPECT_NE(kvtest::read_file("data/mod/mine.kvm").find("player 0\r\n"), std::string::npos);
    // A match at position 0 means the rules file begins with this section, with CRLF line ends.
    EXPECT_EQ(kvtest::read_file("data/mod/r.kvm").rfind("gamerule\r\n", 0), 0u);
}

} // namespace

// "exec profile.kvs" inside profile.kvs once overflowed the stack at every
// start: files nest to a depth, then the next one is refused.
TEST_F(ConsoleTest, CommandFilesNestToALimit)
{
    // The file runs itself between its two echoes, so "in" is printed on the way down and "out" on
    // the way back up.
    kvtest::write_file("profile.kvs", "echo in\nexec profile.kvs\necho out\n");
    auto chat = run("/exec profile.kvs");
    size_t ins = 0, outs = 0;
    for (auto &l : chat) {
        ins += l == "in";
        outs += l == "out";
    }
    EXPECT_EQ(ins, (size_t)EXEC_DEPTH_LIMIT);
    // Equal counts show that each level carried on after the nested call, including the deepest
    // one, where that call was refused.
    EXPECT_EQ(outs, (size_t)EXEC_DEPTH_LIMIT);
    EXPECT_TRUE(shown(chat, "Command files nest deeper than 8: profile.kvs not run"));
    // The limit counts nesting, not files run one after another.
    kvtest::write_file("many.kvs", std::string("exec one.kvs\n") + std::string(20, ' ') +
                                       "exec one.kvs\nexec one.kvs\n");
    // Three calls at one level go over no limit. The second is indented by 20 spaces, which must
    // not matter.
    kvtest::write_file("one.kvs", "echo one\n");
    chat = run("/exec many.kvs");
    // The shown line "echo one" differs from its output "one", so only the actual runs are
    // counted.
    EXPECT_EQ(std::count(chat.begin(), chat.end(), std::string("one")), 3);
}

// A script's run_cmd once overwrote a shipped world and wrote files
// anywhere in the game folder: commands that write or read files by name,
// and redirects, are refused for scripts as for a server's RUN line.
TEST_F(ConsoleTest, ScriptLinesRunNoFileCommands)
{
    mkdir_ifneeded("data/mod");
    kvtest::write_file("cmds.kvs", "echo ran\n");
    testing::internal::CaptureStderr();
    // Short forms are listed next to full names because both must be caught. For loadmod,
    // savereplay and loadworldshader the argument decides: these names contain a path, with either
    // kind of slash.
    for (const char *line : {"exportworld classic.kvm", "ew x.kvm", "exportrules x.kvm",
                             "povshot x.pov", "savereplay ../x", "savereplay a\\b",
                             "lm ../../cmds.kvs", "lws /tmp/x.inc", "exec cmds.kvs",
                             "loadscript x.lua", "cacheflames", "invokecrash", "help > notes.txt"}) {
        lines.clear();
        EXPECT_EQ(parse_api_cmd(line, CONSOLE_SCRIPT), 1) << line;
        // cmds.kvs would print "ran", so this line appearing would mean that exec had run the file
        // despite its return code.
        for (auto &l : lines)
            EXPECT_NE(l.first, "ran") << line;
    }
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Refused script command: exportworld"), std::string::npos) << err;
    // The script wrote "lm", yet the message gives the full name, so the check works on the
    // resolved command.
    EXPECT_NE(err.find("Refused script command: loadmod"), std::string::npos) << err;
    EXPECT_NE(err.find("Refused script command: savereplay"), std::string::npos) << err;
    // The pickers' and the save window's commands run on a plain name.
    testing::internal::CaptureStderr();
    // The return codes are not checked, since two of the files do not exist. What counts is that
    // no refusal appears on stderr.
    for (const char *line : {"lm nothere.kvm", "lws nothere.inc", "savereplay kept"})
        parse_api_cmd(line, CONSOLE_SCRIPT);
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("Refused script command"), std::string::npos) << err;
    EXPECT_FALSE(file_exists("data/mod/classic.kvm"));
    EXPECT_FALSE(file_exists("data/mod/x.kvm"));
    EXPECT_FALSE(file_exists("notes.txt"));
    // What touches no file still runs.
    lines.clear();
    EXPECT_EQ(parse_api_cmd("echo from a script", CONSOLE_SCRIPT), 0);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().first, "from a script");
}
