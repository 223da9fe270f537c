// World-shader settings: setting and reading by number, the built-in
// preset, the save and restore around the server browser, and the sky
// rebuilds they ask of the renderer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "drawstuff.h"
#include "palette.h"
#include "world_shader.h"
#include "world_shader_test_util.h"

namespace
{

using kvtest::SkyRender;

// Field by field: the record's padding is not part of the settings.
bool same_settings(const ZudiColor &a, const ZudiColor &b)
{
    // Each member is an array, so sizeof covers all its values. The memcmp tests are bitwise: 0.0
    // and -0.0 would count as different here, while the two numbers and two flags on the last
    // lines compare by value. A field added to ZudiColor has to be added here too, or the tests
    // that rely on this would not notice it change.
    return !memcmp(a.background_color, b.background_color, sizeof a.background_color) &&
           !memcmp(a.mirror_color, b.mirror_color, sizeof a.mirror_color) &&
           !memcmp(a.floor_color, b.floor_color, sizeof a.floor_color) &&
           !memcmp(a.ambient_color, b.ambient_color, sizeof a.ambient_color) &&
           !memcmp(a.sunshine_color, b.sunshine_color, sizeof a.sunshine_color) &&
           !memcmp(a.sunbeam_color, b.sunbeam_color, sizeof a.sunbeam_color) &&
           !memcmp(a.sun_color, b.sun_color, sizeof a.sun_color) &&
           !memcmp(a.sky_color, b.sky_color, sizeof a.sky_color) &&
           !memcmp(a.polar_light_dir, b.polar_light_dir, sizeof a.polar_light_dir) &&
           !memcmp(a.polar_light_color, b.polar_light_color, sizeof a.polar_light_color) &&
           !memcmp(a.ambient_light_dir, b.ambient_light_dir, sizeof a.ambient_light_dir) &&
           !memcmp(a.sun_light_dir, b.sun_light_dir, sizeof a.sun_light_dir) &&
           a.sky_blend_power == b.sky_blend_power && a.fog_distance == b.fog_distance &&
           a.sharp_shadow == b.sharp_shadow && a.sky_on == b.sky_on;
}

// Lets a test change the global settings and text colours freely. GoogleTest builds a new fixture
// for each test, so sky.skies starts again from nothing and a test can check exact rebuild counts.
// The settings are not reset to the preset on entry; a test that needs known values sets them
// itself.
class WorldShader : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        saved_render = render;
        render = &sky;
        saved_settings = zudiColor;
        memcpy(saved_text, gamecolors, sizeof saved_text);
    }
    void TearDown() override
    {
        // Comes before the restores, so that anything this call does to the settings is
        // overwritten by the saved copies, and while render still points at sky.
        kvtest::drop_world_shader_reload();
        zudiColor = saved_settings;
        memcpy(gamecolors, saved_text, sizeof saved_text);
        // The sky member dies with the fixture, so the global pointer must not keep pointing at
        // it.
        render = saved_render;
    }
    // Checks what get_world_shader writes for one setting. An expected -7 means that the place was
    // not written at all: settings with one value leave three such places, text colours leave the
    // last.
    void expect4(int id, float a, float b, float c, float d)
    {
        float out[4] = {-7, -7, -7, -7};
        // A fatal failure here leaves only this helper; the calling test carries on with its next
        // line.
        ASSERT_EQ(get_world_shader(id, out), 0);
        EXPECT_FLOAT_EQ(out[0], a) << id;
        EXPECT_FLOAT_EQ(out[1], b) << id;
        EXPECT_FLOAT_EQ(out[2], c) << id;
        EXPECT_FLOAT_EQ(out[3], d) << id;
    }
    SkyRender sky;
    Render *saved_render = nullptr;
    ZudiColor saved_settings;
    color_t saved_text[NUM_GAMECOLORS];
};

TEST(WorldShaderTable, KeysInFileOrder)
{
    const char *keys[] = {"background_color",
                          "mirror_color",
                          "floor_color",
                          "sunshine_color",
                          "ambient_color",
                          "fog_distance",
                          "sharp_shadow",
                          "sky_on",
                          "ambient_light_dir",
                          "sun_light_dir",
                          "sunbeam_color",
                          "sun_color",
                          "sky_color",
                          "polar_light_color",
                          "polar_light_dir",
                          "sky_blend_power",
                          "text",
                          "text_bg",
                          "text_sel",
                          "text_disabled",
                          "menu_text",
                          "menu_text_bg",
                          "menu_text_sel",
                          "menu_text_disabled",
                          "msg_notype",
                          "msg_whisper",
                          "msg_server",
                          "msg_urlserver",
                          "msg_ingame",
                          "msg_gamurl",
                          "msg_user",
                          "msg_player",
                          "msg_url",
                          "msg_urlsel"};
    // The number of a setting is also its index in the table, which the other tests rely on when
    // they use bare numbers. The keys list needs an entry for each index below NUM_WORLD_SHADERS.
    for (int i = 0; i < NUM_WORLD_SHADERS; i++) {
        EXPECT_EQ(world_shaders[i].id, i);
        EXPECT_STREQ(world_shaders[i].name, keys[i]);
        // Types 2 and 1 are the single numbers and the flags, 3 is a direction. Setting 14,
        // polar_light_dir, has type 0 like the colours, although its setter normalises it as well.
        int type = i == 5 || i == 15 ? 2 : i == 6 || i == 7 ? 1 : i == 8 || i == 9 ? 3 : 0;
        EXPECT_EQ(world_shaders[i].type, type) << i;
        // From 16 on a setting stands for text colour row id - 16, so 20 is gamecolors[4] and 25
        // is gamecolors[9]. The names in both tables must stay in step.
        if (i >= 16) {
            EXPECT_STREQ(world_shaders[i].name, gamecolors[i - 16].name);
        }
    }
    // One entry past the last setting ends the table with a null name.
    EXPECT_EQ(world_shaders[NUM_WORLD_SHADERS].name, nullptr);
}

