// World-shader files: the reader, the writer, the two remembered names
// and the new-game rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "drawstuff.h"
#include "load_mod.h"
#include "palette.h"
#include "world_shader.h"
#include "world_shader_test_util.h"

namespace
{

class WorldShaderFiles : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        saved_render = render;
        render = &sky;
        saved_settings = zudiColor;
        memcpy(saved_text, gamecolors, sizeof saved_text);
        char tmpl[] = "/tmp/kv_wsfXXXXXX";
        dir = mkdtemp(tmpl);
        background_init();
    }
    void TearDown() override
    {
        kvtest::drop_world_shader_reload();
        background_init();
        zudiColor = saved_settings;
        memcpy(gamecolors, saved_text, sizeof saved_text);
        render = saved_render;
        std::string cmd = "rm -rf '" + dir + "'";
        if (system(cmd.c_str()) != 0)
            ADD_FAILURE() << "could not remove " << dir;
    }
    std::string write(const char *name, const char *text)
    {
        std::string path = dir + "/" + name;
        FILE *f = fopen(path.c_str(), "w");
        fputs(text, f);
        fclose(f);
        return path;
    }
    kvtest::SkyRender sky;
    Render *saved_render = nullptr;
    ZudiColor saved_settings;
    color_t saved_text[NUM_GAMECOLORS];
    std::string dir;
};

float value(int id, int k)
{
    float v[4] = {0, 0, 0, 0};
    get_world_shader(id, v);
    return v[k];
}

// A value for every key that no preset holds: colours at two decimals,
// directions of unit length at two decimals.
struct Setting {
    int id;
    float v[4];
};

std::vector<Setting> distinct_settings()
{
    std::vector<Setting> out;
    for (int i = 0; i < NUM_WORLD_SHADERS; i++) {
        const world_shader_t &w = world_shaders[i];
        Setting s{w.id, {0, 0, 0, 0}};
        float a = 0.01f * (i + 1);
        if (w.id == 8 || w.id == 9 || w.id == 14) {
            const float dirs[3][3] = {{0.6f, 0.8f, 0}, {0, -0.6f, 0.8f}, {0.8f, 0, -0.6f}};
            int k = w.id == 8 ? 0 : w.id == 9 ? 1 : 2;
            memcpy(s.v, dirs[k], sizeof dirs[k]);
        } else if (w.type == WORLD_SHADER_FLAG) {
            s.v[0] = (w.id == 6) ? 1.0f : 0.0f; // both differ from the preset's
        } else if (w.type == WORLD_SHADER_NUMBER) {
            s.v[0] = 10.25f + i;
        } else {
            s.v[0] = a;
            s.v[1] = 0.5f + a;
            s.v[2] = 1.0f - a;
            s.v[3] = w.id == 2 ? 0.75f : 1.0f;
        }
        out.push_back(s);
    }
    return out;
}

