/*
 * Checks settings from the text file up to the program-wide options and game rules: parsing and
 * rewriting key lines, applying a row's text to its option, and choosing the file that holds the
 * user's settings. The fixtures run each test in a temporary working folder, so relative names
 * such as in.cfg land there. Settings parks the globals it touches and puts them back, and
 * RuleSettings adds the rules, their locks and the world name. Many tests go through load, which
 * writes a file, opens it and applies it, and then save, which writes the options out and returns
 * the text. Both use the same store, so keys read by load come out again in save, in their old
 * places.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "config.h"
#include "font.h"
#include "kv_game.h"
#include "kv_localize.h"
#include "kv_particle.h"
#include "options.h"
#include "rules.h"
#include "sdl.h"
#include "sdl_sound.h"
#include "string_util.h"
#include "test_util.h"
#include "world_shader.h"
#include "world_shader_test_util.h"

using kvtest::read_file;
using kvtest::write_file;

namespace
{

// Splits at newlines. A last line without a newline still counts, and a final newline adds no
// empty entry, so the size can be compared with an exact number of written lines.
std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Index of the line that sets key, or -1.
int line_index(const std::string &text, const std::string &key)
{
    // The space after the key is part of the comparison, so "pain" doesn't match the line of
    // pain_default. With a repeated key the first line wins.
    std::vector<std::string> lines = lines_of(text);
    for (size_t i = 0; i < lines.size(); i++)
        if (lines[i].compare(0, key.size() + 1, key + " ") == 0)
            return (int)i;
    return -1;
}

// Compares whole lines, so a value that is merely a prefix of the written one doesn't pass.
bool has_line(const std::string &text, const std::string &line)
{
    for (const std::string &l : lines_of(text))
        if (l == line)
            return true;
    return false;
}

// ---- The file class

class ConfigFile : public ::testing::Test
{
  protected:
    ConfigFile() : cd(dir.path()) {}
    // Must stay declared before cd: members are built in declaration order, and the initializer of
    // cd already calls dir.path().
    kvtest::TempDir dir;
    kvtest::ChangeDir cd;
    Config cfg;

    // Folds the status of getKey into the text, so an absent key and a key without a value both
    // give "<missing>". If getKey reported success without writing the buffer, "untouched" would
    // show up.
    std::string get(const char *key)
    {
        char buf[CONFIG_FIELD] = "untouched";
        if (cfg.getKey(key, buf, sizeof buf) != 0)
            return "<missing>";
        return buf;
    }
};

// Each input line has its own difficulty: a comment, a repeated key, leading blanks with a tab and
// a carriage return, a key alone, an empty line, quotes inside quotes, and an unquoted last line
// without a newline.
TEST_F(ConfigFile, ReadsKeysAndCleanedValuesInFileOrder)
{
    write_file("a.cfg", "#comment \"x\"\n"
                        "width \"800\"\n"
                        "  height\t\"600\"   \r\n"
                        "fullscreen\n"
                        "\n"
                        "name \"with \"inner\" quotes\"\n"
                        "width \"1024\"\n"
                        "empty \"\"\n"
                        "last   plain words");
    ASSERT_EQ(cfg.open("a.cfg"), 0);
    // The second width replaces the value of the first but not its position: the saved file has
    // 1024 on the line before height.
    EXPECT_EQ(get("width"), "1024");
    EXPECT_EQ(get("height"), "600");
    // Just the outer pair of quotes is taken off; the inner pair belongs to the value and is saved
    // again without escaping.
    EXPECT_EQ(get("name"), "with \"inner\" quotes");
    EXPECT_EQ(get("last"), "plain words");
    // A key without a value is kept but reads as missing.
    EXPECT_EQ(get("fullscreen"), "<missing>");
    EXPECT_EQ(get("empty"), "<missing>");
    EXPECT_EQ(get("#comment"), "<missing>");

    ASSERT_EQ(cfg.saveAs("b.cfg"), 0);
    // Saving normalizes the text: one header line, the keys in order of first appearance, each
    // value in quotes. The comment and the empty line of the input are gone, because they were not
    // stored.
    EXPECT_EQ(read_file("b.cfg"), "#Automatically generated from Setup. Don't edit\n"
                                  "width \"1024\"\n"
                                  "height \"600\"\n"
                                  "fullscreen \"\"\n"
                                  "name \"with \"inner\" quotes\"\n"
                                  "empty \"\"\n"
                                  "last \"plain words\"\n");
}

TEST_F(ConfigFile, SetKeyReplacesInPlaceAndAppendsNewKeys)
{
    cfg.setKey("a", "1");
    cfg.setKey("b", "2");
    cfg.setKey("a", "3");
    // A null value is accepted and stored as an empty one, which is written as a pair of quotes.
    cfg.setKey("c", nullptr);
    ASSERT_EQ(cfg.saveAs("x.cfg"), 0);
    EXPECT_EQ(read_file("x.cfg"),
              "#Automatically generated from Setup. Don't edit\na \"3\"\nb \"2\"\nc \"\"\n");
}

TEST_F(ConfigFile, MissingFileKeepsStoreAndPath)
{
    cfg.setKey("kept", "yes");
    write_file("c.cfg", "other \"1\"\n");
    // Captured both to check the message and to keep the expected error out of the test output.
    testing::internal::CaptureStderr();
    EXPECT_EQ(cfg.open("nosuch.cfg"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "unable to open nosuch.cfg\n");
    EXPECT_EQ(get("kept"), "yes");
    // The remembered path is the one that failed: save creates it.
    ASSERT_EQ(cfg.save(), 0);
    EXPECT_TRUE(has_line(read_file("nosuch.cfg"), "kept \"yes\""));

    // Reading adds to what is stored.
    ASSERT_EQ(cfg.open("c.cfg"), 0);
    EXPECT_EQ(get("kept"), "yes");
    EXPECT_EQ(get("other"), "1");
}

TEST_F(ConfigFile, SaveAsLeavesTheRememberedPath)
{
    write_file("a.cfg", "k \"1\"\n");
    ASSERT_EQ(cfg.open("a.cfg"), 0);
    cfg.setKey("k", "2");
    ASSERT_EQ(cfg.saveAs("b.cfg"), 0);
    cfg.setKey("k", "3");
    // save goes to the path last given to open, so a.cfg gets the 3 while b.cfg keeps the 2 it was
    // written with.
    ASSERT_EQ(cfg.save(), 0);
    EXPECT_TRUE(has_line(read_file("a.cfg"), "k \"3\""));
    EXPECT_TRUE(has_line(read_file("b.cfg"), "k \"2\""));
}

TEST_F(ConfigFile, WriteFailuresAreReported)
{
    cfg.setKey("k", "1");
    testing::internal::CaptureStderr();
    // saveAs doesn't make missing parent folders; the failure comes back as 1, with the system's
    // reason in the message.
    EXPECT_EQ(cfg.saveAs("no/such/folder.cfg"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Unable to save no/such/folder.cfg: No such file or directory\n");
}

TEST_F(ConfigFile, LongKeysValuesAndLinesAreCut)
{
    std::string key(200, 'k'), value(300, 'v');
    cfg.setKey(key.c_str(), value.c_str());
    // Both fields are cut at 127 characters. The lookup cuts its key in the same way, so the
    // 200-character key and its first 127 characters find the same entry. Two long keys that
    // differ only after that point would therefore share one entry.
    EXPECT_EQ(get(key.c_str()), std::string(127, 'v'));
    EXPECT_EQ(get(key.substr(0, 127).c_str()), std::string(127, 'v'));

    // The size given by the caller limits the copy as well: four bytes hold three characters and
    // the terminator. A shortened value still counts as success.
    char small[4] = "xyz";
    EXPECT_EQ(cfg.getKey(key.c_str(), small, sizeof small), 0);
    EXPECT_STREQ(small, "vvv");

    // A line over 1023 characters is read as more than one line.
    write_file("long.cfg", "first \"" + std::string(2000, 'a') + "\"\nafter \"ok\"\n");
    ASSERT_EQ(cfg.open("long.cfg"), 0);
    // The long line has 2008 characters, so its value is split over two reads. The first piece
    // holds the key and enough of the value to fill the 127 characters. The rest starts with the
    // letter a and can't disturb "first", and "after" still begins on a line of its own.
    EXPECT_EQ(get("first"), std::string(127, 'a'));
    EXPECT_EQ(get("after"), "ok");
}

// ---- Settings rows and the user settings

// Options, sound categories, the text table and the settings store are
// program-wide; each test starts from the built-in values in a fresh
// working folder with its own save-games folder.
class Settings : public ::testing::Test
{
  protected:
    Settings() : cd(dir.path()) {}

    void SetUp() override
    {
        // The startup values are copied, not assumed, so reset_options and TearDown put back
        // exactly what the program began with.
        for (int i = 0; i < NUM_OPTIONS; i++)
            saved_options[i] = options[i].value;
        for (int i = 0; i < NUM_SOUND_CATS; i++)
            saved_cats[i] = sound_cats[i];
        // The text is copied because the pointer from getenv may become invalid once setenv
        // changes the variable. The flag keeps an unset variable apart from one set to an empty
        // text.
        const char *xdg = getenv("XDG_DATA_HOME");
        had_xdg = xdg != nullptr;
        if (xdg)
            old_xdg = xdg;
        // Points the save-games folder into the temporary one, so that no test reads or overwrites
        // the real settings of whoever runs it.
        setenv("XDG_DATA_HOME", (dir.path() + "/xdg").c_str(), 1);
        // The old store is only set aside. Tests may delete and replace config freely, since
        // TearDown deletes whichever one is current and then restores this pointer.
        old_config = config;
        config = new Config();
        // Without a text table by default; a test of the language row installs its own.
        old_localization = localization;
        localization = nullptr;
        set_option_modified(false);
        set_custom_world_shader_filename("");
        req_reloadGrapicsEngine = 0;
    }

    void TearDown() override
    {
        reset_options();
        for (int i = 0; i < NUM_SOUND_CATS; i++)
            sound_cats[i] = saved_cats[i];
        if (had_xdg)
            setenv("XDG_DATA_HOME", old_xdg.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        delete config;
        config = old_config;
        // This store isn't set aside in SetUp, so it is dropped and the next test starts without
        // one. Deleting a null pointer is harmless when the test opened no shop settings.
        delete rorazuzu_config;
        rorazuzu_config = nullptr;
        localization = old_localization;
        set_option_modified(false);
        kvtest::drop_world_shader_reload();
        req_reloadGrapicsEngine = 0;
    }

    // Also used between the cases of a table, so that one case doesn't color the next. Clearing
    // the modified flag matters as much as the values: while it is set, the effects row leaves its
    // five options alone.
    void reset_options()
    {
        for (int i = 0; i < NUM_OPTIONS; i++)
            options[i].value = saved_options[i];
        set_option_modified(false);
    }

    // Opens text as the settings file and applies it.
    void load(const std::string &text)
    {
        // Opening adds to the store, so keys from an earlier load in the same test remain. A test
        // that needs an empty store has to replace config first.
        write_file("in.cfg", text);
        // A failed ASSERT leaves just this helper, not the test that called it, and it compiles
        // only because load returns void.
        ASSERT_EQ(config->open("in.cfg"), 0);
        load_configuration();
    }

    // Goes through save_configuration, so the current option values are put into the store before
    // it is written. It uses EXPECT because ASSERT can't be used in a function that returns a
    // value.
    std::string save()
    {
        EXPECT_EQ(save_configuration("out.cfg"), 0);
        return read_file("out.cfg");
    }

    std::string setup_text(int id)
    {
        char buf[256];
        EXPECT_EQ(get_setup_value(id, buf, sizeof buf), 0);
        return buf;
    }

    // Must match the folder set in SetUp: the value of XDG_DATA_HOME, then the program's own
    // folder. It builds the name and creates nothing.
    std::string personal(const char *file) { return dir.path() + "/xdg/Kavoslam/" + file; }

    kvtest::TempDir dir;
    kvtest::ChangeDir cd;
    int saved_options[NUM_OPTIONS];
    sound_cat_t saved_cats[NUM_SOUND_CATS];
    bool had_xdg = false;
    std::string old_xdg;
    Config *old_config = nullptr;
    Localize *old_localization = nullptr;
};

TEST(SetupTables, RowsKeysAndEnds)
{
    // Other tests use a row's number both as its id and as an index into the table, so the two
    // must agree. ASSERT stops at the first bad row, before a null key is used further on.
    for (int i = 0; i < NUM_SETUPS; i++) {
        ASSERT_EQ(setups[i].id, i);
        ASSERT_NE(setups[i].key, nullptr);
        EXPECT_STREQ(setups[i].desc, "");
    }
    // The table has one more row than NUM_SETUPS: its id is the number of real rows and its null
    // key marks the end.
    EXPECT_EQ(setups[NUM_SETUPS].id, 65);
    EXPECT_EQ(setups[NUM_SETUPS].key, nullptr);
    EXPECT_STREQ(setups[3].key, "volume");
    EXPECT_STREQ(setups[3].label, "Effects Volume");
    EXPECT_EQ(setups[3].kind, 3);
    EXPECT_STREQ(setups[8].key, "autosave_rpl");
    EXPECT_STREQ(setups[12].label, "    Fluid Blood");
    EXPECT_STREQ(setups[41].key, "customworldshader");
    EXPECT_STREQ(setups[61].key, "shopnews");
    EXPECT_STREQ(setups[64].key, "systemcursor");

    // The order is part of the check: the position of a key in this list must be its row id.
    const char *rule_keys[] = {"mod",
                               "matchframes",
                               "turnframes",
                               "flags",
                               "grip",
                               "dismemberment",
                               "fracture",
                               "disqualification",
                               "dqtimeout",
                               "dqflag",
                               "dismemberthreshold",
                               "fracturethreshold",
                               "pointthreshold",
                               "winpoint",
                               "dojotype",
                               "dojosize",
                               "engagedistance",
                               "engageheight",
                               "engagerotation",
                               "engagespace",
                               "engageplayerpos",
                               "engageplayerrot",
                               "damage",
                               "gravity",
                               "sumo",
                               "rpg",
                               "maxcontacts"};
    for (int i = 0; i < NUM_GAMERULE_ROWS; i++) {
        EXPECT_EQ(gamerules[i].id, i);
        EXPECT_STREQ(gamerules[i].key, rule_keys[i]);
        EXPECT_EQ(gamerules[i].kind, 0);
    }
    EXPECT_EQ(gamerules[NUM_GAMERULE_ROWS].key, nullptr);
    EXPECT_STREQ(rorazuzu_setups[0].key, "newshopitem");
    EXPECT_STREQ(rorazuzu_setups[0].label, "Rorazuzu has new item");
    EXPECT_EQ(rorazuzu_setups[1].key, nullptr);
}

TEST_F(Settings, RowsSaveTheirTexts)
{
    // An option value goes in and the row's text comes out. Of the frame rates tried, 60 and 75
    // keep their number, while 144 is written as 30.
    struct {
        int option, value;
        int row;
        const char *text;
    } cases[] = {
        {OPT_FRAMERATE, 75, 10, "75"},   {OPT_FRAMERATE, 60, 10, "60"},
        {OPT_FRAMERATE, 144, 10, "30"},  {OPT_FRAMERATE, 30, 10, "30"},
        {OPT_MUSICVOLUME, 77, 4, "77"},  {OPT_NEWSHOPITEM, 42, 61, "42"},
        {OPT_MEMSIZE, 5000, 38, "5000"}, {OPT_CHATTOGGLE, 96, 5, "96"},
        {OPT_HIGHDPI, 1, 62, "1"},       {OPT_MATCHMAKERX, 50, 33, "50"},
        {OPT_MATCHMAKERY, 20, 34, "20"}, {OPT_JOINTOBJOPACITY, 60, 63, "60"},
    };
    for (const auto &c : cases) {
        reset_options();
        options[c.option].value = c.value;
        EXPECT_EQ(setup_text(c.row), c.text) << setups[c.row].key;
    }

    reset_options();
    // While the matchmaker is hidden its rows give 0 and 100 in place of the stored 50 and 20, so
    // the position in the options isn't what gets saved.
    options[OPT_MATCHMAKERHIDDEN].value = 1;
    options[OPT_MATCHMAKERX].value = 50;
    options[OPT_MATCHMAKERY].value = 20;
    EXPECT_EQ(setup_text(33), "0");
    EXPECT_EQ(setup_text(34), "100");

    // The high-dpi drawable is twice the window size in points.
    options[OPT_HIGHDPI].value = 1;
    // The texts are in points: 2560 / 2 gives 1280, and 1441 / 2 gives 720 because the integer
    // division drops the half.
    options[OPT_WIDTH].value = 2560;
    options[OPT_HEIGHT].value = 1441;
    EXPECT_EQ(setup_text(25), "1280");
    EXPECT_EQ(setup_text(26), "720");

    // An id outside the table returns 1 and empties the buffer. The "x" is put back before the
    // second call so that it can't pass on the result of the first.
    char buf[8] = "x";
    EXPECT_EQ(get_setup_value(65, buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "");
    strcpy(buf, "x");
    EXPECT_EQ(get_setup_value(-1, buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "");
    // The width is still 2560 with high-dpi on, so the text is "1280"; three bytes leave room for
    // "12" and the terminator, and the call still succeeds.
    char tiny[3];
    EXPECT_EQ(get_setup_value(25, tiny, sizeof tiny), 0);
    EXPECT_STREQ(tiny, "12");
}

TEST_F(Settings, TextsAreAppliedByEachRowsRule)
{
    // Rows differ in how they treat an odd number. The music volume is clamped, so 200 becomes 128
    // and -1 becomes 0. Widths of 319 and 7681 are refused, which leaves 1280 and asks for no
    // reload. The background click turns 5 into 1, while the chat focus takes 2 as 0. Rows 56, 58
    // and 62 leave their option as it was; high-dpi is set through row 39 instead.
    struct {
        int row;
        const char *text;
        int option;
        int value;  // the option afterwards
        int reload; // graphics-reload requests made
    } cases[] = {
        {1, "7", OPT_MOUSEBUTTONS, 7, 0},    {1, "junk", OPT_MOUSEBUTTONS, 0, 0},
        {2, "5", OPT_BACKGROUNDCLICK, 1, 0}, {2, "-3", OPT_BACKGROUNDCLICK, 0, 0},
        {3, "64", OPT_SOUNDVOLUME, 64, 0},   {4, "200", OPT_MUSICVOLUME, 128, 0},
        {4, "-1", OPT_MUSICVOLUME, 0, 0},    {6, "2", OPT_CHATFOCUS, 0, 0},
        {6, "1", OPT_CHATFOCUS, 1, 0},       {7, "1", OPT_FULLSCREEN, 1, 1},
        {8, "0", OPT_AUTOSAVE, 0, 0},        {10, "75", OPT_FRAMERATE, 75, 0},
        {10, "60", OPT_FRAMERATE, 60, 0},    {10, "144", OPT_FRAMERATE, 30, 0},
        {11, "1", OPT_SHADERS, 1, 1},        {11, "0", OPT_SHADERS, 0, 1},
        {12, "0", OPT_FLUID, 0, 1},          {12, "1", OPT_FLUID, 1, 0},
        {17, "1", OPT_RAYTRACING, 1, 1},     {23, "1", OPT_BODYTEXTURES, 1, 0},
        {24, "0", OPT_NORELOAD, 0, 0},       {25, "1920", OPT_WIDTH, 1920, 1},
        {25, "319", OPT_WIDTH, 1280, 0},     {25, "7681", OPT_WIDTH, 1280, 0},
        {26, "100", OPT_HEIGHT, 720, 0},     {26, "4320", OPT_HEIGHT, 4320, 1},
        {28, "9", OPT_REPLAYCACHE, 2, 0},    {29, "0", OPT_CHATCACHE, 2, 0},
        {30, "-1", OPT_FILESORT, 0, 0},      {38, "-3", OPT_MEMSIZE, 0, 0},
        {38, "5000", OPT_MEMSIZE, 5000, 0},  {39, "1", OPT_HIGHDPI, 1, 1},
        {42, "0", OPT_AUTOUPDATE, 0, 0},     {47, "7", OPT_OBJSHADOW, 2, 0},
        {47, "-7", OPT_OBJSHADOW, 0, 0},     {53, "1", OPT_BLOOD, 1, 0},
        {56, "1", OPT_BORDERLESS, 0, 0},     {58, "0", OPT_DPIAWARENESS, 1, 0},
        {62, "1", OPT_HIGHDPI, 0, 0},        {61, "42", OPT_NEWSHOPITEM, 42, 0},
        {64, "3", OPT_SYSTEMCURSOR, 3, 0},
    };
    for (const auto &c : cases) {
        reset_options();
        // Set to zero for each case because the requests are counted: the expected number is what
        // this one call added.
        req_reloadGrapicsEngine = 0;
        set_setup_value(c.row, c.text, true);
        EXPECT_EQ(options[c.option].value, c.value) << setups[c.row].key << " " << c.text;
        EXPECT_EQ(req_reloadGrapicsEngine, c.reload) << setups[c.row].key << " " << c.text;
    }

    // Shaders already on stay on and still ask for a rebuild.
    reset_options();
    req_reloadGrapicsEngine = 0;
    options[OPT_SHADERS].value = 1;
    set_setup_value(11, "1", true);
    EXPECT_EQ(options[OPT_SHADERS].value, 1);
    EXPECT_EQ(req_reloadGrapicsEngine, 1);

    reset_options();
    // Ids beyond either end of the table and a null text are ignored. The loop compares all
    // options, not just the width, to show that nothing else moved.
    set_setup_value(65, "1", true);
    set_setup_value(-1, "1", true);
    set_setup_value(25, nullptr, true);
    for (int i = 0; i < NUM_OPTIONS; i++)
        EXPECT_EQ(options[i].value, saved_options[i]) << options[i].name;
}

TEST_F(Settings, EffectsRowSetsTheFiveUnlessOneWasChanged)
{
    const int five[] = {OPT_PARTICLES, OPT_TRAILS, OPT_HAIR, OPT_OBJ, OPT_WORLDSHADER};
    // Level 0 switches the five off, levels 1 and 2 switch them on, and level 3 leaves them alone.
    // Texts outside the range are clamped first: "-5" acts as 0 and "9" as 3.
    struct {
        const char *text;
        int effects;
        int each; // -1: left as they were (all 1 by default)
    } cases[] = {{"0", 0, 0}, {"-5", 0, 0}, {"1", 1, 1}, {"2", 2, 1}, {"3", 3, -1}, {"9", 3, -1}};
    for (const auto &c : cases) {
        reset_options();
        // One of the five starts at 0, so that "left alone" can be told from "set to 1". With "3"
        // trails stays 0 and the others stay 1; with "1" all five become 1.
        options[OPT_TRAILS].value = 0;
        set_setup_value(32, c.text, true);
        EXPECT_EQ(options[OPT_EFFECTS].value, c.effects) << c.text;
        for (int opt : five) {
            int unchanged = opt == OPT_TRAILS ? 0 : 1;
            EXPECT_EQ(options[opt].value, c.each < 0 ? unchanged : c.each)
                << c.text << " " << options[opt].name;
        }
    }

    // An effect row read first marks the frame, and effects then leaves
    // the five alone.
    reset_options();
    // Row 19 is trails. Without the flag it sets, the effects level 2 below would turn trails back
    // on. In a settings file the order of these keys therefore matters.
    set_setup_value(19, "0", true);
    EXPECT_TRUE(is_option_modified());
    set_setup_value(32, "2", true);
    EXPECT_EQ(options[OPT_TRAILS].value, 0);
    EXPECT_EQ(options[OPT_HAIR].value, 1);
}

// A settings file with a window width, a height below the minimum, an
// unknown frame rate and a key that no row knows.
TEST_F(Settings, LoadClampsAndKeepsUnknownKeysInPlace)
{
    load("#Automatically generated from Setup. Don't edit\n"
         "width \"1920\"\n"
         "mystery \"keep me\"\n"
         "height \"100\"\n"
         "framerate \"144\"\n");
    EXPECT_EQ(options[OPT_WIDTH].value, 1920);
    // 100 is below the smallest height, so the option stays at 720. The saved line then carries
    // 720 too: the refused number doesn't survive in the file.
    EXPECT_EQ(options[OPT_HEIGHT].value, 720);
    EXPECT_EQ(options[OPT_FRAMERATE].value, 30);
    // The window is made after loading, with these values.
    EXPECT_EQ(req_reloadGrapicsEngine, 0);

    std::vector<std::string> lines = lines_of(save());
    ASSERT_GE(lines.size(), 5u);
    // The header in the file was skipped as a comment on reading and is written anew, so it
    // appears once.
    EXPECT_EQ(lines[0], "#Automatically generated from Setup. Don't edit");
    EXPECT_EQ(lines[1], "width \"1920\"");
    EXPECT_EQ(lines[2], "mystery \"keep me\"");
    EXPECT_EQ(lines[3], "height \"720\"");
    EXPECT_EQ(lines[4], "framerate \"30\"");
    // Every other row follows in table order, then the sound categories.
    EXPECT_EQ(lines[5], "language \"\"");
    EXPECT_EQ(lines[6], "mousebuttons \"3\"");
    // One header, 65 rows, the unknown key, and two lines for each sound category: the category
    // itself and its default. Keys already in the file are rewritten in place and add nothing. No
    // game-rule line is in the sum.
    EXPECT_EQ(lines.size(), 1u + 65u + 1u + 2u * NUM_SOUND_CATS);
    EXPECT_EQ(lines.back(), "swoosh_default \"0\"");
}

TEST_F(Settings, KeyWithoutValueLeavesTheOptionAlone)
{
    // Set to 1 beforehand so that reading the bare key as 0 would show. The store reports such a
    // key as missing, and its row isn't applied.
    options[OPT_FULLSCREEN].value = 1;
    load("width \"800\"\nfullscreen\n");
    EXPECT_EQ(options[OPT_WIDTH].value, 800);
    EXPECT_EQ(options[OPT_FULLSCREEN].value, 1);
}

// While sound is still off the effective volume reads 0; the first start
// must not save that 0 as the volume for good.
TEST_F(Settings, FirstStartSavesTheStoredVolume)
{
    // The test means something only with sound off, so it stops here if that isn't so.
    ASSERT_EQ(options[OPT_SOUND].value, 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(open_user_configuration(), 1);
    std::string err = testing::internal::GetCapturedStderr();
    // The three places are tried in this order: the personal folder, custom.cfg in the working
    // folder, then default.cfg. When none opens, the call returns 1 and writes default.cfg from
    // the current options.
    EXPECT_NE(err.find("unable to open " + personal("custom.cfg")), std::string::npos);
    EXPECT_NE(err.find("unable to open custom.cfg"), std::string::npos);
    EXPECT_NE(err.find("unable to open default.cfg"), std::string::npos);

    std::string text = read_file("default.cfg");
    EXPECT_TRUE(has_line(text, "volume \"128\"")) << text;
    EXPECT_TRUE(has_line(text, "musicvolume \"40\""));

    // The first start also leaves the store filled, so applying it overwrites the 5 with the
    // stored 128.
    options[OPT_SOUNDVOLUME].value = 5;
    load_configuration();
    EXPECT_EQ(options[OPT_SOUNDVOLUME].value, 128);

    // Sound is still off here, and yet the option's own 70 is saved and not the effective 0.
    options[OPT_SOUNDVOLUME].value = 70;
    EXPECT_TRUE(has_line(save(), "volume \"70\""));
}

TEST_F(Settings, UserSettingsAreReadFromTheFirstFileThatOpens)
{
    write_file("default.cfg", "width \"900\"\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(open_user_configuration(), 0);
    testing::internal::GetCapturedStderr();
    load_configuration();
    EXPECT_EQ(options[OPT_WIDTH].value, 900);

    write_file("custom.cfg", "width \"800\"\n");
    // Drops the store that still holds 900 and leaves none at all: open_user_configuration has to
    // make one itself. Further down it is given an existing, empty store instead.
    delete config;
    config = nullptr;
    testing::internal::CaptureStderr();
    EXPECT_EQ(open_user_configuration(), 0);
    testing::internal::GetCapturedStderr();
    load_configuration();
    EXPECT_EQ(options[OPT_WIDTH].value, 800);

    // Made one level at a time because mkdir doesn't create parents, and the personal file needs
    // its folder to exist before it is written.
    mkdir((dir.path() + "/xdg").c_str(), 0755);
    mkdir((dir.path() + "/xdg/Kavoslam").c_str(), 0755);
    write_file(personal("custom.cfg"), "width \"700\"\n");
    delete config;
    config = new Config();
    EXPECT_EQ(open_user_configuration(), 0);
    load_configuration();
    EXPECT_EQ(options[OPT_WIDTH].value, 700);
    // The chain stops at the first file: the others were not read.
    char buf[CONFIG_FIELD];
    // Opening a file adds to the store, so reading custom.cfg or default.cfg afterwards would have
    // replaced 700 with 800 or 900.
    EXPECT_EQ(config->getKey("width", buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "700");
}

TEST_F(Settings, PersonalOptionChoosesTheFolderWithFallback)
{
    // The personal option is still at its startup value here, so the file goes to the save-games
    // folder. The test hasn't made that folder; saving does.
    options[OPT_WIDTH].value = 1000;
    EXPECT_EQ(save_user_configuration("custom.cfg"), 0);
    EXPECT_TRUE(has_line(read_file(personal("custom.cfg")), "width \"1000\""));
    // An empty read stands for no file: nothing was written to the working folder as well.
    EXPECT_FALSE(kvtest::read_file("custom.cfg").size());

    EXPECT_EQ(save_user_configuration("temp.cfg"), 0);
    EXPECT_TRUE(has_line(read_file(personal("temp.cfg")), "width \"1000\""));

    // With the option off the save goes to the working folder, and the personal copy keeps its
    // older 1000. The two files can thus differ, and the personal one comes first when the
    // settings are next opened.
    options[OPT_PERSONAL].value = 0;
    options[OPT_WIDTH].value = 1100;
    EXPECT_EQ(save_user_configuration("custom.cfg"), 0);
    EXPECT_TRUE(has_line(read_file("custom.cfg"), "width \"1100\""));
    EXPECT_TRUE(has_line(read_file(personal("custom.cfg")), "width \"1000\""));

    // A save-games folder that cannot be made: the working folder instead.
    options[OPT_PERSONAL].value = 1;
    options[OPT_WIDTH].value = 1200;
    // A plain file stands where the folder's parent would be, so creating the folder fails even
    // for a user with full rights.
    write_file("blocker", "");
    setenv("XDG_DATA_HOME", (dir.path() + "/blocker").c_str(), 1);
    testing::internal::CaptureStderr();
    // The result is still 0 because the second place worked; only the message on stderr tells of
    // the first failure.
    EXPECT_EQ(save_user_configuration("custom.cfg"), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Unable to save"), std::string::npos);
    EXPECT_TRUE(has_line(read_file("custom.cfg"), "width \"1200\""));
}

TEST_F(Settings, SoundCategoriesTakeOnlyZeroOrOne)
{
    load("pain \"0\"\npain_default \"1\"\nhit \"2\"\nhit_default \"yes\"\nmenu \"1\"\n");
    // Entries 12, 7 and 10 are pain, hit and menu. "2" and "yes" are neither 0 nor 1, so hit keeps
    // the values it had, 1 and 0, and these are what the save writes.
    EXPECT_EQ(sound_cats[12].enabled, 0);
    EXPECT_EQ(sound_cats[12].keep_default, 1);
    EXPECT_EQ(sound_cats[7].enabled, 1);
    EXPECT_EQ(sound_cats[7].keep_default, 0);
    EXPECT_EQ(sound_cats[10].enabled, 1);

    sound_cats[16].keep_default = 1;
    std::string text = save();
    EXPECT_TRUE(has_line(text, "pain \"0\""));
    EXPECT_TRUE(has_line(text, "pain_default \"1\""));
    EXPECT_TRUE(has_line(text, "hit \"1\""));
    EXPECT_TRUE(has_line(text, "hit_default \"0\""));
    EXPECT_TRUE(has_line(text, "swoosh_default \"1\""));
    // Categories normally come after the setting rows. Here pain was in the loaded file and keeps
    // its early place, while volume wasn't and is appended.
    EXPECT_LT(line_index(text, "pain"), line_index(text, "volume"));
}

TEST_F(Settings, CustomWorldShaderRoundTrips)
{
    load("customworldshader \"data/shader/dusk.inc\"\n");
    // The configured name and the one in use are read through separate functions, and both must
    // follow the loaded row.
    EXPECT_STREQ(get_custom_world_shader_filename(), "data/shader/dusk.inc");
    EXPECT_STREQ(get_world_shader_filename(), "data/shader/dusk.inc");
    EXPECT_TRUE(has_line(save(), "customworldshader \"data/shader/dusk.inc\""));

    std::string long_name(300, 'n');
    // The name is cut at 255 characters, and setting an empty name afterwards clears it again.
    set_custom_world_shader_filename(long_name.c_str());
    EXPECT_EQ(std::string(get_custom_world_shader_filename()), long_name.substr(0, 255));
    set_custom_world_shader_filename("");
    EXPECT_STREQ(get_world_shader_filename(), "");
}

TEST_F(Settings, LanguageRowLoadsTheFileAndSavesItsPath)
{
    // A local table stands in for the program-wide one; it must be unhooked before this function
    // returns.
    Localize loc;
    localization = &loc;
    mkdir("data", 0755);
    mkdir("data/language", 0755);
    write_file("data/language/test.txt", "");

    load("language \"data/language/test.txt\"\n");
    EXPECT_EQ(options[OPT_LANGUAGE].value, 1);
    EXPECT_TRUE(has_line(save(), "language \"data/language/test.txt\""));

    testing::internal::CaptureStderr();
    // The path lies in the language folder, but there is no such file: the option goes to 0 and
    // the row's text becomes empty, so the old path isn't saved again.
    set_setup_value(0, "data/language/none.txt", true);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(options[OPT_LANGUAGE].value, 0);
    EXPECT_EQ(setup_text(0), "");

    // An empty text changes nothing.
    options[OPT_LANGUAGE].value = 1;
    set_setup_value(0, "", true);
    EXPECT_EQ(options[OPT_LANGUAGE].value, 1);

    // Only a file of the language folder; a FIFO there is refused rather
    // than waited on.
    write_file("outside.txt", "Quit Raus\n");
    ASSERT_EQ(mkfifo("data/language/fifo.txt", 0644), 0);
    load("language \"data/language/test.txt\"\n");
    // The paths tried are an absolute one, one that climbs out at the start, one in the working
    // folder, one that climbs out after a proper beginning, and the folder itself without a file
    // name. A refused path leaves the current language in place, unlike a missing file, which
    // switches it off.
    for (const char *path : {"/etc/passwd", "../../../tmp/x", "outside.txt",
                             "data/language/../../outside.txt", "data/language/"}) {
        testing::internal::CaptureStderr();
        set_setup_value(0, path, true);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("Refused language file ") + path + "\n");
        EXPECT_EQ(setup_text(0), "data/language/test.txt") << path;
    }
    testing::internal::CaptureStderr();
    // The name passes the folder check, so this ends like a file that can't be read: the option
    // goes to 0 and the former language isn't kept.
    set_setup_value(0, "data/language/fifo.txt", true);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(options[OPT_LANGUAGE].value, 0);
    // loc is destroyed when this function ends, before TearDown runs, so the global must not point
    // at it any longer.
    localization = nullptr;
}

TEST_F(Settings, ShopSettingsAreCreatedAndRewritten)
{
    const char *path = "data/script/rorazuzu/rorazuzu.cfg";
    testing::internal::CaptureStderr();
    // Returns 1 because there was no file, then creates it from the option. The test made no
    // folders, so the call has to make them too.
    EXPECT_EQ(open_shop_configuration(), 1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_file(path),
              "#Automatically generated from Setup. Don't edit\nnewshopitem \"1\"\n");

    options[OPT_NEWSHOPITEM].value = 7;
    EXPECT_EQ(save_shop_configuration(), 0);
    EXPECT_TRUE(has_line(read_file(path), "newshopitem \"7\""));

    // The file's value is not read back into the option.
    delete rorazuzu_config;
    rorazuzu_config = nullptr;
    options[OPT_NEWSHOPITEM].value = 3;
    EXPECT_EQ(open_shop_configuration(), 0);
    EXPECT_EQ(options[OPT_NEWSHOPITEM].value, 3);
}

TEST_F(Settings, HighDpiModeFillsTheFontSlots)
{
    // The font table must exist before the mode is set, because the mode fills its slots.
    InitKVFonts();
    options[OPT_HIGHDPI].value = 1;
    // With high-dpi on, slot i holds 10 + i, so the first holds 10, and the call returns 19. With
    // it off the same slots get the lower numbers, such as 2 for MEDIUM, and the call returns 9.
    EXPECT_EQ(set_highdpi_mode(false), 19);
    for (int i = 0; i < KV_FONT_SLOTS; i++)
        EXPECT_EQ(KV_FONTS->slot[i], 10 + i);
    EXPECT_EQ(KV_FONTS->count, 10);
    options[OPT_HIGHDPI].value = 0;
    EXPECT_EQ(set_highdpi_mode(false), 9);
    EXPECT_EQ(KV_FONTS->slot[MEDIUM], 2);
    EXPECT_EQ(KV_FONTS->slot[BIGGER], 9);
}

// The game-rule rows: the configured rules, the locks and the world named
// on the command line are program-wide, so each test gets them back.
class RuleSettings : public Settings
{
  protected:
    void SetUp() override
    {
        // The override hides the base version, so it has to be called by hand, and first: the
        // store and the folders are set up there.
        Settings::SetUp();
        saved_rules = cfg_game_rules;
        memcpy(saved_locks, preset_gamerules, sizeof saved_locks);
        memcpy(saved_mod_file, mod_file, sizeof saved_mod_file);
        // Emptied because a world named on the command line wins over the one in a settings file
        // and would decide the mod tests.
        mod_file[0] = 0;
        init_game_rules(0, &cfg_game_rules);
    }
    void TearDown() override
    {
        cfg_game_rules = saved_rules;
        memcpy(preset_gamerules, saved_locks, sizeof saved_locks);
        memcpy(mod_file, saved_mod_file, sizeof saved_mod_file);
        // Last, in the reverse order of SetUp: the rule state goes back before the base puts back
        // the options and the store.
        Settings::TearDown();
    }
    game_rules_t saved_rules;
    int saved_locks[NUM_RULE_IDS];
    char saved_mod_file[sizeof mod_file];
};

// Row id of a game-rule key.
static int rule_row(const char *key)
{
    for (int id = 0; id < NUM_GAMERULE_ROWS; id++)
        if (strcmp(gamerules[id].key, key) == 0)
            return id;
    // Marks the test as failed and goes on, since ASSERT can't be used in a function that returns
    // a value.
    ADD_FAILURE() << key;
    return -1;
}

TEST_F(RuleSettings, TurnFramesGravitySumoAndFlagBits)
{
    game_rules_t &r = cfg_game_rules;
    set_gamerule_value(rule_row("turnframes"), "10,20,30", false);
    ASSERT_EQ(r.numturnframes, 3);
    EXPECT_EQ(r.turnframes[0], 10);
    EXPECT_EQ(r.turnframes[2], 30);

    std::string forty;
    // Forty entries are offered and 32 fit; the rest are dropped, so the last one kept is 32.
    for (int i = 1; i <= 40; i++)
        forty += (i > 1 ? "," : "") + std::to_string(i);
    set_gamerule_value(rule_row("turnframes"), forty.c_str(), false);
    ASSERT_EQ(r.numturnframes, 32);
    EXPECT_EQ(r.turnframes[31], 32);
    EXPECT_EQ(std::string(get_game_rule("turnframes", 0, &r)).substr(0, 8), "1,2,3,4,");

    set_gamerule_value(rule_row("gravity"), "0 -5 -20", false);
    EXPECT_FLOAT_EQ(r.gravity[1], -5.0f);
    EXPECT_FLOAT_EQ(r.gravity[2], -20.0f);
    // Two numbers don't make a vector: all three components go back to 0, 0 and -9.82, and the -5
    // and -20 set just before are not kept.
    set_gamerule_value(rule_row("gravity"), "1 2", false);
    EXPECT_FLOAT_EQ(r.gravity[0], 0.0f);
    EXPECT_FLOAT_EQ(r.gravity[1], 0.0f);
    EXPECT_FLOAT_EQ(r.gravity[2], -9.82f);

    set_gamerule_value(rule_row("sumo"), "1", false);
    EXPECT_EQ(r.sumo, 1);
    set_gamerule_value(rule_row("sumo"), "5", false);
    EXPECT_EQ(r.sumo, 0);

    // Starts from no flags so that the exact set can be compared. The grip row works in reverse:
    // "0" sets the no-grip bit and "1" clears it. A disqualification of "2" sets no bit.
    r.flags = 0;
    set_gamerule_value(rule_row("grip"), "0", false);
    set_gamerule_value(rule_row("dismemberment"), "1", false);
    set_gamerule_value(rule_row("fracture"), "1", false);
    set_gamerule_value(rule_row("disqualification"), "2", false);
    EXPECT_EQ(r.flags, RULE_FLAG_NOGRIP | RULE_FLAG_DISMEMBER | RULE_FLAG_FRACTURE);
    set_gamerule_value(rule_row("grip"), "1", false);
    EXPECT_EQ(r.flags & RULE_FLAG_NOGRIP, 0);

    // Plain numbers land in their own fields; rpg is not applied.
    set_gamerule_value(rule_row("dojosize"), "300", false);
    set_gamerule_value(rule_row("maxcontacts"), "20", false);
    // The old value is remembered because the row must leave it alone, whatever it was.
    int rpg = r.rpg;
    set_gamerule_value(rule_row("rpg"), "1", false);
    EXPECT_EQ(r.dojosize, 300);
    EXPECT_EQ(r.maxcontacts, 20);
    EXPECT_EQ(r.rpg, rpg);
}

// The settings rows take the bounds the keyword and NEWGAME readers take,
// so that the NEWGAME line of a game started from them reads back to itself.
TEST_F(RuleSettings, RowsAreBoundedAsTheOtherReaders)
{
    game_rules_t &r = cfg_game_rules;
    // Turn frames end up between 1 and 500, even when the text is too large for a 32-bit integer,
    // and contacts between 8 and 128. Sumo takes -1 as 0.
    struct {
        const char *key, *value;
        int want;
    } cases[] = {
        {"turnframes", "-5", 1},          {"turnframes", "0", 1},
        {"turnframes", "2147483647", 500}, {"turnframes", "99999999999", 500},
        {"turnframes", "20", 20},         {"maxcontacts", "2", 8},
        {"maxcontacts", "1000", 128},     {"sumo", "-1", 0},
    };
    for (const auto &c : cases) {
        set_gamerule_value(rule_row(c.key), c.value, true);
        EXPECT_EQ(atoi(get_game_rule(c.key, 0, &r)), c.want) << c.key << " " << c.value;
        // The keyword reader gives the same.
        game_rules_t keyword;
        // A local struct starts with indeterminate contents, so it is zeroed before the built-in
        // rules are filled in.
        memset(&keyword, 0, sizeof keyword);
        init_game_rules(0, &keyword);
        // The overload that takes a key sets a rule in the given struct; the one that takes a row
        // id, used above, works on the configured rules.
        set_gamerule_value(c.key, c.value, &keyword);
        EXPECT_EQ(atoi(get_game_rule(c.key, 0, &keyword)), c.want) << c.key << " " << c.value;
    }

    // Each entry of the list is bounded on its own: -5 and 0 become 1, 2147483647 becomes 500 and
    // 30 stays, so the count is still four.
    set_gamerule_value(rule_row("turnframes"), "-5,0,2147483647,30", true);
    set_gamerule_value(rule_row("maxcontacts"), "0", true);
    set_gamerule_value(rule_row("matchframes"), "700", true);
    std::string line = get_newgame_str(0, &r);
    game_rules_t back;
    memset(&back, 0, sizeof back);
    // The parser wants the text after the first semicolon, so the front part of the line is
    // skipped. Comparing the two lines then covers all the fields the line carries.
    parse_newgame_str(line.c_str() + line.find(';') + 1, &back);
    EXPECT_EQ(get_newgame_str(0, &back), line);
    EXPECT_EQ(back.numturnframes, 4);
    EXPECT_EQ(back.turnframes[2], 500);
}

TEST_F(RuleSettings, EngagePositionsCountOnlyAsOneTriplePerPlayer)
{
    game_rules_t &r = cfg_game_rules;
    // Two players need six numbers and three need nine. Six numbers for three players, nine for
    // two, or five for two all clear the flag, and so does a full list when there are no players.
    struct {
        int players;
        const char *pos;
        const char *rot;
        int set;
    } cases[] = {
        {2, "0,2,0,0,0,4", nullptr, 1},
        {3, "0,2,0,0,0,4", nullptr, 0},
        {2, "0,2,0,0,0,4,1,1,1", nullptr, 0}, // one triple too many
        {2, "0,2,0,0,0", nullptr, 0},
        {2, "0,2,0,0,0,4", "0,90,0,0,270,0", 1}, // whole rotations keep the flag
        {2, "0,2,0,0,0,4", "0,90,0", 0},
        {0, "0,2,0,0,0,4", nullptr, 0},
    };
    for (const auto &c : cases) {
        r.numplayers = c.players;
        // Set beforehand because a bad list has to clear a flag left by an earlier good one. A
        // rotation list of the wrong length clears it too, even after good positions.
        r.engageplayerset = 1;
        set_gamerule_value(rule_row("engageplayerpos"), c.pos, false);
        if (c.rot)
            set_gamerule_value(rule_row("engageplayerrot"), c.rot, false);
        EXPECT_EQ(r.engageplayerset, c.set) << c.players << " " << c.pos;
    }
    // The numbers are stored even when their count clears the flag: the sixth one is the third
    // coordinate of the second player.
    r.numplayers = 3;
    set_gamerule_value(rule_row("engageplayerpos"), "0,2,0,0,0,4", false);
    EXPECT_FLOAT_EQ(r.engageplayerpos[1][2], 4.0f);
}

TEST_F(RuleSettings, RememberedRulesAreLoadedLockedAndSavedBack)
{
    options[OPT_REMEMBERRULES].value = 1;
    write_file("in.cfg", "rememberrules \"1\"\nmod \"judo.kvm\"\nmatchframes \"900\"\n"
                         "turnframes \"5,15\"\nmaxcontacts \"12\"\n");
    ASSERT_EQ(config->open("in.cfg"), 0);
    load_configuration();
    EXPECT_STREQ(cfg_game_rules.mod, "judo.kvm");
    EXPECT_EQ(cfg_game_rules.matchframes, 900);
    EXPECT_EQ(cfg_game_rules.numturnframes, 2);
    EXPECT_EQ(cfg_game_rules.maxcontacts, 12);
    // Loading remembered rules locks the ids up to and including RULE_DRAWWINNER. The contact
    // limit is loaded as well but stays open to change.
    for (int id = 0; id <= RULE_DRAWWINNER; id++)
        EXPECT_EQ(preset_gamerules[id], 1) << id;
    EXPECT_EQ(preset_gamerules[RULE_MAXCONTACTS], 0);
    // Locked rules ignore later changes by keyword.
    EXPECT_EQ(set_gr("matchframes", "100", &cfg_game_rules), 0);
    EXPECT_EQ(cfg_game_rules.matchframes, 900);

    const std::string text = save();
    EXPECT_TRUE(has_line(text, "mod \"judo.kvm\""));
    EXPECT_TRUE(has_line(text, "turnframes \"5,15\""));
    EXPECT_TRUE(has_line(text, "gravity \"0.00 0.00 -9.82\""));
    EXPECT_TRUE(has_line(text, "rpg \"none\""));
    // Every row is written: read back, the rules come out the same.
    game_rules_t saved = cfg_game_rules;
    init_game_rules(0, &cfg_game_rules);
    memset(preset_gamerules, 0, sizeof preset_gamerules);
    delete config;
    config = new Config();
    ASSERT_EQ(config->open("out.cfg"), 0);
    load_configuration();
    EXPECT_EQ(cfg_game_rules.flags, saved.flags);
    EXPECT_EQ(cfg_game_rules.matchframes, saved.matchframes);
    EXPECT_EQ(cfg_game_rules.numturnframes, saved.numturnframes);
    EXPECT_EQ(cfg_game_rules.dismemberthreshold, saved.dismemberthreshold);
    EXPECT_FLOAT_EQ(cfg_game_rules.gravity[2], saved.gravity[2]);
}

TEST_F(RuleSettings, ForgottenRulesAreNeitherReadNorWritten)
{
    // With this option off the rule keys in the file are stored but not applied: the built-in 500
    // frames and the classic world stay, and nothing is locked.
    options[OPT_REMEMBERRULES].value = 0;
    load("matchframes \"900\"\nmod \"judo.kvm\"\n");
    EXPECT_EQ(cfg_game_rules.matchframes, 500);
    EXPECT_STREQ(cfg_game_rules.mod, "classic");
    EXPECT_EQ(preset_gamerules[RULE_MATCHFRAMES], 0);
    // The keys stay in the store and go back out unchanged.
    const std::string text = save();
    EXPECT_TRUE(has_line(text, "matchframes \"900\""));
    // A rule key that wasn't in the file isn't added either, so the save brings in no rules of its
    // own.
    EXPECT_EQ(text.find("turnframes"), std::string::npos);
}

TEST_F(RuleSettings, ASaveWithoutAWorldNameWritesNoRuleKey)
{
    options[OPT_REMEMBERRULES].value = 1;
    // A drive-letter path outside data/mod/ gives no world name.
    n_strncpyz(cfg_game_rules.mod, "C:/games/judo.kvm", sizeof cfg_game_rules.mod);
    // Without a usable world name the whole set of rules is left out, not just the mod line.
    std::string text = save();
    for (int id = 0; id < NUM_GAMERULE_ROWS; id++)
        // "grip" is also a sound category's key.
        if (strcmp(gamerules[id].key, "grip") != 0) {
            // The newline in front ties the key to the start of a line. The header comes first, so
            // each key line has one before it.
            EXPECT_EQ(text.find(std::string("\n") + gamerules[id].key + " \""),
                      std::string::npos)
                << gamerules[id].key;
        }
    // Inside data/mod/ the part after it is the name.
    n_strncpyz(cfg_game_rules.mod, "C:/games/data/mod/judo.kvm", sizeof cfg_game_rules.mod);
    text = save();
    EXPECT_TRUE(has_line(text, "mod \"judo.kvm\""));
    EXPECT_TRUE(has_line(text, "matchframes \"500\""));
}

TEST_F(RuleSettings, WorldNamesFromTheFileAndTheCommandLine)
{
    options[OPT_REMEMBERRULES].value = 1;
    // A name that would leave the worlds folder is refused.
    load("mod \"../../etc/passwd\"\n");
    // The refused name isn't shortened or repaired; the world stays the one set by
    // init_game_rules.
    EXPECT_STREQ(cfg_game_rules.mod, "classic");
    // The world named on the command line wins over the remembered one.
    n_strncpyz(mod_file, "aikido.kvm", sizeof mod_file);
    // The new mod line replaces the refused one in the store, but mod_file decides in the end.
    load("mod \"judo.kvm\"\n");
    EXPECT_STREQ(cfg_game_rules.mod, "aikido.kvm");
}

TEST_F(Settings, ParticlesRowSwitchesTheFlames)
{
    load("particles \"0\"\n");
    EXPECT_EQ(options[OPT_PARTICLES].value, 0);
    // The flag has the opposite sense of the option: particles 0 means disabled 1. The row sets
    // both, so the flames follow at once.
    EXPECT_EQ(particle_system_disabled, 1);
    EXPECT_TRUE(is_option_modified());
    set_setup_value(18, "1", false);
    EXPECT_EQ(particle_system_disabled, 0);
}

TEST_F(Settings, HighDpiModeAppliedAsksForTheWindowAtItsSize)
{
    InitKVFonts();
    // This flag is program-wide and no fixture resets it, so the test clears it here and again at
    // the end; otherwise a later test could find a window change still waiting.
    update_deferred = 0;
    options[OPT_WIDTH].value = 1600;
    options[OPT_HEIGHT].value = 900;
    // With false only the fonts change. With true the call also leaves a request for the window,
    // sized from the width and height options.
    set_highdpi_mode(false);
    EXPECT_EQ(update_deferred, 0);
    set_highdpi_mode(true);
    EXPECT_NE(update_deferred, 0);
    EXPECT_EQ(w_deferred, 1600);
    EXPECT_EQ(h_deferred, 900);
    update_deferred = 0;
}

} // namespace