TEST_F(WorldShader, SettingsStoreAndReadBackByNumber)
{
    // Colours take alpha 1, the floor keeps its fourth value.
    set_world_shader_noreload(0, 0.1f, 0.2f, 0.3f, 0.9f);
    expect4(0, 0.1f, 0.2f, 0.3f, 1.0f);
    set_world_shader_noreload(2, 0.5f, 0.6f, 0.7f, 0.0f); // all below the floor transparent
    expect4(2, 0.5f, 0.6f, 0.7f, 0.0f);
    EXPECT_FLOAT_EQ(zudiColor.floor_color[3], 0.0f);
    // Components outside 0 to 1 are stored unclamped; only the fourth value is replaced.
    set_world_shader_noreload(12, 2.0f, -1.0f, 0.5f, 9.0f);
    expect4(12, 2.0f, -1.0f, 0.5f, 1.0f);

    // Directions are normalised; zero stays zero.
    set_world_shader_noreload(8, 0, 3, 4, 0);
    // The length of (0, 3, 4) is 5, which gives 0.6 and 0.8.
    expect4(8, 0, 0.6f, 0.8f, 1.0f);
    set_world_shader_noreload(8, 0, 0, 0, 0);
    expect4(8, 0, 0, 0, 1.0f);
    set_world_shader_noreload(14, 0, 0, 2, 0);
    EXPECT_FLOAT_EQ(zudiColor.polar_light_dir[2], 1.0f);

    // Flags: anything but 0 is on; one value, the rest of out untouched.
    set_world_shader_noreload(6, 0.5f, 0, 0, 0);
    EXPECT_TRUE(zudiColor.sharp_shadow);
    expect4(6, 1.0f, -7, -7, -7);
    set_world_shader_noreload(6, NAN, 0, 0, 0);
    EXPECT_TRUE(zudiColor.sharp_shadow);
    // Only the first value decides: the ones after it do not switch the flag on.
    set_world_shader_noreload(7, 0, 1, 1, 1);
    expect4(7, 0.0f, -7, -7, -7);
    set_world_shader_noreload(5, 30.0f, 1, 1, 1);
    expect4(5, 30.0f, -7, -7, -7);
    set_world_shader_noreload(15, 2.5f, 1, 1, 1);
    EXPECT_FLOAT_EQ(zudiColor.sky_blend_power, 2.5f);

    // Text colours: rgb of their row, alpha kept, out[3] untouched.
    gamecolors[4].rgba[3] = 0.4f;
    set_world_shader_noreload(20, 0.3f, 0.2f, 0.1f, 1.0f);
    EXPECT_FLOAT_EQ(gamecolors[4].rgba[0], 0.3f);
    EXPECT_FLOAT_EQ(gamecolors[4].rgba[3], 0.4f);
    expect4(20, 0.3f, 0.2f, 0.1f, -7);
    // None of the noreload calls above asked for a sky rebuild.
    EXPECT_EQ(sky.skies, 0);
}

TEST_F(WorldShader, UnknownNumbersAreReportedAndChangeNothing)
{
    ZudiColor before = zudiColor;
    // The nearest numbers outside the valid range 0 to 33, one on each side.
    for (int id : {34, -1}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(internal_set_world_shader(id, 1, 1, 1, 1), 1);
        float out[4] = {5, 5, 5, 5};
        EXPECT_EQ(get_world_shader(id, out), 1);
        std::string err = testing::internal::GetCapturedStderr();
        // Both messages land in one capture, so their order is checked along with their text.
        EXPECT_EQ(err, "set_background : no such id " + std::to_string(id) +
                           "\nget_shader : no such id " + std::to_string(id) + "\n");
        EXPECT_EQ(out[0], 5.0f);
    }
    EXPECT_TRUE(same_settings(before, zudiColor));
}

