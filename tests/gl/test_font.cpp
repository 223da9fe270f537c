// Text as it lands in the window: the fonts open with the renderer, glyphs
// print in the drawing colour where they were placed, the colour and
// character codes change what prints, the measured widths match what is
// drawn, and the GUI font draws and measures through the same glyphs.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL_ttf.h>

#include <guichan/exception.hpp>
#include <guichan/opengl/openglgraphics.hpp>
#include <guichan/rectangle.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "camera.h"
#include "config.h"
#include "drawstuff.h"
#include "font.h"
#include "font_ttf.h"
#include "gl_fixture.h"
#include "gui/truetypefont.h"
#include "options.h"
#include "palette.h"
#include "render.h"

namespace
{

// The viewport, the pixel readback and the GUI graphics object all take this size, so one unit of
// 2D drawing is one pixel of a Frame. Positions in the tests are picked to fit inside it.
const int W = 400, H = 160;

// Inclusive pixel bounds, so a box is x1 - x0 + 1 pixels wide. The start values are inverted,
// which lets the first matching pixel set all four sides; until then x1 is -1 and the box counts
// as empty.
struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    bool empty() const { return x1 < 0; }
};

// The window's pixels, rows from the top.
struct Frame {
    // Four bytes a pixel, 400 * 160 * 4 = 256000 in all, kept in GL's order with the bottom row
    // first; at() does the flip.
    std::vector<unsigned char> px;
    // Copies whatever the current context holds at this moment, so a Frame has to be made after
    // the drawing and before the next clear. RGBA rows are a multiple of four bytes long, so GL's
    // default pack alignment adds no padding.
    Frame() : px((size_t)W * H * 4)
    {
        glFinish();
        glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    }
    // Turns a row counted from the top into GL's row from the bottom. For x 5, y 20 the offset is
    // ((160 - 1 - 20) * 400 + 5) * 4 = 222420. There is no range check: x must stay below W and y
    // below H.
    const unsigned char *at(int x, int y) const { return &px[((size_t)(H - 1 - y) * W + x) * 4]; }
    bool lit(int x, int y) const
    {
        const unsigned char *p = at(x, y);
        return p[0] > 40 || p[1] > 40 || p[2] > 40;
    }
    // Scans the whole window and grows the box around each pixel that want accepts. The result is
    // empty() when none matches, so callers check that before they trust the sides.
    Box box(const std::function<bool(const unsigned char *)> &want) const
    {
        Box b;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
                if (want(at(x, y))) {
                    b.x0 = std::min(b.x0, x);
                    b.y0 = std::min(b.y0, y);
                    b.x1 = std::max(b.x1, x);
                    b.y1 = std::max(b.y1, y);
                }
        return b;
    }
    Box lit_box() const
    {
        // Channels of 40 or less count as background, so the faintest antialiased edges fall
        // outside the box. That is one reason the position checks below leave a few pixels of
        // slack.
        return box([](const unsigned char *p) { return p[0] > 40 || p[1] > 40 || p[2] > 40; });
    }
    // Byte for byte over all four channels, without tolerance. Two drawings are equal only if
    // placement, colour and blending all agree.
    bool operator==(const Frame &o) const { return px == o.px; }
};

// The limits leave a gap on purpose: a half-covered edge pixel with red at 70 is lit but not
// reddish. A pixel where red and blue text mix is neither reddish nor bluish.
bool reddish(const unsigned char *p)
{
    return p[0] > 100 && p[1] < 40 && p[2] < 40;
}
bool bluish(const unsigned char *p)
{
    return p[2] > 100 && p[0] < 40 && p[1] < 40;
}
bool whitish(const unsigned char *p)
{
    return p[0] > 100 && p[1] > 100 && p[2] > 100;
}

// The 16-bit printers and measures read up to a zero, so one is appended. Callers keep the vector
// in a variable while they use data(), since the pointer dies with it.
std::vector<unsigned short> units(const std::u16string &s)
{
    std::vector<unsigned short> v(s.begin(), s.end());
    v.push_back(0);
    return v;
}

// Each test gets a renderer started in SetUp and stopped in TearDown, so glyphs built by one test
// are gone in the next.
class FontTest : public kvtest::WindowSuite<FontTest>
{
  public:
    static kvtest::WindowSpec window() { return {"font test", W, H, false}; }

  protected:
    void SetUp() override
    {
        // Saved before the renderer starts, so that TearDown brings back the earlier values even
        // if a test writes an option, as the high-density one does.
        saved.keep({OPT_WIDTH, OPT_HEIGHT, OPT_SHADERS, OPT_GLEEINIT, OPT_HIGHDPI});
        // A fatal failure here leaves SetUp at once, and the test body then does not run without a
        // renderer.
        ASSERT_NO_FATAL_FAILURE(kvtest::start_fixed_renderer(W, H));
        clear();
    }
    void TearDown() override
    {
        // The order matters: the renderer stops first, then the options return, and only then are
        // the font slots set again, because set_highdpi_mode picks them from the restored
        // OPT_HIGHDPI.
        dsStopGraphics();
        saved.restore();
        set_highdpi_mode(false);
    }

