// The colour palette: its tables, reading, mixing, packing and the
// colours it hands to the renderer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "drawstuff.h"
#include "palette.h"

namespace
{

// Records the colour operations that reach it; holds no GL resources.
class ColourRender : public Render
{
  public:
    ColourRender() : Render(NoResources()) {}
    struct Call {
        // Tells which of the two setters was called, as both store into the same array.
        bool keep_alpha;
        float c[4];
    };
    std::vector<Call> calls;
    void SetColorAlpha(float r, float g, float b, float a) override
    {
        calls.push_back({false, {r, g, b, a}});
    }
    void SetColorKeepAlpha(float r, float g, float b) override
    {
        // The fourth number is a filler, since this call carries no alpha. Expected rows for it
        // must hold 0 there too.
        calls.push_back({true, {r, g, b, 0.0f}});
    }
    void PrimitiveObjDump() override {}
};

// Swaps the global renderer for the recorder during one test, so the palette's drawing functions
// end up in rec.calls. The list starts empty because googletest builds a new fixture for each
// test.
class PaletteDrawing : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        saved = render;
        render = &rec;
    }
    // The recorder dies with the fixture, so the global pointer has to be put back before that.
    void TearDown() override { render = saved; }
    ColourRender rec;
    Render *saved = nullptr;
};

TEST(Palette, TablesAreIndexedByIdAndTheTextRowsMirrorTheirPaletteRows)
{
    for (int i = 0; i < NUM_COLORS; i++) {
        EXPECT_EQ(colors[i].id, i);
        ASSERT_NE(colors[i].name, nullptr) << i;
        // The table's alpha is 0, so code that needs an opaque colour has to supply its own alpha.
        EXPECT_EQ(colors[i].rgba[3], 0.0f) << i;
    }
    EXPECT_EQ(colors[NUM_COLORS].id, NUM_COLORS);
    EXPECT_EQ(colors[NUM_COLORS].name, nullptr);

    for (int row = 0; row < NUM_GAMECOLORS; row++) {
        // The text rows copy the palette from id 77 on and keep the palette ids: row 0 is id 77
        // and row 17 is id 94. Row 9 is the exception, being black whatever colour id 86 has.
        const color_t &p = colors[77 + row];
        EXPECT_EQ(gamecolors[row].id, p.id);
        EXPECT_STREQ(gamecolors[row].name, p.name);
        for (int c = 0; c < 3; c++)
            EXPECT_EQ(gamecolors[row].rgba[c], row == 9 ? 0.0f : p.rgba[c]) << row;
    }
    EXPECT_STREQ(gamecolors[0].name, "text");
    EXPECT_STREQ(gamecolors[17].name, "msg_urlsel");
    EXPECT_STREQ(colors[139].name, "hera");
}

TEST(Palette, ReadingKeepsOverBrightValuesUnlessNormalized)
{
    float c[3];
    get_color(136, c); // diamond
    EXPECT_FLOAT_EQ(c[0], 0.992f);
    EXPECT_FLOAT_EQ(c[1], 1.75f);
    EXPECT_FLOAT_EQ(c[2], 2.0f);
    // Values above 1 are cut to 1, so 1.75 and 2 both become 1 while 0.992 stays.
    get_color_normalized(136, c);
    EXPECT_FLOAT_EQ(c[0], 0.992f);
    EXPECT_FLOAT_EQ(c[1], 1.0f);
    EXPECT_FLOAT_EQ(c[2], 1.0f);
    // Compares addresses: the function hands out the table row itself, not a copy.
    EXPECT_EQ(get_color3f(136), colors[136].rgba);

    get_color_default(0, 5, c); // none picks the fallback
    EXPECT_FLOAT_EQ(c[1], 0.66f);
    get_color_default(3, 5, c);
    EXPECT_FLOAT_EQ(c[0], 0.58f);
}