TEST_F(WorldShader, TheReloadingSetterRebuildsTheSkyEvenOnFailure)
{
    EXPECT_EQ(set_world_shader(11, 1, 0, 0, 0), 0);
    EXPECT_FLOAT_EQ(zudiColor.sun_color[0], 1.0f);
    EXPECT_EQ(sky.skies, 1);
    testing::internal::CaptureStderr();
    // The number is refused, yet the count below still goes up by one.
    EXPECT_EQ(set_world_shader(40, 1, 0, 0, 0), 1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(sky.skies, 2);
}

TEST_F(WorldShader, PresetGivesTheBuiltInLook)
{
    // Values the preset does not hold, so that the checks on 10, 13 and 25 below can pass only if
    // background_zorudu overwrites them.
    set_world_shader_noreload(10, 9, 9, 9, 0);
    set_world_shader_noreload(13, 9, 9, 9, 0);
    set_world_shader_noreload(25, 9, 9, 9, 0);
    background_zorudu();
    expect4(0, 1, 1, 1, 1); // white background
    expect4(1, 0.2f, 0.2f, 0.2f, 1);
    expect4(2, 0.75f, 0.8f, 0.85f, 0); // floor, see-through below
    expect4(3, 0, 0, 0, 1);            // black sunshine
    expect4(4, 1, 1, 1, 1);            // white ambient
    expect4(5, 46, -7, -7, -7);
    expect4(6, 0, -7, -7, -7); // soft shadows
    expect4(7, 1, -7, -7, -7);
    float h = 1.0f / sqrtf(2.0f);
    expect4(8, 0, h, h, 1);
    // The sun direction is (0, 1, 0.26) scaled to unit length: len is about 1.033, giving roughly
    // 0.968 and 0.252.
    float len = sqrtf(1.0f + 0.26f * 0.26f);
    expect4(9, 0, 1 / len, 0.26f / len, 1);
    // Settings the preset leaves open come from the defaults.
    expect4(10, 0, 0.5f, 1, 1);
    expect4(11, 2, 2, 2, 1);
    expect4(12, 0.6f, 0.3f, 0.1f, 1);
    expect4(13, 0, 0, 0, 1);
    expect4(14, 0, 0, 0, 1);
    expect4(15, 0, -7, -7, -7);
    // Text colours always come from the defaults, msg_whisper included.
    expect4(16, 0.01f, 0.01f, 0.01f, -7);
    expect4(25, 0.1f, 0.1f, 0.5f, -7);
    expect4(33, 1, 0, 1, -7);
    EXPECT_EQ(sky.skies, 0);
}

TEST_F(WorldShader, InitForgetsBothFileNames)
{
    set_custom_world_shader_filename("data/shader/night.inc");
    EXPECT_STREQ(get_world_shader_filename(), "data/shader/night.inc");
    // Black, so that the white background checked at the end must come from background_init.
    set_world_shader_noreload(0, 0, 0, 0, 0);
    background_init();
    EXPECT_STREQ(get_world_shader_filename(), "");
    EXPECT_STREQ(get_custom_world_shader_filename(), "");
    expect4(0, 1, 1, 1, 1);
}

TEST_F(WorldShader, ServerBrowserPairRestoresExactlyWhatWasSaved)
{
    set_world_shader_noreload(0, 0.3f, 0.3f, 0.3f, 0);
    set_world_shader_noreload(2, 0.1f, 0.2f, 0.3f, 0.9f);
    set_world_shader_noreload(6, 1, 0, 0, 0);
    set_world_shader_noreload(17, 0.7f, 0.6f, 0.5f, 0);
    // Copies taken before background_reset, which replaces both the settings and the text colours.
    ZudiColor chosen = zudiColor;
    color_t text[NUM_GAMECOLORS];
    memcpy(text, gamecolors, sizeof text);

    background_reset(); // the browser shows the preset
    EXPECT_EQ(sky.skies, 1);
    expect4(0, 1, 1, 1, 1);
    expect4(17, 1, 1, 1, -7);

    set_world_shader_noreload(0, 0, 0, 0, 0); // changed while browsing
    background_load_previous();
    EXPECT_EQ(sky.skies, 2);
    // The black background set while browsing is gone too: the restore goes back to the state
    // before background_reset, not to the latest one.
    EXPECT_TRUE(same_settings(chosen, zudiColor));
    EXPECT_EQ(memcmp(text, gamecolors, sizeof text), 0);
}

TEST_F(WorldShader, NewGameWithoutAUserFileReturnsToThePresetOnce)
{
    background_init();
    // A named file arms the reload; taking it back leaves no file to apply.
    set_custom_world_shader_filename("x.inc");
    set_custom_world_shader_filename("");
    // Black marks whether the preset is applied: white afterwards means it was, black means the
    // settings were left alone.
    set_world_shader_noreload(0, 0, 0, 0, 0);
    background_new_game();
    expect4(0, 1, 1, 1, 1);
    EXPECT_EQ(sky.skies, 1);
    set_world_shader_noreload(0, 0, 0, 0, 0);
    background_new_game(); // nothing pending any more
    // The first call used up the pending reload, so this one neither touches the settings nor
    // rebuilds the sky.
    expect4(0, 0, 0, 0, 1);
    EXPECT_EQ(sky.skies, 1);
}

} // namespace