    // Sets the viewport as well as clearing, so a test that changed it cannot shift the next
    // drawing.
    static void clear()
    {
        glViewport(0, 0, W, H);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // One 2D overlay pass drawn by fn on a black window, in white unless
    // fn sets a colour.
    static Frame overlay(const std::function<void()> &fn)
    {
        // White is set before fn on each pass because the drawing colour is a global that colour
        // codes change for good; without this, one overlay's last code would tint the next.
        clear();
        set_color(1);
        Go2d();
        fn();
        Exit2d();
        return Frame();
    }
    // As the widget library draws: its own 2D set-up and clip areas.
    static Frame gui(const std::function<void(gcn::OpenGLGraphics &)> &fn)
    {
        // Unlike overlay(), this sets no drawing colour. Callers that print directly call
        // dsSetColorAlpha first, while a TrueTypeFont brings its own colour.
        clear();
        gcn::OpenGLGraphics g(W, H);
        // fn has to run between these two calls, since clip areas pushed inside it stack on the
        // one opened here.
        g._beginDraw();
        fn(g);
        g._endDraw();
        return Frame();
    }

    // Looked up at each call rather than stored, because the high-density switch rewrites the
    // slots: SMALL is row 1 normally and row 11 in that mode.
    static int small() { return KV_FONTS->slot[SMALL]; }
    static int medium() { return KV_FONTS->slot[MEDIUM]; }
    // Fixes the choice of the 8-bit overload; the 16-bit one is called by its own name with the
    // data of units().
    static float width8(int font, const char *text) { return get_message_length(font, text); }

    kvtest::SavedOptions saved;
};

// ---- Fonts and glyphs

TEST_F(FontTest, EveryRowOpensWithTheRendererAndClosesWithIt)
{
    for (int i = 0; i < TTF_FONT_ROWS; i++) {
        // A row's id equals its index, which is what lets a font number be used directly as an
        // index, as ttf_fonts[medium()] does below.
        EXPECT_EQ(ttf_fonts[i].id, i);
        EXPECT_NE(ttf_fonts[i].font, nullptr) << "row " << i << " " << ttf_fonts[i].file;
        ASSERT_NE(ttf_fonts[i].glyphs, nullptr) << i;
        // A code of -1 marks a glyph that has not been built yet.
        EXPECT_EQ(ttf_fonts[i].glyphs['Z'].code, -1) << "built before its first use";
    }
    // The table has one entry past the counted rows, and its null file marks the end.
    EXPECT_EQ(ttf_fonts[TTF_FONT_ROWS].file, nullptr);
    // Builds one glyph so that stopping has something to release, and so that the -1 at the end of
    // the test proves a fresh table rather than an untouched one.
    get_glyph(medium(), 'Z');
    dsStopGraphics();
    for (int i = 0; i < TTF_FONT_ROWS; i++) {
        EXPECT_EQ(ttf_fonts[i].font, nullptr) << i;
        EXPECT_EQ(ttf_fonts[i].glyphs, nullptr) << i;
    }
    // A new renderer builds its glyphs again in its own context.
    dsStartGraphics();
    // Both calls are needed to get the fonts back after a stop. TearDown then stops this second
    // renderer.
    dsInit();
    EXPECT_EQ(ttf_fonts[medium()].glyphs['Z'].code, -1);
}

TEST_F(FontTest, GlyphsAreBuiltOnceIntoPowerOfTwoTexturesAtTheRowsScale)
{
    glyph_t *a = get_glyph(medium(), 'A');
    ASSERT_NE(a->surface, nullptr);
    EXPECT_EQ(a->code, 'A');
    EXPECT_NE(a->texture, 0u);
    EXPECT_EQ(a->width, (float)a->surface->w);
    EXPECT_EQ(a->height, (float)a->surface->h);
    // The image keeps its own size and the texture is padded up to the next power of two: an image
    // 9 pixels wide would sit in a texture 16 wide.
    EXPECT_EQ(a->tex_w, (float)gfx_power_of_two(a->surface->w));
    EXPECT_EQ(a->tex_h, (float)gfx_power_of_two(a->surface->h));
    // The second call returns the same pointer, so the glyph comes from the table and is not
    // rendered again.
    EXPECT_EQ(get_glyph(medium(), 'A'), a);

    // The double-resolution fonts count half their rendered size.
    for (int row : {5, 6, 7, 8, 15, 16, 17, 18}) {
        // A hiragana letter, rendered at twice the size at which it is counted. A surface 25
        // pixels wide gives a width of 12.5, so widths may be fractional.
        glyph_t *g = get_glyph(row, 0x3042);
        ASSERT_NE(g->surface, nullptr) << row;
        EXPECT_EQ(g->width, g->surface->w * 0.5f) << row;
        EXPECT_EQ(g->height, g->surface->h * 0.5f) << row;
    }

    // The texture holds the image with its alpha held at 230; the fading
    // fonts lose alpha towards the bottom.
    auto alpha_rows = [](glyph_t *g) {
        // Reads the texture back from GL and keeps the highest alpha of each row. The buffer takes
        // the padded size, since glGetTexImage writes the whole level and not just the glyph's
        // part.
        std::vector<unsigned char> px((size_t)g->tex_w * g->tex_h * 4);
        glBindTexture(GL_TEXTURE_2D, g->texture);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        std::vector<int> best((size_t)g->tex_h, 0);
        for (int y = 0; y < (int)g->tex_h; y++)
            for (int x = 0; x < (int)g->tex_w; x++)
                best[y] = std::max(best[y], (int)px[((size_t)y * (int)g->tex_w + x) * 4 + 3]);
        return best;
    };
    std::vector<int> plain = alpha_rows(get_glyph(medium(), 'I'));
    EXPECT_EQ(*std::max_element(plain.begin(), plain.end()), 230);
    glyph_t *big = get_glyph(KV_FONTS->slot[BIG], 'I');
    std::vector<int> faded = alpha_rows(big);
    int top = -1, bottom = -1;
    // Only the rows of the image are searched; the texture rows below it are padding.
    for (int y = 0; y < (int)big->surface->h; y++)
        if (faded[y] > 0) {
            if (top < 0)
                top = y;
            bottom = y;
        }
    ASSERT_GE(top, 0);
    // Inside the stem the image is opaque: 230 faded by half over the texture.
    int mid = (top + bottom) / 2;
    // The fade is taken over the texture's height, not the glyph's. With mid 16 and tex_h 64 the
    // value is 230 * (1 - 0.5 * 16 / 64) = 201.25; the tolerance covers rounding to a byte.
    EXPECT_NEAR(faded[mid], 230.0f * (1.0f - 0.5f * mid / big->tex_h), 1.5f);
    EXPECT_LT(faded[bottom], faded[mid]);
}

TEST_F(FontTest, CharactersOutsideTheFontsRangeMapToQuestionMarkOrSpace)
{
    int f = small();
    glyph_t *question = get_glyph(f, '?');
    glyph_t *space = get_glyph(f, ' ');
    // Comparing pointers shows that the question mark's own entry is shared, not copied. 0x1F600
    // does not fit in 16 bits, so this also covers codes beyond the glyph table's reach.
    EXPECT_EQ(get_glyph(f, 0xFFFF), question);
    EXPECT_EQ(get_glyph(f, 0x1F600), question);
    // These codes share the space's entry. 0x9FA7 and 0xE7C5 are edges: their neighbours 0x9FA6
    // and 0xE7C6, checked next, have glyphs of their own.
    for (int c : {0x3000, 0x202F, 0x205F, 0xA000, 0x9FA7, 0xE7C5, 0xFEFF, 0xFFFE})
        EXPECT_EQ(get_glyph(f, c), space) << std::hex << c;
    EXPECT_NE(get_glyph(f, 0x9FA6), space);
    EXPECT_NE(get_glyph(f, 0xE7C6), space);
    // U+3000 is the wide ideographic space, yet it measures and prints exactly like the narrow one
    // because both codes lead to one glyph.
    auto spaces = units(u"a\u3000b");
    auto plain = units(u"a b");
    EXPECT_EQ(get_message_length(f, spaces.data()), get_message_length(f, plain.data()));
    Frame wide = overlay([&] { print_ttf(f, 20, 20, spaces.data()); });
    Frame narrow = overlay([&] { print_ttf(f, 20, 20, plain.data()); });
    EXPECT_TRUE(wide == narrow);
}

TEST_F(FontTest, GlyphThatCannotBeRenderedIsSkippedAndTheFontStaysOpen)
{
    int f = medium();
    // Capture has to start before the first lookup, since the message is written when the glyph is
    // built.
    testing::internal::CaptureStderr();
    glyph_t *zw = get_glyph(f, 0x200B); // zero width: SDL_ttf renders nothing
    std::string err = testing::internal::GetCapturedStderr();
    // 0x200B is 8203 in decimal. rfind with position 0 can match only at the start, so this is a
    // prefix test that leaves the rest of the message open.
    EXPECT_EQ(err.rfind("8203: ", 0), 0u) << err;
    // The code is stored even though rendering failed. As it is no longer -1, later lookups take
    // the entry as built and do not try again.
    EXPECT_EQ(zw->code, 0x200B);
    EXPECT_EQ(zw->texture, 0u);
    EXPECT_EQ(zw->surface, nullptr);
    EXPECT_EQ(zw->width, 0.0f);
    EXPECT_NE(ttf_fonts[f].font, nullptr);

    // Not tried again; the rest of the text prints as if it were absent.
    testing::internal::CaptureStderr();
    auto with = units(u"A\u200BB");
    auto without = units(u"AB");
    Frame a = overlay([&] { print_ttf(f, 20, 20, with.data()); });
    Frame b = overlay([&] { print_ttf(f, 20, 20, without.data()); });
    EXPECT_TRUE(testing::internal::GetCapturedStderr().empty());
    EXPECT_TRUE(a == b);
    EXPECT_EQ(get_message_length(f, with.data()), get_message_length(f, without.data()));
    EXPECT_FALSE(a.lit_box().empty());
}

// ---- Printing: place, colour and markup

TEST_F(FontTest, TextPrintsInTheColourOfItsCodesWhereItWasPrinted)
{
    const int x = 40, y = 30;
    int f = medium();
    // The limits come from the letters without their codes, because a colour code takes no room on
    // the line.
    float ab = width8(f, "AB"), abcd = width8(f, "ABCD");
    float h = get_glyph(f, 'A')->height;
    Frame fr = overlay([&] { print_ttf(f, x, y, "^02AB^04CD"); });

    Box red = fr.box(reddish), blue = fr.box(bluish);
    ASSERT_FALSE(red.empty());
    ASSERT_FALSE(blue.empty());
    // The two colours must meet at x + ab without crossing: red stays left of that column and blue
    // begins at or after it.
    EXPECT_GE(red.x0, x);
    EXPECT_LT(red.x1, x + ab);
    EXPECT_GE(blue.x0, x + ab);
    EXPECT_LT(blue.x1, x + abcd);
    Box all = fr.lit_box();
    EXPECT_GE(all.y0, y);
    EXPECT_LT(all.y1, y + h);
    // Three pixels allow for the blank margin on the glyph's left and for its faint edge.
    EXPECT_LE(all.x0, x + 3) << "the first glyph starts at x";
    EXPECT_GE(all.x1, x + abcd - 4) << "the last glyph ends at x + the measured width";
    EXPECT_EQ(fr.box(whitish).empty(), true) << "nothing printed in the colour before the codes";

    // The colour the codes set stays in effect after the call.
    EXPECT_EQ(drawing_color[2], colors[4].rgba[2]);
    EXPECT_EQ(drawing_color[0], colors[4].rgba[0]);
}

TEST_F(FontTest, ColourCodesInEveryPrinterAndTheirOutOfRangeForms)
{
    int f = medium();
    // Starts each case from white and returns the red, green and blue left behind; alpha is not
    // compared. Without the reset a code that has no effect would seem to keep the previous case's
    // colour.
    auto colour_after = [&](const std::function<void()> &print) {
        overlay([&] {
            set_color(1);
            print();
        });
        return std::vector<float>(drawing_color, drawing_color + 3);
    };
    auto rgb = [](const float *c) { return std::vector<float>(c, c + 3); };
    auto caret80 = units(u"^80x");
    auto pct = units(u"%011x");
    EXPECT_EQ(colour_after([&] { print_ttf(f, 5, 5, "^05AB"); }), rgb(colors[5].rgba));
    // 140 is out of range, so the white set beforehand remains; 139 on the next line is still
    // accepted.
    EXPECT_EQ(colour_after([&] { print_ttf(f, 5, 5, "%140AB"); }), rgb(colors[1].rgba));
    EXPECT_EQ(colour_after([&] { print_ttf(f, 5, 5, "%139AB"); }), rgb(colors[139].rgba));
    EXPECT_EQ(colour_after([&] { print_ttf(f, 5, 5, caret80.data()); }), rgb(colors[80].rgba));
    // The same text means different colours by printer: ^80 is colors[80] in print_ttf above, but
    // gamecolors[3] in print_ttf_unicode.
    EXPECT_EQ(colour_after([&] { print_ttf_unicode(5, 5, caret80.data(), true); }),
              rgb(gamecolors[3].rgba));
    EXPECT_EQ(colour_after([&] { print_ttf_unicode(5, 5, pct.data(), true); }),
              rgb(colors[11].rgba));
    EXPECT_EQ(colour_after([&] { print_ttf_guichan(f, 5, 5, "^09ab", false); }),
              rgb(colors[9].rgba));

    // A code at the very end changes the colour and prints nothing.
    Frame only = overlay([&] { print_ttf(f, 5, 5, "^05"); });
    EXPECT_TRUE(only.lit_box().empty());
    EXPECT_EQ(rgb(drawing_color), rgb(colors[5].rgba));

    // "%140" is read as a code without effect, not printed.
    Frame skipped = overlay([&] { print_ttf(f, 30, 30, "%140AB"); });
    Frame plain = overlay([&] { print_ttf(f, 30, 30, "AB"); });
    EXPECT_TRUE(skipped == plain);
}

TEST_F(FontTest, CodeAfterACodeIsReadOnlyForTheCodesLaterInTheOrder)
{
    int f = medium();
    // '^12' is taken; the next '^' is only looked at for '%', so "^34x"
    // prints as it stands, in colour 12.
    Frame fr = overlay([&] { print_ttf(f, 20, 20, "^12^34x"); });
    // The expected picture is printed in pieces so that no single call sees ^34 together and could
    // take it as a code. A lone ^3 lacks its second digit, so width8 measures it as two ordinary
    // glyphs.
    Frame parts = overlay([&] {
        set_color(12);
        print_ttf(f, 20, 20, "^");
        print_ttf(f, 20 + width8(f, "^"), 20, "3");
        print_ttf(f, 20 + width8(f, "^3"), 20, "4x");
    });
    EXPECT_TRUE(fr == parts);
    // Measuring takes both carets as codes and counts only the x, while the printer above draws
    // ^34x as four glyphs.
    EXPECT_EQ(width8(f, "^12^34x"), get_glyph(f, 'x')->width);

    // After a colour code the percent form is still read.
    Frame both = overlay([&] { print_ttf(f, 20, 20, "^12%004x"); });
    Frame x4 = overlay([&] {
        set_color(4);
        print_ttf(f, 20, 20, "x");
    });
    EXPECT_TRUE(both == x4);
}

TEST_F(FontTest, CharacterCodesPrintTheirCharacterWhenTheDefaultFontShowsIt)
{
    int f = medium();
    // Three decimal digits follow the exclamation mark; 65 is the code of the letter A.
    Frame code = overlay([&] { print_ttf(f, 20, 20, "!065"); });
    Frame letter = overlay([&] { print_ttf(f, 20, 20, "A"); });
    EXPECT_TRUE(code == letter);
    EXPECT_EQ(width8(f, "!065"), width8(f, "A"));

    // 128 is not one of the default font's characters: four characters.
    Frame four = overlay([&] { print_ttf(f, 20, 20, "!128"); });
    // Ten pixels more than a lone A can only come from further glyphs, so the code was printed as
    // text.
    EXPECT_GT(four.lit_box().x1, letter.lit_box().x1 + 10);
    EXPECT_EQ(width8(f, "!128"), get_glyph(f, '!')->width + get_glyph(f, '1')->width +
                                     get_glyph(f, '2')->width + get_glyph(f, '8')->width);

    // The caller's text is left as it was, so a second pass prints the same.
    auto text = units(u"!065b");
    // The copy includes the closing zero, so the later comparison would also notice a moved
    // terminator.
    auto copy = text;
    Frame first = overlay([&] { print_ttf_unicode(20, 20, text.data(), true); });
    Frame second = overlay([&] { print_ttf_unicode(20, 20, text.data(), true); });
    EXPECT_EQ(text, copy);
    EXPECT_TRUE(first == second);
    // Measures the same buffer twice. If the first pass altered the text, the second width or the
    // comparison after it would differ.
    EXPECT_EQ(get_message_length_utf(f, text.data()), get_message_length_utf(f, text.data()));
    EXPECT_EQ(text, copy);
}

TEST_F(FontTest, EightBitPrintersSkipHighBytesAndControlCharacters)
{
    int f = medium();
    // The two high bytes are the UTF-8 form of an accented letter. This printer does not decode
    // them: each byte is dropped, as is the tab, so two of the five bytes print.
    Frame fr = overlay([&] { print_ttf(f, 20, 20, "A\xC3\xA9\tB"); });
    Frame ab = overlay([&] { print_ttf(f, 20, 20, "AB"); });
    EXPECT_TRUE(fr == ab);
    EXPECT_EQ(width8(f, "A\xC3\xA9\tB"), width8(f, "AB"));
}

// ---- Measured widths match what is drawn

TEST_F(FontTest, PrintingInPiecesAtTheMeasuredWidthsDrawsTheWholeText)
{
    // Covers three sizes, with BIG bringing in the fading glyphs, so that rounding in the pen's
    // steps would show in at least one of them.
    for (int f : {small(), medium(), KV_FONTS->slot[BIG]}) {
        Frame whole = overlay([&] { print_ttf(f, 10, 10, "Kavo ^02slam"); });
        // The second piece starts at the measured width of the first, trailing space included.
        // Exact equality holds only if measuring and printing advance the pen alike and the colour
        // code adds nothing.
        Frame pieces = overlay([&] {
            print_ttf(f, 10, 10, "Kavo ");
            set_color(2);
            print_ttf(f, 10 + width8(f, "Kavo "), 10, "slam");
        });
        EXPECT_TRUE(whole == pieces) << "font " << f;

        auto u = units(u"Kavo slam");
        Frame wide = overlay([&] { print_ttf(f, 10, 10, u.data()); });
        Frame narrow = overlay([&] { print_ttf(f, 10, 10, "Kavo slam"); });
        EXPECT_TRUE(wide == narrow) << "font " << f;
        EXPECT_EQ(get_message_length(f, u.data()), width8(f, "Kavo slam"));
        EXPECT_EQ(get_message_length_utf(f, u.data()), width8(f, "Kavo slam"));
        Box b = wide.lit_box();
        // The last glyph may end up to six pixels short of the measured width because of its blank
        // right margin, but must not reach past it.
        EXPECT_GE(b.x1, 10 + width8(f, "Kavo slam") - 6) << "font " << f;
        EXPECT_LT(b.x1, 10 + width8(f, "Kavo slam")) << "font " << f;
    }
}

TEST_F(FontTest, UtfMeasuresTakeTheWidestLineAndCropAfterMaxGlyphs)
{
    int f = small();
    // The lines are two and four glyphs long; the result is the longer one, not their sum.
    std::string two_lines = "ab\nabcd";
    EXPECT_EQ(get_message_length_utf(f, two_lines.c_str(), (unsigned)two_lines.size()),
              width8(f, "abcd"));
    std::string coded = "^04ab!065";
    EXPECT_EQ(get_message_length_utf(f, coded.c_str(), (unsigned)coded.size()), width8(f, "abA"));

    // A value no crop could yield, so the test can tell whether index was written.
    int index = -7;
    // The glyph at the limit is still counted: with a limit of 2 the width covers glyphs 0, 1 and
    // 2, and index is the place of the last of them.
    EXPECT_EQ(get_message_length_utf_cropped(f, "abcd", 4, 2, index), width8(f, "abc"));
    EXPECT_EQ(index, 2);
    index = -7;
    EXPECT_EQ(get_message_length_utf_cropped(f, "abcd", 4, 10, index), width8(f, "abcd"));
    // With a limit beyond the text nothing is cropped and index is left alone, so callers must
    // give it a value themselves.
    EXPECT_EQ(index, -7);
    // The colour code and the newline count neither as glyphs nor as width, and the newline does
    // not restart the sum here. The counted glyphs are a, b and the A of !065; that third one
    // reaches the limit, and its exclamation mark is byte 6.
    EXPECT_EQ(get_message_length_utf_cropped(f, "^04a\nb!065c", 11, 2, index), width8(f, "abA"));
    EXPECT_EQ(index, 6) << "the character code's place in the text";
    EXPECT_EQ(get_message_length_utf_cropped(f, "", 0, 0, index), 0.0f);

    // Only len bytes are taken.
    EXPECT_EQ(get_message_length_utf(f, "abcd", 2), width8(f, "ab"));
    EXPECT_EQ(ttf_get_height(f), get_glyph(f, 'A')->height);
}

TEST_F(FontTest, FallbackFontsDrawKanaAndCjkForSmallAndMedium)
{
    const unsigned short kana = 0x3042, ideograph = 0x4E00;
    glyph_t *s5 = get_glyph(KV_FONTS->slot[5], kana);
    glyph_t *s7 = get_glyph(KV_FONTS->slot[7], ideograph);

    // GUI printer, SMALL: the kana from slot 5 at half size, advancing by it.
    unsigned short k[2] = {kana, 0}, i[2] = {ideograph, 0};
    Frame fr = gui([&](gcn::OpenGLGraphics &) {
        dsSetColorAlpha(1, 1, 1, 1);
        print_ttf_guichan(small(), 20, 20, "\u3042A", false);
    });
    // Builds the expected picture by naming the fallback font outright and moving on by the kana's
    // counted width, which is already half of the rendered one.
    Frame parts = gui([&](gcn::OpenGLGraphics &) {
        dsSetColorAlpha(1, 1, 1, 1);
        print_ttf_guichan(KV_FONTS->slot[5], 20, 20, k, false);
        print_ttf_guichan(small(), 20 + s5->width, 20, "A", false);
    });
    EXPECT_TRUE(fr == parts);
    Frame kana_only = gui([&](gcn::OpenGLGraphics &) {
        dsSetColorAlpha(1, 1, 1, 1);
        print_ttf_guichan(small(), 20, 20, k, false);
    });
    Box kbox = kana_only.lit_box();
    ASSERT_FALSE(kbox.empty());
    // The box is inclusive, hence the + 1 on the left; the one on the right allows for a half
    // pixel rounded up.
    EXPECT_LE(kbox.y1 - kbox.y0 + 1, (int)(s5->surface->h * 0.5f) + 1) << "drawn at half size";

    std::string text = "\u3042\u4E00A";
    EXPECT_EQ(get_message_length_utf(small(), text.c_str(), (unsigned)text.size()),
              s5->width + s7->width + get_glyph(small(), 'A')->width);
    auto u = units(u"\u3042\u4E00A");
    EXPECT_EQ(get_message_length_unicode(small(), u.data()),
              s5->width + s7->width + get_glyph(small(), 'A')->width);
    // This measure uses slots 5 and 7 for MEDIUM too. get_message_length_utf below takes slots 6
    // and 8 for the same text, so the two are not interchangeable.
    EXPECT_EQ(get_message_length_unicode(medium(), u.data()),
              s5->width + s7->width + get_glyph(medium(), 'A')->width);

    // MEDIUM: slot 6 for kana, slot 4 for what the main font lacks, and the
    // pen advances by the widths in MEDIUM.
    glyph_t *s6 = get_glyph(KV_FONTS->slot[6], kana);
    glyph_t *s8 = get_glyph(KV_FONTS->slot[8], ideograph);
    EXPECT_EQ(get_message_length_utf(medium(), u.data()),
              s6->width + s8->width + get_glyph(medium(), 'A')->width);
    // A Greek letter is neither kana nor ideograph, so it reaches the third fallback, slot 4.
    auto greek = units(u"\u03A9A");
    EXPECT_EQ(get_message_length_utf(medium(), greek.data()),
              get_glyph(KV_FONTS->slot[4], 0x03A9)->width + get_glyph(medium(), 'A')->width);
    Frame medium_fr = overlay([&] { print_ttf_unicode_medium(medium(), 20, 20, u.data()); });
    Frame medium_parts = overlay([&] {
        print_ttf(KV_FONTS->slot[6], 20, 20, k);
        // The glyph is drawn from slot 6, but the step is the width the same character has in
        // MEDIUM, cut to a whole pixel: 13.5 would move the pen by 13.
        float x = 20 + (int)get_glyph(medium(), kana)->width;
        print_ttf(KV_FONTS->slot[8], x, 20, i);
        x += (int)get_glyph(medium(), ideograph)->width;
        print_ttf(medium(), x, 20, "A");
    });
    EXPECT_TRUE(medium_fr == medium_parts);

    // The HUD's unicode printer: SMALL with the same fallbacks.
    Frame hud = overlay([&] { print_ttf_unicode(20, 20, u.data(), true); });
    Frame hud_parts = overlay([&] {
        print_ttf(KV_FONTS->slot[5], 20, 20, k);
        print_ttf(KV_FONTS->slot[7], 20 + (int)s5->width, 20, i);
        // Each width is cut to a whole number before adding. Two widths of 7.5 move the pen by 14
        // and not 15, so cutting the sum instead would miss by a pixel.
        print_ttf(small(), 20 + (int)s5->width + (int)s7->width, 20, "A");
    });
    EXPECT_TRUE(hud == hud_parts);
}

TEST_F(FontTest, AlignedPrintersPlaceTheTextByItsMeasuredWidth)
{
    int f = medium();
    float w = width8(f, "Edge");
    // The second argument is a distance from the window's right edge, so 0 makes the text end at W
    // and start at W - w.
    Frame right = overlay([&] { dsRightPrint(f, 0, 20, 0, "Edge"); });
    Frame at = overlay([&] { print_ttf(f, W - w, 20, "Edge"); });
    EXPECT_TRUE(right == at);
    EXPECT_GE(right.lit_box().x1, W - 6);

    auto u = units(u"Mid");
    float uw = get_message_length(f, u.data());
    Frame centred = overlay([&] { draw_centered_text(u.data(), 50, f); });
    Frame moved = overlay([&] { draw_centered_text_offset(u.data(), 50, f, 20); });
    // Centre plus offset: a text 30 wide starts at 200 - 15 + 20 = 205.
    Frame placed = overlay([&] { print_ttf(f, W / 2.0f - uw / 2 + 20, 50, u.data()); });
    EXPECT_TRUE(moved == placed);
    Box c = centred.lit_box(), m = moved.lit_box();
    EXPECT_EQ(m.x0 - c.x0, 20);
    EXPECT_EQ(get_centerx(f, u.data()), W / 2.0f - uw / 2);
    EXPECT_EQ(get_centerx(f, "Mid"), W / 2.0f - width8(f, "Mid") / 2);

    Frame left = overlay([&] { dsPrintAlign(f, 1, 30, 20, "Edge"); });
    Frame plain = overlay([&] { print_ttf(f, 30, 20, "Edge"); });
    EXPECT_TRUE(left == plain);
    // With 0 in place of 1, the 30 is no longer the left edge but the margin on the right, as the
    // comparison with dsRightPrint shows.
    Frame aligned_right = overlay([&] { dsPrintAlign(f, 0, 30, 20, "Edge"); });
    Frame by_margin = overlay([&] { dsRightPrint(f, 30, 20, 0, "Edge"); });
    EXPECT_TRUE(aligned_right == by_margin);

    std::string s = "Mid";
    Frame by_string = overlay([&] { draw_centered_text(s, 50, f); });
    Frame by_bytes = overlay([&] { print_ttf(f, W / 2.0f - width8(f, "Mid") / 2, 50, "Mid"); });
    EXPECT_TRUE(by_string == by_bytes);

    // These two return whole pixels, so a fractional width loses its fraction.
    EXPECT_EQ(dsGetPrintLength(f, u.data()), (int)uw);
    EXPECT_EQ(dsGetPrintLengthUnicode(f, u.data()), (int)uw);
}

TEST_F(FontTest, FacadeWrappersDrawTheSameWhateverTheirDepthAndBoldTwice)
{
    int f = medium();
    Frame z0 = overlay([&] { dsPrint2D(f, 20, 20, 0, "Depth"); });
    Frame z5 = overlay([&] { dsPrint2D(f, 20, 20, 5, "Depth"); });
    EXPECT_TRUE(z0 == z5);

    Frame bold = overlay([&] { dsPrintASCII(20, 20, "Bold", 1); });
    // Bold is the same text printed again one pixel to the right, which thickens the strokes and
    // moves the right edge by one.
    Frame twice = overlay([&] {
        print_ttf(small(), 20, 20, "Bold");
        print_ttf(small(), 21, 20, "Bold");
    });
    Frame once = overlay([&] { dsPrintASCII(20, 20, "Bold", 0); });
    EXPECT_TRUE(bold == twice);
    EXPECT_FALSE(bold == once);
    EXPECT_EQ(bold.lit_box().x1, once.lit_box().x1 + 1);

    // Unblended glyphs cover what is under them with their own alpha.
    auto u = units(u"Blend");
    Frame blended = overlay([&] { dsPrintUNICODE(20, 20, u.data(), 0, true); });
    Frame opaque = overlay([&] { dsPrintUNICODE(20, 20, u.data(), 0, false); });
    EXPECT_FALSE(blended == opaque);
    // Blended text would start a little later because of the blank margin. Here the lit area
    // begins exactly at the print position.
    EXPECT_EQ(opaque.lit_box().x0, 20) << "the whole glyph image, edge to edge";
}

TEST_F(FontTest, RotatedTextTurnsAboutItsOriginAndScales)
{
    int f = medium();
    // A scale of 1 and an angle of 0 must reproduce the plain print to the pixel, so the transform
    // may add no offset of its own.
    Frame flat = overlay([&] { dsPrint2DRotateScale(f, 100, 40, 1.0f, "Turn", 0.0f); });
    Frame same = overlay([&] { print_ttf(f, 100, 40, "Turn"); });
    EXPECT_TRUE(flat == same);

    // As y grows downwards, 90 degrees turns the line clockwise: a point 30 along and 5 below the
    // origin lands at (100 - 5, 20 + 30) = (95, 50). The text therefore lies left of x and below
    // y.
    Frame down = overlay([&] { dsPrint2DRotateScale(f, 100, 20, 1.0f, "Turn", 90.0f); });
    Box b = down.lit_box();
    ASSERT_FALSE(b.empty());
    EXPECT_GT(b.y1 - b.y0, b.x1 - b.x0) << "the text runs down the window";
    EXPECT_LE(b.x1, 100) << "turned about (x, y), the glyphs' tops face right";
    EXPECT_GE(b.y0, 20);

    auto u = units(u"Turn");
    Frame twice = overlay([&] { dsPrint2DRotateScale(f, 20, 20, 2.0f, u.data(), 0.0f); });
    Box t = twice.lit_box(), o = same.lit_box();
    // The tolerance covers the inclusive box and the enlarged soft edges, which cross the lit
    // threshold at slightly different places.
    EXPECT_NEAR(t.x1 - t.x0, 2 * (o.x1 - o.x0), 4);
    EXPECT_NEAR(t.y1 - t.y0, 2 * (o.y1 - o.y0), 4);
}

TEST_F(FontTest, CameraFacingTextAppearsAroundItsAnchorInTheScene)
{
    int f = medium();
    clear();
    // Places the eye four units back along y and half a unit up, looking level at the anchor. This
    // comes before BeginFrame so that the frame is set up with this view.
    lookfrom[0] = 0;
    lookfrom[1] = -4;
    lookfrom[2] = 0.5f;
    lookat[0] = lookat[1] = 0;
    lookat[2] = 0.5f;
    render->BeginFrame();
    set_color(2);
    print_ttf_3d_bb(f, 0, 0, 0.5f, 1, 0, 0, 1, "HIT");
    Frame fr;
    double anchor[3];
    // Projects the point given to the printer, so the text can be compared with it in window
    // pixels.
    dsScreenCoords(0, 0, 0.5f, anchor);
    // The camera vectors are globals that outlive the renderer, so they go back to zero before any
    // check can fail and leave the test.
    for (int i = 0; i < 3; i++)
        lookat[i] = lookfrom[i] = 0;
    // The pen starts half a byte count of size / 128 before the anchor and
    // runs along x; the glyphs stand upright on the pen's line.
    Box red = fr.box(reddish);
    ASSERT_FALSE(red.empty());
    // For three bytes at size 1 the pen starts 1.5 / 128, about 0.012 units, before the anchor,
    // which is little enough at this distance for the four pixels allowed.
    EXPECT_NEAR(red.x0, anchor[0], 4);
    EXPECT_GT(red.x1 - red.x0, 2 * (red.y1 - red.y0)) << "three glyphs side by side";
    EXPECT_LT(red.y1, anchor[1] + 1) << "above the anchor";
    // The printer must leave culling on and the alpha test off, or later scene drawing would
    // inherit its state.
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
}

// ---- The GUI font

TEST_F(FontTest, GuiFontDrawsInItsColourAtTheWidgetsOffset)
{
    TrueTypeFont font(medium());
    font.setColor(gcn::Color(255, 0, 0, 255));
    std::string text = "Widget";
    Frame fr = gui([&](gcn::OpenGLGraphics &g) {
        // The clip area moves the origin to (50, 40), so text at (10, 5) should appear at (60,
        // 45). The checks below build on those two sums.
        g.pushClipArea(gcn::Rectangle(50, 40, 300, 80));
        font.drawString(&g, text, 10, 5);
        g.popClipArea();
    });
    Box red = fr.box(reddish);
    ASSERT_FALSE(red.empty());
    EXPECT_GE(red.x0, 60);
    EXPECT_LE(red.x0, 63);
    EXPECT_GE(red.y0, 45);
    EXPECT_LE(red.x1, 60 + font.getWidth(text));
    EXPECT_GE(red.x1, 60 + font.getWidth(text) - 6);
    EXPECT_LE(red.y1, 45 + font.getHeight());
    EXPECT_EQ(font.getHeight(), (int)ttf_get_height(medium()));
    // Row spacing is added to the reported height, while the glyphs keep their size.
    font.setRowSpacing(3);
    EXPECT_EQ(font.getHeight(), (int)ttf_get_height(medium()) + 3);

    // The library's LEFT and CENTER both start at x; RIGHT ends x pixels
    // left of the screen's edge whatever the widget's place.
    Frame right = gui([&](gcn::OpenGLGraphics &g) {
        // This area reaches the window's right edge. The earlier one ends at 50 + 300 = 350 and
        // would cut text that is meant to end at 390.
        g.pushClipArea(gcn::Rectangle(50, 40, W - 50, 80));
        font.drawString(&g, text, 10, 5, gcn::Graphics::RIGHT);
        g.popClipArea();
    });
    Box r = right.box(reddish);
    EXPECT_LE(r.x1, W - 10);
    EXPECT_GE(r.x1, W - 16);
    EXPECT_GE(r.y0, 45);
    Frame centre = gui([&](gcn::OpenGLGraphics &g) {
        g.pushClipArea(gcn::Rectangle(50, 40, 300, 80));
        font.drawString(&g, text, 10, 5, gcn::Graphics::CENTER);
        g.popClipArea();
    });
    EXPECT_TRUE(centre == fr);
    Frame floats = gui([&](gcn::OpenGLGraphics &g) {
        g.pushClipArea(gcn::Rectangle(50, 40, 300, 80));
        font.drawStringf(&g, text, 10.0f, 5.0f);
        g.popClipArea();
    });
    EXPECT_TRUE(floats == fr);

    // Nothing drawn and nothing changed for an empty text.
    set_color(4);
    gui([&](gcn::OpenGLGraphics &g) { font.drawString(&g, "", 10, 5); });
    EXPECT_EQ(drawing_color[2], colors[4].rgba[2]);
}

TEST_F(FontTest, GuiFontColoursAndDefaultAlpha)
{
    // A font made without a row has an alpha of 0 and stays invisible until it is given a colour;
    // one made with a row starts at 255.
    TrueTypeFont unset;
    Frame invisible = gui([&](gcn::OpenGLGraphics &g) { unset.drawString(&g, "Ghost", 20, 20); });
    EXPECT_TRUE(invisible.lit_box().empty());
    EXPECT_EQ(unset.getColor().a, 0);

    TrueTypeFont font(medium());
    EXPECT_EQ(font.getColor().a, 255);
    font.setColori(4, 1.0f);
    Frame blue = gui([&](gcn::OpenGLGraphics &g) { font.drawString(&g, "Blue", 20, 20); });
    EXPECT_FALSE(blue.box(bluish).empty());
    EXPECT_TRUE(blue.box(reddish).empty());
    font.setColorgi(3, 1.0f);
    // Drawn only for its effect: drawString is what carries the font's colour into drawing_color.
    gui([&](gcn::OpenGLGraphics &g) { font.drawString(&g, "Game", 20, 20); });
    for (int i = 0; i < 3; i++)
        EXPECT_NEAR(drawing_color[i], (int)(gamecolors[3].rgba[i] * 255) / 255.0f, 1e-6) << i;
}

TEST_F(FontTest, GuiFontChangesFontInlineOnlyWhenAsked)
{
    TrueTypeFont font(small());
    font.setColor(gcn::Color(255, 255, 255, 255));
    // Holds font by reference, so a later SetFontChange applies to the draws that follow.
    auto draw = [&](const std::string &text) {
        return gui([&](gcn::OpenGLGraphics &g) { font.drawString(&g, text, 20, 20); });
    };
    auto in_font = [&](int id, const std::string &text) {
        TrueTypeFont other(id);
        other.setColor(gcn::Color(255, 255, 255, 255));
        return gui([&](gcn::OpenGLGraphics &g) { other.drawString(&g, text, 20, 20); });
    };
    font.SetFontChange(true);
    EXPECT_TRUE(draw("~02abc") == in_font(2, "abc"));
    // Codes 00 and 25 are swallowed like a valid one but keep the font's own row. At the end of a
    // text, as in the next but one check, a code prints nothing.
    EXPECT_TRUE(draw("~00abc") == in_font(small(), "abc"));
    EXPECT_TRUE(draw("~25abc") == in_font(small(), "abc"));
    EXPECT_TRUE(draw("ab~02") == in_font(small(), "ab"));
    // The width counts the three characters of the code even while drawing swallows them, so
    // layouts based on getWidth come out wider than the text.
    EXPECT_EQ(font.getWidth("~02abc"), (int)width8(small(), "~02abc"));
    font.SetFontChange(false);
    Frame off = draw("~02abc");
    EXPECT_TRUE(off == in_font(small(), "~02abc"));
    EXPECT_FALSE(off == in_font(2, "abc"));
}

TEST_F(FontTest, HiddenTextIsMeasuredAsTheMaskItDraws)
{
    TrueTypeFont font(small());
    font.setColor(gcn::Color(255, 255, 255, 255));
    font.setHiddenText(true);
    std::string thirty(30, 'x');
    float star = get_glyph(small(), '*')->width;
    // The product is cut to a whole number once, after adding up. Cutting each asterisk first
    // would lose up to a pixel per character.
    EXPECT_EQ(font.getWidth(thirty), (int)(30 * star));
    EXPECT_EQ(font.getWidth(std::string(200, 'x')), (int)(127 * star)) << "the drawn mask's cap";
    EXPECT_EQ(font.getWidth("\xC3\xA9"), (int)(2 * star)) << "one asterisk per byte";
    int index = -1;
    // The same rule as the plain cropped measure: the character at the limit is included, so a
    // limit of 3 gives four asterisks.
    EXPECT_EQ(font.getWidthCropped(thirty, 3, index), (int)(4 * star));
    EXPECT_EQ(index, 3);

    Frame hidden = gui([&](gcn::OpenGLGraphics &g) { font.drawString(&g, thirty, 10, 20); });
    Frame stars = gui([&](gcn::OpenGLGraphics &) {
        dsSetColorAlpha(1, 1, 1, 1);
        print_ttf_guichan(small(), 10, 20, std::string(30, '*').c_str(), false);
    });
    EXPECT_TRUE(hidden == stars);
    // drawStringf never masks.
    Frame plain = gui([&](gcn::OpenGLGraphics &g) { font.drawStringf(&g, "abc", 10, 20); });
    Frame shown = gui([&](gcn::OpenGLGraphics &) {
        dsSetColorAlpha(1, 1, 1, 1);
        print_ttf_guichan(small(), 10, 20, "abc", false);
    });
    EXPECT_TRUE(plain == shown);
}

TEST_F(FontTest, ScaledGuiPrintDrawsAndAdvancesByTheFactor)
{
    TrueTypeFont font(medium());
    font.setColor(gcn::Color(255, 255, 255, 255));
    Frame one = gui([&](gcn::OpenGLGraphics &g) { font.drawStringf(&g, "Grow", 20, 20); });
    Frame two = gui([&](gcn::OpenGLGraphics &g) { font.drawStringf(&g, "Grow", 20, 20, 2.0f); });
    Box a = one.lit_box(), b = two.lit_box();
    // Measured from the pen at x = 20 and not from the first lit column, because the blank margin
    // before the letter grows too. A right edge at 60 should move to about 100.
    EXPECT_NEAR(b.x1 - 20, 2 * (a.x1 - 20), 3);
    EXPECT_NEAR(b.y1 - b.y0, 2 * (a.y1 - a.y0), 3);
    Frame unit = gui([&](gcn::OpenGLGraphics &g) { font.drawStringf(&g, "Grow", 20, 20, 1.0f); });
    EXPECT_TRUE(unit == one);
}

TEST_F(FontTest, GuiFontRefusesAGraphicsObjectThatIsNotOpenGL)
{
    TrueTypeFont font(small());
    // One capture spans both refusals, which is why the message is searched for in the output and
    // not compared with all of it.
    testing::internal::CaptureStderr();
    // Written as try and catch because the exception's message, function and file are checked too.
    // ADD_FAILURE is reached only if nothing was thrown.
    try {
        font.drawString(nullptr, "x", 0, 0);
        ADD_FAILURE() << "no exception";
    } catch (const gcn::Exception &e) {
        EXPECT_EQ(e.getMessage(),
                  "TrueTypeFont::drawString. Graphics object not an OpenGL graphics object!");
        EXPECT_EQ(e.getFunction(), "drawString");
        EXPECT_EQ(e.getFilename(), "src/gui/truetypefont");
    }
    try {
        font.drawStringf(nullptr, "x", 0, 0);
        ADD_FAILURE() << "no exception";
    } catch (const gcn::Exception &e) {
        EXPECT_EQ(e.getFunction(), "drawStringf");
    }
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("TrueTypeFont::drawString. Graphics object not an OpenGL graphics "
                       "object!\n"),
              std::string::npos);
    // An empty text returns before the check.
    EXPECT_NO_THROW(font.drawString(nullptr, "", 0, 0));
}

