/*
 * Checks the program-wide option table: the layout of its rows, its defaults, and what
 * set_kv_option returns, stores and sets off for a name and a number. The table tests read the
 * defaults straight from the rows, so they depend on the fixture tests leaving the table as they
 * found it. The fixture copies the values before a test and writes them back after it, together
 * with the replay mode and the modified flag.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "kv_chat.h"
#include "options.h"
#include "player_cache.h"
#include "struct.h"

namespace
{

// The table is program-wide: every test gets the defaults back.
class Options : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        for (int i = 0; i < NUM_OPTIONS; i++)
            saved[i] = options[i].value;
        set_option_modified(false);
        saved_replay_mode = get_gamestate()->replay_mode;
    }
    void TearDown() override
    {
        // exhibition and replaycache reach the game state and the caches.
        get_gamestate()->replay_mode = saved_replay_mode;
        // This goes through the setter because replaycache also creates and drops the caches. It
        // must run before the loop below, which would make the two values equal and leave the
        // caches standing. A test that ends with replaycache at 2 goes back to 0 here, and the
        // caches go with it.
        if (options[OPT_REPLAYCACHE].value != saved[OPT_REPLAYCACHE])
            set_kv_option("replaycache", saved[OPT_REPLAYCACHE]);
        // Plain writes put the remaining rows back without running a setter's side effects.
        for (int i = 0; i < NUM_OPTIONS; i++)
            options[i].value = saved[i];
        set_option_modified(false);
    }
    // Indexed by option id; the end row of the table is not kept.
    int saved[NUM_OPTIONS];
    int saved_replay_mode = 0;
};

TEST(OptionsTable, RowsAreIndexedByIdAndEnded)
{
    // A set drops duplicates, so its final size also proves that no two rows share a name.
    std::set<std::string> names;
    for (int i = 0; i < NUM_OPTIONS; i++) {
        ASSERT_EQ(options[i].id, i);
        // Must stop the test on null, since the next line builds a std::string from the name.
        ASSERT_NE(options[i].name, nullptr);
        names.insert(options[i].name);
    }
    EXPECT_EQ(names.size(), 126u);
    // The end row sits at index NUM_OPTIONS, so the array is one row longer than the count.
    EXPECT_EQ(options[NUM_OPTIONS].id, -1);
    EXPECT_EQ(options[NUM_OPTIONS].name, nullptr);

    std::set<std::string> flags;
    for (int i = 0; i < NUM_OPTIONS; i++)
        if (options[i].type == 0)
            flags.insert(options[i].name);
        else
            EXPECT_EQ(options[i].type, 1) << options[i].name;
    // Comparing whole sets fails on a missing type 0 row as well as on an extra one.
    EXPECT_EQ(flags, (std::set<std::string>{"depthoffield", "anaglyphic", "noreload", "raytracing",
                                            "blur"}));
}

// The ids other modules use must land on the row of that name, with the
// built-in default.
TEST(OptionsTable, IdsNameTheirRowsWithDefaults)
{
    struct {
        int id;
        const char *name;
        int value;
    } rows[] = {
        {OPT_ALTIMETER, "altimeter", 0},
        {OPT_BLOOD, "blood", 2},
        {OPT_SOUND, "sound", 0},
        {OPT_WIDTH, "width", 1280},
        {OPT_HEIGHT, "height", 720},
        {OPT_FRAMERATE, "framerate", 60},
        {OPT_SHADERS, "shaders", 0},
        {OPT_NORELOAD, "noreload", 1},
        {OPT_REPLAYCACHE, "replaycache", 0},
        {OPT_CHATCACHE, "chatcache", 2},
        {OPT_FILESORT, "filesort", 2},
        {OPT_EFFECTS, "effects", 3},
        {OPT_MATCHMAKERY, "matchmakery", 100},
        {OPT_MEMSIZE, "memsize", 1},
        {OPT_PERSONAL, "personal", 1},
        {OPT_SOUNDVOLUME, "soundvolume", 128},
        {OPT_MUSICVOLUME, "musicvolume", 40},
        {OPT_VOICEVOLUME, "voicevolume", 128},
        {OPT_CHATTOGGLE, "chattoggle", 96},
        {OPT_VOICETOGGLE, "voicetoggle", 113},
        {OPT_REPLAYHUDTOGGLE, "replayhudtoggle", 9},
        {OPT_JOINTOBJOPACITY, "jointobjopacity", 100},
        {OPT_SYSTEMCURSOR, "systemcursor", 0},
    };
    for (const auto &r : rows) {
        EXPECT_STREQ(options[r.id].name, r.name);
        EXPECT_EQ(options[r.id].value, r.value) << r.name;
    }
    // The count is one past the last id: 125 + 1 = 126. A new option at the end changes both
    // numbers and the set size checked above.
    EXPECT_EQ(OPT_SYSTEMCURSOR, 125);
    EXPECT_EQ(NUM_OPTIONS, 126);
}

TEST_F(Options, SetByNameFollowsEachRowsRule)
{
    struct {
        const char *name;
        int value;
        // In these cases 0 means the value was stored, while 1 and 2 leave the row at something
        // other than the value asked for. Setting itemeffects to 3 returns 2 and the row reads 1.
        int result;
        int id;
        int stored; // the value afterwards
    } cases[] = {
        {"shaders", 1, 2, OPT_SHADERS, 0},
        {"highdpi", 1, 2, OPT_HIGHDPI, 0},
        {"itemeffects", 3, 2, OPT_ITEMEFFECTS, 1},
        {"depthoffield", 1, 2, OPT_DEPTHOFFIELD, 0},
        {"realtimeghost", 1, 1, OPT_REALTIMEGHOST, 0},
        {"dpiawareness", 0, 1, OPT_DPIAWARENESS, 1},
        {"hairquality", 5, 0, OPT_HAIRQUALITY, 1},
        {"hairquality", 0, 0, OPT_HAIRQUALITY, 0},
        // No range checks: values are stored as given.
        {"soundvolume", 300, 0, OPT_SOUNDVOLUME, 300},
        {"voicevolume", -4, 0, OPT_VOICEVOLUME, -4},
        {"musicvolume", 300, 0, OPT_MUSICVOLUME, 300},
        {"width", 5, 0, OPT_WIDTH, 5},
        {"exhibition", 1, 0, OPT_EXHIBITION, 1},
        {"autoupdate", 0, 0, OPT_AUTOUPDATE, 0},
        {"replaycache", 2, 0, OPT_REPLAYCACHE, 2},
        {"systemcursor", 1, 0, OPT_SYSTEMCURSOR, 1},
    };
    // The cases share one table with no reset between them, so order counts: hairquality 5 is
    // stored as 1, and the 0 after it then shows a real change.
    for (const auto &c : cases) {
        EXPECT_EQ(set_kv_option(c.name, c.value), c.result) << c.name;
        EXPECT_EQ(options[c.id].value, c.stored) << c.name;
    }
    EXPECT_FALSE(is_option_modified());
}

TEST_F(Options, SideEffectsReachTheGameStateCachesAndChat)
{
    gamestate_t *gs = get_gamestate();
    // Starting from 0 shows that exhibition 0 leaves the mode alone and exhibition 1 raises it to
    // 2.
    gs->replay_mode = 0;
    EXPECT_EQ(set_kv_option("exhibition", 0), 0);
    EXPECT_EQ(gs->replay_mode, 0);
    EXPECT_EQ(set_kv_option("exhibition", 1), 0);
    EXPECT_EQ(gs->replay_mode, 2);
    gs->replay_mode = 0;

    // Cleared first, so a 1 afterwards comes from the setter.
    chat_is_dirty = 0;
    EXPECT_EQ(set_kv_option("chatcache", 1), 0);
    EXPECT_EQ(chat_is_dirty, 1);

    ASSERT_EQ(options[OPT_REPLAYCACHE].value, 0);
    // With caches already present, the checks after switching replaycache on would prove nothing.
    ASSERT_EQ(player_cache, nullptr);
    EXPECT_EQ(set_kv_option("replaycache", 1), 0);
    EXPECT_NE(player_cache, nullptr);
    EXPECT_NE(world_cache, nullptr);
    EXPECT_EQ(set_kv_option("replaycache", 0), 0);
    EXPECT_EQ(player_cache, nullptr);
    EXPECT_EQ(world_cache, nullptr);
}

TEST_F(Options, UnknownNamesChangeNothing)
{
    // Names match exactly: a capital letter or a trailing space makes them unknown. Empty and null
    // names get the same answer, 1.
    EXPECT_EQ(set_kv_option("Shaders", 1), 1);
    EXPECT_EQ(set_kv_option("width ", 800), 1);
    EXPECT_EQ(set_kv_option("", 1), 1);
    EXPECT_EQ(set_kv_option(nullptr, 1), 1);
    for (int i = 0; i < NUM_OPTIONS; i++)
        EXPECT_EQ(options[i].value, saved[i]) << options[i].name;
}

TEST_F(Options, EffectOptionsMarkTheFrame)
{
    for (const char *name : {"hair", "obj", "particles", "trails", "worldshader"}) {
        // Lowered on each turn, so that every name has to raise the flag itself.
        set_option_modified(false);
        EXPECT_EQ(set_kv_option(name, 0), 0);
        EXPECT_TRUE(is_option_modified()) << name;
    }
    set_option_modified(false);
    set_kv_option("effects", 0);
    set_kv_option("bloodstains", 0);
    EXPECT_FALSE(is_option_modified());
}

} // namespace
