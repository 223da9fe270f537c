// /language width measures texts with the GUI font of the language's font
// type, as the windows will draw them.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawstuff.h"
#include "font.h"
#include "gl_fixture.h"
#include "gui/truetypefont.h"
#include "kv_console.h"
#include "kv_localize.h"
#include "options.h"
#include "string_util.h"

namespace
{

// Runs console commands and compares the printed widths with ones measured directly from the font.
// The listener is a plain function with no fixture pointer, so its lines collect in this shared
// vector; run() empties it, executes one command and returns a copy. SetUp points the global
// localization at the fixture's own table, so a test can override a text there.
std::vector<std::string> said;

void listen(const char *text, int)
{
    said.emplace_back(text);
}

class LanguageWidth : public kvtest::WindowSuite<LanguageWidth>
{
  public:
    static kvtest::WindowSpec window() { return {"language width test", 200, 100, false}; }

  protected:
    void SetUp() override
    {
        saved.keep({OPT_WIDTH, OPT_HEIGHT, OPT_SHADERS, OPT_GLEEINIT});
        ASSERT_NO_FATAL_FAILURE(kvtest::start_fixed_renderer(200, 100));
        saved_localization = localization;
        localization = &loc;
        loc.defaultLocale();
        console_set_listener(listen);
    }
    void TearDown() override
    {
        console_set_listener(nullptr);
        loc.defaultLocale();
        // loc dies with the fixture, so the global pointer must leave it here or it would dangle.
        localization = saved_localization;
        dsStopGraphics();
        saved.restore();
    }
    std::vector<std::string> run(const char *line)
    {
        said.clear();
        parse_api_cmd(line);
        return said;
    }
    static int width(const std::string &text)
    {
        TrueTypeFont font(KV_FONTS->slot[MEDIUM]);
        return font.getWidth(text);
    }

    Localize loc;
    Localize *saved_localization = nullptr;
    kvtest::SavedOptions saved;
};

TEST_F(LanguageWidth, MeasuresFreeTextAndKeysInTheGuiFont)
{
    const int w = width("Hello there");
    ASSERT_GT(w, 0);
    // A font that measured every text alike would let the equality below pass without proving
    // anything.
    EXPECT_GT(w, width("Hello"));
    std::vector<std::string> out = run("language width Hello there");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], va("Width %i: Hello there", w));

    // A key: its English text and the current text, measured apart.
    const std::string key = localize[0].key;
    // Copied before setKey so that the override cannot change the expected default width.
    const std::string english = default_local[0].text;
    ASSERT_EQ(loc.setKey(key, "WWWWWWWWWWWWWWWW"), 1);
    out = run(("language width " + key).c_str());
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], "Key DefaultWidth LocaleWidth");
    EXPECT_EQ(out[1], va("%s %i %i", key.c_str(), width(english), width("WWWWWWWWWWWWWWWW")));
    // Equal widths would hide swapped columns in the line above.
    EXPECT_NE(width(english), width("WWWWWWWWWWWWWWWW"));

    // No second word: the header and every text.
    out = run("language width");
    // One header plus one line per text; the override of entry 0 still holds, so out[1] repeats
    // the earlier figures.
    ASSERT_EQ(out.size(), (size_t)LOCALIZE_TEXTS + 1);
    EXPECT_EQ(out[1], va("%s %i %i", key.c_str(), width(english), width("WWWWWWWWWWWWWWWW")));
}

} // namespace