// ---- High-density mode

TEST_F(FontTest, HighDpiSwitchRewritesTheSlotsWithoutReopeningFonts)
{
    TTF_Font *before = ttf_fonts[11].font;
    options[OPT_HIGHDPI].value = 1;
    // The option selects the rows; the argument is the same in both switches of this test.
    set_highdpi_mode(false);
    EXPECT_EQ(KV_FONTS->slot[SMALL], 11);
    EXPECT_EQ(ttf_fonts[11].font, before);
    // A font made without a row takes whichever row SMALL names at that moment, so each new
    // temporary follows the switch.
    EXPECT_EQ(TrueTypeFont().getFontId(), 11);
    // Made while the high-density rows are in use, to show after switching back that an existing
    // font is not moved to another row.
    TrueTypeFont kept(KV_FONTS->slot[MEDIUM]);

    // dsPrintASCII finds its row through the slot at the time of the call, so it follows the
    // switch without being told.
    Frame big = overlay([&] { dsPrintASCII(20, 20, "Dpi", 0); });
    Frame row11 = overlay([&] { print_ttf(11, 20, 20, "Dpi"); });
    EXPECT_TRUE(big == row11);

    options[OPT_HIGHDPI].value = 0;
    set_highdpi_mode(false);
    EXPECT_EQ(KV_FONTS->slot[SMALL], 1);
    EXPECT_EQ(kept.getFontId(), 12) << "a font keeps the row it was made with";
    EXPECT_EQ(TrueTypeFont().getFontId(), 1);
}

