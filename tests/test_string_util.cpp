/*
 * Checks the text helpers: bounded copying, formatting, trimming, replacing, line wrapping,
 * splitting of tab lines and nicks, and character tests, for byte strings and 16-bit text. The
 * tests pass literal inputs, often from a table of cases, to a function and compare the text and
 * the returned value. Where a missing write or a write too far has to show, the buffer is filled
 * with a marker such as x, # or stale beforehand. Two converters at the top carry 16-bit text
 * between zero-terminated buffers and standard containers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <SDL_rwops.h>

#include "string_util.h"

namespace
{

// Reads up to the first zero unit, so the input must be terminated.
std::u16string u16(const unsigned short *s)
{
    std::u16string out;
    while (*s)
        out += (char16_t)*s++;
    return out;
}

// Gives a writable, zero-terminated copy of a u"" literal, for functions that take unsigned short
// buffers or edit in place. The vector must stay alive while its data() pointer is in use.
std::vector<unsigned short> units(const char16_t *s)
{
    std::vector<unsigned short> v;
    while (*s)
        v.push_back((unsigned short)*s++);
    v.push_back(0);
    return v;
}

TEST(StringUtil, BoundedCopyTerminatesAndZeroFills)
{
    char buf[8];
    memset(buf, 'x', sizeof buf);
    // The size counts the terminator: 4 leaves room for three characters.
    n_strncpyz(buf, "abcdef", 4);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(buf[4], 'x'); // nothing past size is touched

    memset(buf, 'x', sizeof buf);
    n_strncpyz(buf, "ab", 6);
    EXPECT_STREQ(buf, "ab");
    // The rest of the stated size is zeroed, as strncpy does: bytes 2 to 5 here.
    for (int i = 2; i < 6; i++)
        EXPECT_EQ(buf[i], 0) << i;

    n_strncpyz(buf, "abcdef", 1);
    EXPECT_STREQ(buf, "");
}

TEST(StringUtil, BoundedCopyReportsBadArguments)
{
    char buf[4] = "old";
    testing::internal::CaptureStderr();
    n_strncpyz(buf, nullptr, 4);
    n_strncpyz(buf, "new", 0);
    // Both arguments are bad and both are reported, so the last two lines of the expected text
    // come from this one call.
    n_strncpyz(buf, nullptr, -1);
    std::string err = testing::internal::GetCapturedStderr();
    // One line each, so that the next message starts a line of its own.
    EXPECT_EQ(err, "n_strncpyz: NULL src\nn_strncpyz: destsize < 1\n"
                   "n_strncpyz: NULL src\nn_strncpyz: destsize < 1\n");
    EXPECT_STREQ(buf, "old");
}

TEST(StringUtil, VaAlternatesTwoBuffers)
{
    char *a = va("%d", 1);
    // The first result can be an argument of the second call because that call writes to the other
    // buffer.
    char *b = va("%s+%d", a, 2);
    EXPECT_STREQ(a, "1");
    EXPECT_STREQ(b, "1+2");
    // The third call is back at the first buffer: a now reads "3" while b is unchanged. A result
    // lasts until the second call after it.
    char *c = va("%d", 3);
    EXPECT_EQ(a, c);
    EXPECT_STREQ(a, "3");
    EXPECT_STREQ(b, "1+2");
}

TEST(StringUtil, VaCutsLongOutput)
{
    std::string big(40000, 'q');
    char *r = va("%s", big.c_str());
    EXPECT_EQ(strlen(r), 31999u);
}

// One trimming call: fn edits the text at in, copied to a writable buffer, and returns where the
// trimmed text starts.
struct TrimCase {
    char *(*fn)(char *);
    const char *name;
    const char *in;
    const char *out;
};

TEST(StringUtil, Trimming)
{
    // strip takes off white space and leaves quotes. clean removes quotes at the ends too, so a
    // lone quote becomes empty, while safe_clean keeps a lone quote. safe_clean_chat keeps quotes
    // and a single blank.
    const TrimCase cases[] = {
        {strip, "strip", "  \tword \r\n", "word"},
        {strip, "strip", "    ", ""},
        {strip, "strip", "\"q\"", "\"q\""},
        {strip, "strip", "x", "x"},
        {strip, "strip", " ", ""},
        {clean, "clean", "\"1920\"\r", "1920"},
        {clean, "clean", "\"", ""},
        {clean, "clean", " \t\"a b\" ", "a b"},
        {safe_clean, "safe_clean", "\"", "\""},
        {safe_clean, "safe_clean", "\"hi\"\n", "hi"},
        {safe_clean_chat, "safe_clean_chat", " ", " "},
        {safe_clean_chat, "safe_clean_chat", " \"hi\" \n", "\"hi\""},
    };
    for (const TrimCase &c : cases) {
        char buf[64];
        strcpy(buf, c.in);
        char *r = c.fn(buf);
        EXPECT_STREQ(r, c.out) << c.name << " on \"" << c.in << "\"";
        // The result has to point into buf, between its start and the old terminator, since the
        // functions return a place in the caller's text and not a new string.
        EXPECT_GE(r, buf);
        EXPECT_LE(r, buf + strlen(c.in));
    }
}

TEST(StringUtil, StripUtf16)
{
    auto s = units(u" \t\u0416ab \r\n\t");
    EXPECT_EQ(u16(strip(s.data())), u"\u0416ab");
    auto blanks = units(u"   ");
    // Text made up of blanks alone ends as an empty string.
    EXPECT_EQ(u16(strip(blanks.data())), u"");
}

TEST(StringUtil, Replace)
{
    char out[32];
    replace(out, "a/b/c", "/", "\\");
    EXPECT_STREQ(out, "a\\b\\c");
    // An empty search text matches nothing, so the input is copied unchanged.
    replace(out, "abc", "", "x");
    EXPECT_STREQ(out, "abc");
    // Replaced text is not searched again and occurrences do not overlap.
    replaceStrings(out, "aaa", "aa", "aaaa");
    // The first two letters become four and the third, left without a partner, is copied: 4 + 1 =
    // 5.
    EXPECT_STREQ(out, "aaaaa");
    replace(out, "xaxa", "a", "");
    EXPECT_STREQ(out, "xx");
}

TEST(StringUtil, ReplaceInPlace)
{
    // Source and destination are the same array. Neither replacement in this test is longer than
    // the text it replaces, so the result fits in the room the input had.
    char path[32] = "C:\\dir\\file";
    replace(path, path, "\\", "/");
    EXPECT_STREQ(path, "C:/dir/file");
    char shrink[32] = "one<br>two<br>";
    replace(shrink, shrink, "<br>", ";");
    EXPECT_STREQ(shrink, "one;two;");
}

TEST(StringUtil, ReplaceCutsAtTheBuffer)
{
    char out[12];
    memset(out, '#', sizeof out);
    char small[8];
    // No size is passed, so the bound is that of the array itself. The full result would have 13
    // characters; 7 fit in front of the terminator, and the cut falls inside the second
    // replacement.
    replace(small, "a.b.c.d", ".", "---");
    EXPECT_STREQ(small, "a---b--");
    // With a pointer and a size the bound is the number given, 4, although the array has 12 bytes.
    replace(out, 4, "abcdef", "z", "y");
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(out[4], '#');
}

TEST(StringUtil, Unibuf2lines)
{
    auto src = units(u"ab cdefg hij kl");
    unsigned short dst[64];
    // The width is the point after which the next blank becomes a line feed, not a limit: five
    // units end inside "cdefg", so the break waits for the blank behind it. The blank after "hij"
    // comes too early to break.
    unibuf2lines(src.data(), 5, dst, 64);
    EXPECT_EQ(u16(dst), u"ab cdefg\nhij kl");

    // Existing line feeds do not reset the counter.
    auto lf = units(u"abc\nde fg");
    unibuf2lines(lf.data(), 5, dst, 64);
    // "abc", the line feed and "de" make six units, past the width of 5, so the next blank breaks.
    // Counted from the line feed it would be two units and no break.
    EXPECT_EQ(u16(dst), u"abc\nde\nfg");

    unibuf2lines(src.data(), 5, dst, 4);
    // Size 4 holds three units and the terminator.
    EXPECT_EQ(u16(dst), u"ab ");
    // Set to a non-zero value first, so that the zero below must come from the call.
    dst[0] = 'x';
    unibuf2lines(src.data(), 5, dst, 1);
    EXPECT_EQ(dst[0], 0);
}

struct WrapCase {
    const char *src;
    int width;
    int size;
    const char *out;
};

TEST(StringUtil, Buf2linesformat)
{
    // Codes such as "^12" take no width. A line breaks at a blank if the next word does not fit; a
    // word longer than the width is broken inside, and the line feed takes the place of the
    // character there. So "abcdefghij" at width 4 loses e and j: "abcd", "fghi" and a closing line
    // feed.
    const WrapCase cases[] = {
        {"^12ab cd", 4, 64, "^12ab\ncd"},
        {"abcdefghij", 4, 64, "abcd\nfghi\n"},
        {"ab abcdefghijklmnop", 10, 64, "ab\nabcdefghij\nlmnop"},
        // A "%" code copied without counting, the blank behind it breaks.
        {"ab%123 cdef", 4, 64, "ab%123\ncdef"},
        // A second "^" code right behind a code counts as text.
        {"^12^34", 2, 64, "^12^3\n"},
        {"^1x", 2, 64, "^1\n"},
        {"", 4, 64, ""},
        {"abcdef", 4, 1, ""},
        {"abcdef", 10, 4, "abc"},
        // A code that does not fit whole is not started.
        {"ab^12cd", 10, 5, "ab"},
        // The width reached on a blank with the output full: no room for
        // the line feed, and nothing past the buffer.
        {"abcd efgh", 4, 5, "abcd"},
        {"ab cd efgh", 2, 6, "ab\ncd"},
    };
    for (const WrapCase &c : cases) {
        char dst[64];
        memset(dst, '#', sizeof dst);
        buf2linesformat(c.src, c.width, dst, c.size);
        EXPECT_STREQ(dst, c.out) << c.src << " width " << c.width;
        // With size 64 the byte behind the output would lie outside dst, so this check runs for
        // smaller sizes.
        if (c.size < (int)sizeof dst) {
            EXPECT_EQ(dst[c.size], '#') << c.src << " wrote past its buffer";
        }
    }
}

TEST(StringUtil, Buf2linesformatKeepsUtf8CharactersWhole)
{
    char dst[64];
    // Four two-byte letters, width 2: breaks replace whole characters.
    buf2linesformat("\xd0\x90\xd0\x91\xd0\x92\xd0\x93\xd0\x94", 2, dst, sizeof dst);
    // The line feed stands in for both bytes of the third letter, D0 92. Replacing one byte would
    // leave half a character in the text.
    EXPECT_STREQ(dst, "\xd0\x90\xd0\x91\n\xd0\x93\xd0\x94");
}

struct CutCase {
    const char *text;
    int width;
    std::vector<std::string> rows;
};

TEST(StringUtil, CutString)
{
    // Rows break at blanks, so a long word stays whole even past the width. In "\r\n" the two
    // characters end a row each, which gives the empty row in between; a line feed at the very end
    // adds no row.
    const CutCase cases[] = {
        {"hello world foo", 5, {"hello", "world foo"}},
        {"abcdefgh ij", 3, {"abcdefgh", "ij"}},
        {"abcdefgh ij", 5, {"abcdefgh", "ij"}},
        {"line1\r\nline2", 80, {"line1", "", "line2"}},
        {"abc\n", 80, {"abc"}},
        {"", 80, {}},
    };
    for (const CutCase &c : cases) {
        char lines[5][CUT_STRING_ROW];
        // Old text in the rows shows that those past the returned count are emptied too.
        for (auto &row : lines)
            strcpy(row, "stale");
        int n = cut_string(c.text, c.width, lines, 5);
        // ASSERT stops the test on a wrong count; the loop below would otherwise index c.rows past
        // its end.
        ASSERT_EQ(n, (int)c.rows.size()) << c.text;
        for (int i = 0; i < 5; i++)
            EXPECT_EQ(lines[i], i < n ? c.rows[i] : "") << c.text << " row " << i;
    }
}

TEST(StringUtil, CutStringStopsAtMaxLines)
{
    char lines[2][CUT_STRING_ROW];
    // The third line is dropped and the count stays at the maximum.
    EXPECT_EQ(cut_string("a\nb\nc\n", 80, lines, 2), 2);
    EXPECT_STREQ(lines[0], "a");
    EXPECT_STREQ(lines[1], "b");
    EXPECT_EQ(cut_string("a", 80, lines, 0), 0);
}

TEST(StringUtil, CutStringLongLineGoesOnInTheNextRow)
{
    std::string text(300, 'x');
    char lines[3][CUT_STRING_ROW];
    EXPECT_EQ(cut_string(text.c_str(), 80, lines, 3), 2);
    // A row holds 255 characters and the terminator. The cut loses nothing: 255 + 45 = 300.
    EXPECT_EQ(strlen(lines[0]), 255u);
    EXPECT_EQ(strlen(lines[1]), 45u);
    EXPECT_STREQ(lines[2], "");
}

TEST(StringUtil, SplitTab)
{
    char cells[8][SPLIT_TAB_CELL];
    // The first cell is emptied even though the call returns 0.
    strcpy(cells[0], "stale");
    EXPECT_EQ(split_tab("", cells, 0, 8), 0);
    EXPECT_STREQ(cells[0], "");
    EXPECT_EQ(split_tab("\n", cells, 0, 8), 0);

    // The result is the index behind the last cell written, and an empty closing cell counts: "a",
    // "b" and "" give 3. Starting at cell 2, as further down, the same shape gives 5.
    EXPECT_EQ(split_tab("a\tb", cells, 0, 8), 3);
    EXPECT_STREQ(cells[0], "a");
    EXPECT_STREQ(cells[1], "b");
    EXPECT_STREQ(cells[2], "");

    EXPECT_EQ(split_tab("a\t\tb", cells, 0, 8), 4);
    EXPECT_STREQ(cells[1], "");
    EXPECT_STREQ(cells[2], "b");
    EXPECT_STREQ(cells[3], "");

    EXPECT_EQ(split_tab("x\ty", cells, 2, 8), 5);
    EXPECT_STREQ(cells[2], "x");
    EXPECT_STREQ(cells[3], "y");

    // max bounds what is written.
    strcpy(cells[2], "keep");
    EXPECT_EQ(split_tab("a\tb\tc", cells, 0, 2), 2);
    EXPECT_STREQ(cells[2], "keep");
    // With start equal to max there is no room, and start comes back unchanged.
    EXPECT_EQ(split_tab("a", cells, 3, 3), 3);
}

TEST(StringUtil, SplitTabCutsLongCells)
{
    char cells[4][SPLIT_TAB_CELL];
    memset(cells, '#', sizeof cells);
    std::string line = std::string(40, 'n') + "\tnext";
    EXPECT_EQ(split_tab(line.c_str(), cells, 0, 3), 3);
    // A cell keeps 31 characters and the terminator. The other nine are dropped and do not run
    // into the next cell.
    EXPECT_EQ(std::string(cells[0]), std::string(31, 'n'));
    EXPECT_STREQ(cells[1], "next");
    EXPECT_STREQ(cells[2], "");
}

TEST(StringUtil, SplitTabValue)
{
    char cells[6][SPLIT_TAB_CELL];
    // -7 marks values that a call has not set.
    int values[6] = {-7, -7, -7, -7, -7, -7};
    EXPECT_EQ(split_tab_value("joe 3\tann  0x10\tbob", cells, values, 0, 6), 4);
    EXPECT_STREQ(cells[0], "joe");
    EXPECT_EQ(values[0], 3);
    // "%i" reads hexadecimal; the decimal length (2) is skipped, "10" stays.
    EXPECT_STREQ(cells[1], "ann10");
    EXPECT_EQ(values[1], 16);
    EXPECT_STREQ(cells[2], "bob");
    EXPECT_EQ(values[2], -7);

    // A non-number after the blank stays text; a trailing blank is dropped.
    EXPECT_EQ(split_tab_value("al x\tcy ", cells, values, 0, 6), 3);
    EXPECT_STREQ(cells[0], "alx");
    // Still the 3 from the call before: text that is not a number leaves the old value in place.
    EXPECT_EQ(values[0], 3);
    EXPECT_STREQ(cells[1], "cy");
}

TEST(StringUtil, RemoveClan)
{
    // A tag is cut out if it has text between its brackets and the nick keeps something outside
    // them. "[ab]" and "[]cd" fail one of these and stay as they are, as do brackets in the wrong
    // order.
    const char *cases[][2] = {
        {"[ab]cd", "cd"},   {"[ab]", "[ab]"},   {"[]cd", "[]cd"},
        {"x[ab]cd", "xcd"}, {"plain", "plain"}, {"a]b[c", "a]b[c"},
    };
    for (auto &c : cases) {
        char nick[32];
        strcpy(nick, c[0]);
        remove_clan(nick);
        EXPECT_STREQ(nick, c[1]) << c[0];
    }
}

TEST(StringUtil, SplitNick)
{
    // Opening and closing brackets need not be of the same kind. Text in front of the tag goes to
    // neither output: "xy[ab]cd" gives "ab" and "cd", where remove_clan would keep the front. An
    // empty tag, or one with nothing behind it, leaves the whole nick as the name.
    const char *cases[][3] = {
        {"(ab]cd", "ab", "cd"},       {"xy[ab]cd", "ab", "cd"}, {"nick", "", "nick"},
        {"[a]cd", "a", "cd"},         {"[]cd", "", "[]cd"},     {"[ab]", "", "[ab]"},
        {"{TEAM}Joe", "TEAM", "Joe"},
    };
    for (auto &c : cases) {
        char clan[32], name[32];
        split_nick(c[0], 32, clan, name);
        EXPECT_STREQ(clan, c[1]) << c[0];
        EXPECT_STREQ(name, c[2]) << c[0];
    }
    char clan[4], name[4];
    // The size bounds the two outputs separately, three characters and a terminator for both.
    split_nick("[longclan]longname", 4, clan, name);
    EXPECT_STREQ(clan, "lon");
    EXPECT_STREQ(name, "lon");

    char lclan[32], lname[32];
    split_nick_lower("[ABC]JoE-9", 32, lclan, lname);
    EXPECT_STREQ(lclan, "ABC");
    // The name is lowered; the clan keeps its case.
    EXPECT_STREQ(lname, "joe-9");
}

TEST(StringUtil, UgcToUsername)
{
    char out[256];
    // The user name is the path part behind "custom/", up to the next slash or the end of the
    // path.
    EXPECT_STREQ(ugc_to_username("data/custom/joe/item.dat", out), "joe");
    EXPECT_STREQ(ugc_to_username("custom/ann", out), "ann");
    EXPECT_EQ(ugc_to_username("custom//item.dat", out), nullptr);
    // out held "ann" from the call before, so a failed call clears it as well as returning null.
    EXPECT_STREQ(out, "");
    EXPECT_EQ(ugc_to_username("data/mod/x.kvm", out), nullptr);
    EXPECT_STREQ(out, "");
    std::string long_path = "custom/" + std::string(300, 'u') + "/x";
    ASSERT_NE(ugc_to_username(long_path.c_str(), out), nullptr);
    EXPECT_EQ(strlen(out), 255u);
}

TEST(StringUtil, StripUnwantedChars)
{
    // The letters are separated by the characters to be removed; "-" and "_" at the end are kept.
    char name[64] = "~a!b.c/d\\e*f&g|h i+j'k:l;m<n>o-_";
    EXPECT_STREQ(stripUnwantedChars(name), "abcdefghijklmno-_");
}

TEST(StringUtil, SmallFunctions)
{
    EXPECT_STREQ(get_hidden_string("secret", '*'), "******");
    EXPECT_STREQ(get_hidden_string(nullptr, '*'), "");
    // The mask has one character for each of the text, up to 127.
    EXPECT_EQ(strlen(get_hidden_string(std::string(200, 'p').c_str(), '*')), 127u);

    // Index of the first difference: "hel" matches, so 3. For equal texts it is their length.
    EXPECT_EQ(strDiffPosition("hello", "help"), 3);
    EXPECT_EQ(strDiffPosition("abc", "abc"), 3);
    EXPECT_EQ(strDiffPosition("x", ""), 0);

    const char *s = "file.rpl";
    // Returns where the ending starts inside the text, 8 - 4 = 4 here. An empty ending is found at
    // the terminator.
    EXPECT_EQ(strEndsWith(s, ".rpl"), s + 4);
    EXPECT_EQ(strEndsWith(s, ""), s + 8);
    EXPECT_EQ(strEndsWith(s, ".kvm"), nullptr);
    EXPECT_EQ(strEndsWith("pl", ".rpl"), nullptr);

    // The two bytes C3 A4 form one UTF-8 letter outside ASCII; both case functions must leave them
    // alone.
    char up[] = "aZ\xc3\xa4-9";
    EXPECT_STREQ(charsToUpper(up), "AZ\xc3\xa4-9");
    EXPECT_STREQ(charsToLower(up), "az\xc3\xa4-9");

    EXPECT_TRUE(checkAlphanumeric('0'));
    EXPECT_TRUE(checkAlphanumeric('z'));
    EXPECT_TRUE(checkAlphanumeric('Q'));
    EXPECT_FALSE(checkAlphanumeric('_'));
    EXPECT_FALSE(checkAlphanumeric(0x416));
}

TEST(StringUtil, GetStringURLPos)
{
    int start = 0, end = -5;
    auto both = units(u"see https://a.b or http://c.d now");
    getStringURLPos(both.data(), &start, &end);
    EXPECT_EQ(start, 19);
    EXPECT_EQ(end, 28);

    auto tail = units(u"go www.x.org");
    getStringURLPos(tail.data(), &start, &end);
    EXPECT_EQ(start, 3);
    EXPECT_EQ(end, 11);

    end = 42;
    auto none = units(u"no link here");
    getStringURLPos(none.data(), &start, &end);
    EXPECT_EQ(start, -1);
    // Without a link start becomes -1 and end is not written, so callers have to test start first.
    EXPECT_EQ(end, 42);
}

TEST(StringUtil, DefaultFontSafety)
{
    EXPECT_TRUE(is_duvozeda_safe("Hello, world ~"));
    EXPECT_FALSE(is_duvozeda_safe("tab\there"));
    EXPECT_FALSE(is_duvozeda_safe("caf\xc3\xa9"));
    EXPECT_FALSE(is_duvozeda_safe(nullptr));

    auto russian = units(u"\u041f\u0440\u0438\u0432\u0435\u0442 \u0451\u0401");
    EXPECT_TRUE(is_duvozeda_unicode_safe(russian.data()));
    auto euro = units(u"5 \u20ac");
    EXPECT_FALSE(is_duvozeda_unicode_safe(euro.data()));
    EXPECT_FALSE(is_duvozeda_unicode_safe(nullptr));

    // The values sit on both sides of the range edges, such as 126 and 127, 191 and 192 or 253 and
    // 254, so a bound that is off by one fails.
    const unsigned short in[] = {32, 126, 171, 187, 192, 253, 338, 339, 1025, 1040, 1103, 1105};
    const unsigned short out[] = {31, 127, 170, 191, 254, 337, 340, 1024, 1039, 1104, 1106};
    for (unsigned short u : in)
        EXPECT_TRUE(is_uchar_duvozeda_unicode_safe(u)) << u;
    for (unsigned short u : out)
        EXPECT_FALSE(is_uchar_duvozeda_unicode_safe(u)) << u;
}

TEST(StringUtil, RWgetcReadsUnsignedBytesAndEnds)
{
    const unsigned char data[] = {0x00, 0x7F, 0x80, 0xFF};
    SDL_RWops *rw = SDL_RWFromConstMem(data, sizeof data);
    ASSERT_NE(rw, nullptr);
    EXPECT_EQ(SDL_RWgetc(rw), 0x00);
    EXPECT_EQ(SDL_RWgetc(rw), 0x7F);
    EXPECT_EQ(SDL_RWgetc(rw), 0x80);
    // 0xFF has to arrive as 255; read as a signed char it would be -1, the value that marks the
    // end.
    EXPECT_EQ(SDL_RWgetc(rw), 0xFF);
    EXPECT_EQ(SDL_RWgetc(rw), -1);
    EXPECT_EQ(SDL_RWgetc(rw), -1);
    SDL_RWclose(rw);
}

} // namespace
