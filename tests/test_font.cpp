// The parts of text printing that need no window: the font slots, the
// font table's rows, the texture sizes of glyphs, the GUI colours and the
// GUI font's own fields.
#include <gtest/gtest.h>

#include <cstring>

#include "font.h"
#include "font_ttf.h"
#include "gui/guicolor.h"
#include "gui/truetypefont.h"
#include "palette.h"

namespace
{

TEST(FontTable, TwentyRowsOfTenFontsAndTheirDoubleSizeTwins)
{
    struct row {
        const char *file;
        int size;
        float scale;
        int fade;
    };
    const row rows[10] = {
        {"data/fonts/kavoslam.ttf", 58, 1.0f, 1}, {"data/fonts/ascii.ttf", 15, 1.0f, 0},
        {"data/fonts/kavoslam.ttf", 24, 1.0f, 0}, {"data/fonts/misc.ttf", 36, 1.0f, 1},
        {"data/fonts/locale.ttf", 24, 1.0f, 0},   {"data/fonts/kanji.ttf", 30, 0.5f, 0},
        {"data/fonts/kanji.ttf", 48, 0.5f, 0},    {"data/fonts/chinese.ttf", 30, 0.5f, 0},
        {"data/fonts/chinese.ttf", 48, 0.5f, 0},  {"data/fonts/kavoslam.ttf", 96, 1.0f, 1},
    };
    // Rows 10 to 19 repeat the first ten at twice the size, with scale and fade unchanged: row 2
    // has size 24, row 12 has 48.
    for (int i = 0; i < 20; i++) {
        const row &want = rows[i % 10];
        const ttf_font_t &got = ttf_fonts[i];
        EXPECT_EQ(got.id, i);
        EXPECT_STREQ(got.file, want.file) << i;
        EXPECT_EQ(got.size, want.size * (i < 10 ? 1 : 2)) << i;
        EXPECT_EQ(got.scale, want.scale) << i;
        EXPECT_EQ(got.fade, want.fade) << i;
        EXPECT_EQ(got.style, 0) << i;
        EXPECT_EQ(got.font, nullptr) << "closed until the renderer opens it";
    }
    // A row without a file name follows the twenty fonts and ends the table.
    EXPECT_EQ(ttf_fonts[20].file, nullptr);
}

TEST(FontTable, GlyphTexturesArePowersOfTwo)
{
    // Sizes round up to the next power of two: 17 gives 32, while 64 is one already and stays.
    // Zero and negative sizes give 1.
    const int cases[][2] = {{-5, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 4}, {17, 32}, {64, 64}, {65, 128}};
    for (auto &c : cases)
        EXPECT_EQ(gfx_power_of_two(c[0]), c[1]) << c[0];
    EXPECT_EQ(gfx_power_of_two(1 << 30), 1 << 30);
    // The next power, 2 to the 31st, does not fit a signed 32-bit int.
    EXPECT_EQ(gfx_power_of_two((1 << 30) + 1), 1 << 30) << "held below overflow";
}

TEST(FontTable, ClosedFontsAnswerWithAnEmptyGlyph)
{
    // Row 2 exists but its font is closed; -1 and 20 lie just outside the table. In each case the
    // caller gets a glyph it can read, not a null pointer.
    glyph_t *g = get_glyph(2, 'A');
    EXPECT_EQ(g->texture, 0u);
    EXPECT_EQ(g->width, 0.0f);
    EXPECT_EQ(get_glyph(-1, 'A')->width, 0.0f);
    EXPECT_EQ(get_glyph(20, 'A')->width, 0.0f);
    EXPECT_EQ(get_message_length(2, "abc"), 0.0f);
}

TEST(FontSlots, StartWithTheNormalRows)
{
    InitKVFonts();
    ASSERT_NE(KV_FONTS, nullptr);
    for (int i = 0; i < KV_FONT_SLOTS; i++)
        EXPECT_EQ(KV_FONTS->slot[i], i);
    EXPECT_EQ(KV_FONTS->count, 10);
    kv_fonts_t *first = KV_FONTS;
    InitKVFonts();
    // A second call keeps the same object, so pointers taken earlier stay valid.
    EXPECT_EQ(KV_FONTS, first) << "made once";
}

TEST(GuiColor, PaletteRowsTimes255TruncatedAndNotClamped)
{
    gcn::Color red = get_color(2);
    EXPECT_EQ(red.r, 255);
    EXPECT_EQ(red.g, 0);
    EXPECT_EQ(red.a, 255);
    gcn::Color dark_blue = get_color_alpha(5, 0.5f);
    // Truncation shows here: 0.16 * 255 is 40.8 and gives 40, and the alpha 0.5 * 255 is 127.5 and
    // gives 127.
    EXPECT_EQ(dark_blue.r, (int)(0.16f * 255.0f));
    EXPECT_EQ(dark_blue.g, (int)(0.66f * 255.0f));
    EXPECT_EQ(dark_blue.b, (int)(0.86f * 255.0f));
    EXPECT_EQ(dark_blue.a, 127);
    // An over-bright colour keeps its excess.
    ASSERT_FLOAT_EQ(colors[26].rgba[1], 1.1f);
    // 1.1 * 255 is 280.5, so the channel ends above 255.
    EXPECT_EQ(get_color(26).g, 280);
    for (int row = 0; row < NUM_GAMECOLORS; row++) {
        gcn::Color c = get_gamecolor(row);
        EXPECT_EQ(c.r, (int)(gamecolors[row].rgba[0] * 255.0f)) << row;
        EXPECT_EQ(c.a, 255);
        EXPECT_EQ(get_gamecolor_alpha(row, 0.25f).a, 63);
    }
}

TEST(GuiColor, FixedGuiColours)
{
    EXPECT_EQ(gui_color_transparent, gcn::Color(0, 0, 0, 0));
    // Black at about three quarters opacity; the grey comes from blending.
    EXPECT_EQ(gui_color_grey, gcn::Color(0, 0, 0, 191));
    EXPECT_EQ(gui_color_white, gcn::Color(255, 255, 255, 100));
    EXPECT_EQ(gui_color_red, gcn::Color(172, 0, 0, 255));
}

TEST(TrueTypeFontFields, ConstructorsColoursAndCopies)
{
    // Needed before the default constructor, whose font id comes from the SMALL slot.
    InitKVFonts();
    TrueTypeFont unset;
    EXPECT_EQ(unset.getFontId(), KV_FONTS->slot[SMALL]);
    EXPECT_EQ(unset.getColor(), gcn::Color(0, 0, 0, 0));
    EXPECT_EQ(unset.getGlyphSpacing(), 0);
    EXPECT_EQ(unset.getRowSpacing(), 0);

    TrueTypeFont font(9);
    EXPECT_EQ(font.getFontId(), 9);
    // A font made with an id starts opaque black, the one without an id fully transparent.
    EXPECT_EQ(font.getColor(), gcn::Color(0, 0, 0, 255));
    // Takes a row of the general palette, while setColorgi below takes one of the game colours.
    font.setColori(2, 0.5f);
    EXPECT_EQ(font.getColor(), gcn::Color(255, 0, 0, 127));
    font.setColorgi(0, 1.0f);
    EXPECT_EQ(font.getColor(), get_gamecolor(0));
    font.setGlyphSpacing(4);
    font.setRowSpacing(2);

    TrueTypeFont copy = font;
    copy.setColor(gcn::Color(1, 2, 3, 4));
    EXPECT_EQ(copy.getFontId(), 9);
    EXPECT_EQ(copy.getGlyphSpacing(), 4);
    EXPECT_EQ(copy.getRowSpacing(), 2);
    EXPECT_EQ(font.getColor(), get_gamecolor(0)) << "copies recolour on their own";
}

} // namespace