// Contrast of two colours as the eye reads text (relative luminance of the
// sRGB components, 1 for equal colours, 21 for black on white).
double luminance(const float *c)
{
    double l = 0;
    const double weight[3] = {0.2126, 0.7152, 0.0722};
    for (int k = 0; k < 3; k++) {
        double v = c[k] < 0 ? 0 : c[k] > 1 ? 1 : c[k];
        v = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        l += weight[k] * v;
    }
    return l;
}
double contrast(const float *a, const float *b)
{
    double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// Every shipped world shader, whichever was applied before it, keeps each
// HUD text readable over its sky and background: the hints and texts
// (text row 0), every chat line type and the two fighters' names. The
// palest of them on the built-in world, the second fighter's light blue,
// stands at 2.3.
TEST_F(WorldShaderFiles, EveryShippedWorldShaderKeepsTheHudTextsReadable)
{
    const char *files[] = {"dusk.inc", "night.inc", "studio.inc"};
    const int text_rows[] = {0, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
    const int fighters[] = {3, 5}; // their default colours
    for (const char *before : files)
        for (const char *file : files) {
            SCOPED_TRACE(std::string(file) + " after " + before);
            background_init();
            for (const char *name : {before, file})
                ASSERT_EQ(load_world_shader(
                              (std::string(KV_TEST_RESOURCES "/data/shader/") + name).c_str()),
                          0);
            float sky[4], back[4];
            get_world_shader(12, sky);
            get_world_shader(0, back);
            auto check = [&](const float *c, const std::string &what) {
                EXPECT_GE(contrast(c, back), 2.0) << what << " over the background";
                EXPECT_GE(contrast(c, sky), 2.0) << what << " over the sky";
            };
            for (int row : text_rows)
                check(gamecolors[row].rgba, gamecolors[row].name);
            for (int id : fighters)
                check(get_color3f(id), colors[id].name);
        }
}

TEST_F(WorldShaderFiles, ExportThenLoadGivesEveryKeyBack)
{
    std::vector<Setting> want = distinct_settings();
    for (const Setting &s : want)
        set_world_shader_noreload(s.id, s.v[0], s.v[1], s.v[2], s.v[3]);
    std::string path = dir + "/all.inc";
    ASSERT_EQ(0, export_world_shader(path.c_str()));

    background_zorudu();
    ASSERT_EQ(0, load_world_shader(path.c_str()));
    EXPECT_EQ(1, sky.skies) << "one sky rebuild per file";
    for (const Setting &s : want) {
        int n = world_shaders[s.id].type == WORLD_SHADER_FLAG ||
                        world_shaders[s.id].type == WORLD_SHADER_NUMBER
                    ? 1
                    : (s.id <= 4 ? 4 : 3);
        for (int k = 0; k < n; k++)
            EXPECT_NEAR(s.v[k], value(s.id, k), 0.005f)
                << world_shaders[s.id].name << " value " << k;
    }
    EXPECT_FLOAT_EQ(0.75f, zudiColor.floor_color[3]) << "the floor alpha survives";
    EXPECT_STREQ(path.c_str(), get_custom_world_shader_filename());
}

TEST_F(WorldShaderFiles, LinesAreReadByTheirKeyOnly)
{
    struct Case {
        const char *text;
        int id, k;
        float want;
    } cases[] = {
        {"floor_color 0.1 0.2 0.3\n", 2, 3, 0.0f},                    // an old file: alpha 0
        {"floor_color 0.1 0.2 0.3 1\n", 2, 3, 1.0f},                  // opaque floor
        {"fog_distance\n", 5, 0, 0.0f},                               // missing numbers count as 0
        {"#fog_distance 3\n", 5, 0, 77.0f},                           // a comment
        {" #fog_distance 3\n", 5, 0, 77.0f},                          // a key starting with '#'
        {"Fog_distance 3\n", 5, 0, 77.0f},                            // keys are case-sensitive
        {"fog_distance_and_then_some_more_letters 3\n", 5, 0, 77.0f}, // too long a key
        {"\n\nfog_distance 3\nfog_distance 4\n", 5, 0, 4.0f},         // the last one wins
        {"sky_on 2\n", 7, 0, 1.0f},                                   // non-zero is on
        {"sun_light_dir 0 0 5\n", 9, 2, 1.0f},                        // normalised
    };
    for (const Case &c : cases) {
        background_zorudu();
        set_world_shader_noreload(5, 77.0f, 0, 0, 0);
        std::string path = write("case.inc", c.text);
        ASSERT_EQ(0, load_world_shader(path.c_str())) << c.text;
        EXPECT_FLOAT_EQ(c.want, value(c.id, c.k)) << c.text;
    }
}

TEST_F(WorldShaderFiles, AnOverlongLineDoesNotSpillIntoTheNext)
{
    std::string text = "# " + std::string(400, 'x') + " fog_distance 9\nsky_blend_power 2\n";
    std::string path = write("long.inc", text.c_str());
    set_world_shader_noreload(5, 77.0f, 0, 0, 0);
    ASSERT_EQ(0, load_world_shader(path.c_str()));
    EXPECT_FLOAT_EQ(77.0f, zudiColor.fog_distance);
    EXPECT_FLOAT_EQ(2.0f, zudiColor.sky_blend_power);
}

// Every setting at 1e30 once made export lines past their buffer: each
// was cut without its line end and glued to the next, and the next read
// lost 9 of 34 settings. Values past a world's bound are now refused as
// they are read, and what is written reads back as it was.
TEST_F(WorldShaderFiles, ValuesPastTheBoundAreRefusedAndTheExportReadsBack)
{
    std::string huge;
    for (int i = 0; i < NUM_WORLD_SHADERS; i++)
        huge += std::string(world_shaders[i].name) + " 1e30 -1e30 1e30 1e30\n";
    const struct {
        const char *name;
        std::string text;
        const char *log;
    } cases[] = {
        {"every setting at 1e30", huge, "34 settings refused"},
        {"NaN", "fog_distance nan\n",
         "1 setting refused (a value not finite or past 1000000), first \"fog_distance nan\""},
        {"infinity", "sun_color 1 inf 1\n", "1 setting refused"},
        {"past a float", "sky_color 1e39 0 0\n", "1 setting refused"},
        {"minus 1e30 in the fourth place", "floor_color 0 0 0 -1e30\n", "1 setting refused"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        background_zorudu();
        float before[NUM_WORLD_SHADERS][4] = {};
        for (int id = 0; id < NUM_WORLD_SHADERS; id++)
            get_world_shader(id, before[id]);
        log_clear();
        ASSERT_EQ(0, load_world_shader(write("big.inc", c.text.c_str()).c_str()));
        std::string log(consoleMessage, consolePos);
        EXPECT_NE(log.find(c.log), std::string::npos) << log;

        // Nothing refused was stored; the export reads back the same.
        std::string path = dir + "/out.inc";
        ASSERT_EQ(0, export_world_shader(path.c_str()));
        background_init();
        ASSERT_EQ(0, load_world_shader(path.c_str()));
        for (int id = 0; id < NUM_WORLD_SHADERS; id++) {
            float after[4] = {0, 0, 0, 0};
            get_world_shader(id, after);
            for (int k = 0; k < 4; k++)
                EXPECT_NEAR(before[id][k], after[k], 0.006f)
                    << world_shaders[id].name << " value " << k;
        }
    }
}

// A world shader larger than a world file may be is not read (a 32 MB one
// held the frame for most of a second).
TEST_F(WorldShaderFiles, AFileLargerThanAWorldIsRefused)
{
    std::string line = "fog_distance 3\n";
    std::string text;
    while (text.size() <= (size_t)WORLD_FILE_LIMIT)
        text += line;
    set_world_shader_noreload(5, 77.0f, 0, 0, 0);
    log_clear();
    EXPECT_EQ(1, load_world_shader(write("large.inc", text.c_str()).c_str()));
    EXPECT_FLOAT_EQ(77.0f, zudiColor.fog_distance);
    EXPECT_STREQ("", get_custom_world_shader_filename());
    std::string log(consoleMessage, consolePos);
    EXPECT_NE(log.find("refused: not a file of at most 2097152"), std::string::npos) << log;
}

TEST_F(WorldShaderFiles, UnreadableFilesClearTheirNameAndChangeNothing)
{
    std::string good = write("good.inc", "fog_distance 12\n");
    ASSERT_EQ(0, load_world_shader(good.c_str()));
    std::string missing = dir + "/missing.inc";

    // The game's file fails: the user's stays in force.
    EXPECT_EQ(1, load_world_shader_newgame(missing.c_str()));
    EXPECT_STREQ(good.c_str(), get_world_shader_filename());
    EXPECT_FLOAT_EQ(12.0f, zudiColor.fog_distance);

    // The user's file fails: its name goes.
    EXPECT_EQ(1, load_world_shader(missing.c_str()));
    EXPECT_STREQ("", get_custom_world_shader_filename());
    EXPECT_STREQ("", get_world_shader_filename());

    EXPECT_EQ(1, export_world_shader((dir + "/no/such/folder.inc").c_str()));
}

TEST_F(WorldShaderFiles, AGamesFileLastsOneGame)
{
    std::string mine = write("mine.inc", "fog_distance 12\n");
    std::string theirs = write("theirs.inc", "fog_distance 30\n");
    ASSERT_EQ(0, load_world_shader(mine.c_str()));
    ASSERT_EQ(0, load_world_shader_newgame(theirs.c_str()));
    EXPECT_FLOAT_EQ(30.0f, zudiColor.fog_distance);

    background_new_game();
    EXPECT_FLOAT_EQ(12.0f, zudiColor.fog_distance) << "the user's file comes back";
    EXPECT_STREQ(mine.c_str(), get_world_shader_filename());

    // Without a user's file the preset comes back.
    set_custom_world_shader_filename("");
    background_zorudu();
    float preset = zudiColor.fog_distance;
    ASSERT_EQ(0, load_world_shader_newgame(theirs.c_str()));
    background_new_game();
    EXPECT_FLOAT_EQ(preset, zudiColor.fog_distance);
    EXPECT_STREQ("", get_world_shader_filename());
}

} // namespace