TEST_F(FontTest, TwoDBracketMapsPixelsAndRestoresTheMatrices)
{
    float proj[16], model[16], proj_after[16], model_after[16];
    // Fixes the matrix mode, so the check after Go2d does not depend on what start-up left behind.
    glMatrixMode(GL_MODELVIEW);
    glGetFloatv(GL_PROJECTION_MATRIX, proj);
    glGetFloatv(GL_MODELVIEW_MATRIX, model);
    Go2d();
    GLint mode;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    // With lighting and the depth test off, the quad shows its plain white and cannot be rejected
    // for its depth.
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glColor3f(1, 1, 1);
    glBegin(GL_QUADS);
    // The quad spans (10, 5) to (11, 6), exactly one pixel. Its corners run counterclockwise as
    // seen on screen, GL's default front face, so culling would not remove it.
    glVertex2f(10, 5);
    glVertex2f(10, 6);
    glVertex2f(11, 6);
    glVertex2f(11, 5);
    glEnd();
    Exit2d();
    Frame fr;
    Box b = fr.lit_box();
    EXPECT_EQ(b.x0, 10);
    EXPECT_EQ(b.y0, 5) << "y grows downwards from the top";
    glGetFloatv(GL_PROJECTION_MATRIX, proj_after);
    glGetFloatv(GL_MODELVIEW_MATRIX, model_after);
    for (int i = 0; i < 16; i++) {
        // Compared without tolerance: the old matrices must come back themselves, not as the
        // result of undoing a transform, which could leave rounding errors.
        EXPECT_EQ(proj[i], proj_after[i]);
        EXPECT_EQ(model[i], model_after[i]);
    }
}

} // namespace