TEST(Palette, NamesAndGameNames)
{
    struct {
        int id;
        const char *name, *game_name;
    } cases[] = {
        {4, "blue", "vortex"},
        {2, "red", "red"},
        {100, "darkgoldenrod4", "old gold"},
        {122, "mediumspringgreen", "mediumspringgreen"},
        {132, "sakura2", "sakura"},
    };
    for (auto &c : cases) {
        // The name functions are given no size, so the caller's buffer has to be long enough for
        // the name.
        char buf[64];
        get_color_name(c.id, buf);
        EXPECT_STREQ(buf, c.name);
        get_color_gamename(c.id, buf);
        EXPECT_STREQ(buf, c.game_name);
    }
}

TEST(Palette, BloodAndMixing)
{
    float c[3] = {0.2f, 0.4f, 0.6f};
    // The colour is changed in place. An amount of 0 leaves it alone and 1 replaces it.
    add_blood_to_color(0, c, 0.0f);
    EXPECT_FLOAT_EQ(c[1], 0.4f);
    add_blood_to_color(0, c, 1.0f); // id 0: pure red
    EXPECT_FLOAT_EQ(c[0], 1.0f);
    EXPECT_FLOAT_EQ(c[1], 0.0f);
    EXPECT_FLOAT_EQ(c[2], 0.0f);
    float d[3] = {0, 0, 0};
    // Starting from black, half the way leaves half of the target: 0.325 of a red of 0.65 and 0.07
    // of a blue of 0.14.
    add_blood_to_color(20, d, 0.5f); // towards the blood colour
    EXPECT_FLOAT_EQ(d[0], 0.325f);
    EXPECT_FLOAT_EQ(d[2], 0.07f);

    float a[3] = {1, 0, 0.5f}, b[3] = {0, 1, 0.5f}, out[3];
    // The weight is the share of the first colour. At 1.5 the result is exactly a, and at 0
    // exactly b, which memcmp checks bit for bit.
    mix_color(a, b, 1.5f, out);
    EXPECT_EQ(memcmp(out, a, sizeof out), 0);
    mix_color(a, b, 0.0f, out);
    EXPECT_EQ(memcmp(out, b, sizeof out), 0);
    // Red is 0.25 * 1 + 0.75 * 0 = 0.25 and green is 0.25 * 0 + 0.75 * 1 = 0.75.
    mix_color(a, b, 0.25f, out);
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    EXPECT_FLOAT_EQ(out[1], 0.75f);
    mix_color(a, b, -1.0f, out); // not clamped below
    EXPECT_FLOAT_EQ(out[0], -1.0f);
}

TEST(Palette, PackingHoldsEveryChannelInItsByte)
{
    struct {
        float c[4];
        unsigned char bytes[4];
        // Red counts 1, green 256, blue 65536 and alpha 16777216. The first case gives 255 + 127 *
        // 256 = 32767. The bytes and the longs can differ by one: 0.992 is 253 in convertColor but
        // 252 in the long forms, where 0.992 * 255 = 252.96 loses its fraction. One packing
        // therefore cannot stand in for the other.
        long noalpha;
        long withalpha;
    } cases[] = {
        {{1, 0.5f, 0, 1}, {255, 127, 0, 255}, 32767, 32767 + 255L * 16777216},
        // Over-bright colours neither wrap nor carry into the next channel.
        {{2, 0, 0, 1}, {255, 0, 0, 255}, 255, 255 + 255L * 16777216},
        {{0.992f, 1.75f, 2, 0},
         {253, 255, 255, 0},
         252 + 255 * 256 + 255 * 65536L,
         252 + 255 * 256 + 255 * 65536L},
        {{-0.5f, 0.25f, 1.5f, 2},
         {0, 63, 255, 255},
         63 * 256 + 255 * 65536L,
         63 * 256 + 255 * 65536L + 255L * 16777216},
    };
    for (auto &c : cases) {
        unsigned packed = 0;
        convertColor(c.c, &packed);
        unsigned char bytes[4];
        // Reads the bytes in memory order, red first. On a little-endian machine red is then the
        // low byte, which the mask at the end of the test relies on.
        memcpy(bytes, &packed, 4);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(bytes[i], c.bytes[i]) << c.c[0] << " channel " << i;
        EXPECT_EQ(getlongcolor_noalpha(c.c), c.noalpha) << c.c[0];
        EXPECT_EQ(getlongcolor(c.c), c.withalpha) << c.c[0];
        VECTOR v = {c.c[0], c.c[1], c.c[2]};
        // Differs from convertColor by more than a capital letter: it takes three channels,
        // returns the number and matches the long form without alpha.
        EXPECT_EQ(convertcolor(v), (unsigned)c.noalpha) << c.c[0];
    }
    // A palette colour as the renderers pack it.
    unsigned packed = 0;
    float hera[4] = {colors[139].rgba[0], colors[139].rgba[1], colors[139].rgba[2], 1.0f};
    convertColor(hera, &packed);
    EXPECT_EQ(packed & 0xff, 255u);
}

TEST_F(PaletteDrawing, PaletteColoursBecomeTheDrawingColour)
{
    set_color(3);
    set_color_alpha(4, 0.5f);
    // Id 0 has no colour of its own and gives way to the fallback 5; the next call has a real id
    // and keeps 3.
    set_valid_color(0, 5);
    set_valid_color(3, 5);
    set_valid_color_alpha(0, 7, 0.25f);
    set_color_keep_alpha(136);
    float rgb[3] = {0.1f, 0.2f, 0.3f}, rgba[4] = {0.4f, 0.5f, 0.6f, 0.7f};
    set_color3(rgb);
    set_color4(rgba);

    struct {
        bool keep_alpha;
        float c[4];
    } expect[] = {
        {false, {0.58f, 0, 0, 1}},
        {false, {0, 0, 1, 0.5f}},
        {false, {0.16f, 0.66f, 0.86f, 1}},
        {false, {0.58f, 0, 0, 1}},
        {false, {0.01f, 0.01f, 0.01f, 0.25f}},
        {true, {0.992f, 1.75f, 2, 0}},
        {false, {0.1f, 0.2f, 0.3f, 1}},
        {false, {0.4f, 0.5f, 0.6f, 0.7f}},
    };
    // Has to stop the test on a mismatch, because the loop runs over the recorded calls and would
    // read past the expected rows if there were more.
    ASSERT_EQ(rec.calls.size(), sizeof expect / sizeof expect[0]);
    for (size_t i = 0; i < rec.calls.size(); i++) {
        EXPECT_EQ(rec.calls[i].keep_alpha, expect[i].keep_alpha) << i;
        for (int c = 0; c < 4; c++)
            EXPECT_FLOAT_EQ(rec.calls[i].c[c], expect[i].c[c]) << i << " " << c;
    }
}

TEST_F(PaletteDrawing, TextColoursComeFromTheirOwnTable)
{
    // Hides the fixture's pointer of the same name; TearDown still uses that one.
    float saved[3];
    memcpy(saved, gamecolors[4].rgba, sizeof saved);
    // Only the text row changes, not its palette row 81, so a recorded 0.3 shows which table was
    // read.
    gamecolors[4].rgba[0] = 0.3f; // restyled by a world shader
    set_gamecolor(4);
    set_gamecolor_alpha(4, 0.5f);
    set_gamecolor_keep_alpha(9);
    // Restored before the first ASSERT, which would leave the test early and keep the changed
    // colour for later tests.
    memcpy(gamecolors[4].rgba, saved, sizeof saved);

    ASSERT_EQ(rec.calls.size(), 3u);
    EXPECT_FLOAT_EQ(rec.calls[0].c[0], 0.3f);
    EXPECT_FLOAT_EQ(rec.calls[0].c[3], 1.0f);
    EXPECT_FLOAT_EQ(rec.calls[1].c[3], 0.5f);
    EXPECT_TRUE(rec.calls[2].keep_alpha);
    EXPECT_FLOAT_EQ(rec.calls[2].c[2], gamecolors[9].rgba[2]);
}

} // namespace
