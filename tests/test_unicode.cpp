#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "unicode.h"

namespace
{

typedef std::vector<unsigned short> Units;

// The units of a zero-terminated UTF-16 string, terminator left off.
Units units_of(const unsigned short *s)
{
    return Units(s, s + uint16len(s));
}

// A zero-terminated UTF-16 string from a list of units.
Units u16(std::initializer_list<unsigned short> l)
{
    Units v(l);
    v.push_back(0);
    return v;
}

Units from_utf8(const std::string &s)
{
    std::vector<unsigned short> out(s.size() + 1, 0xAAAA);
    char2utf16(out.data(), s.c_str(), (int)s.size());
    return units_of(out.data());
}

const std::string ALEF = "\xD7\x90";  // U+05D0
const std::string BET = "\xD7\x91";   // U+05D1
const std::string GIMEL = "\xD7\x92"; // U+05D2
const std::string DALET = "\xD7\x93"; // U+05D3

TEST(Uint16Strings, LengthAndCompare)
{
    Units abc = u16({'a', 'b', 'c'});
    Units abd = u16({'a', 'b', 'd'});
    Units ab = u16({'a', 'b'});
    Units empty = u16({});
    EXPECT_EQ(uint16len(nullptr), 0);
    EXPECT_EQ(uint16len(empty.data()), 0);
    EXPECT_EQ(uint16len(abc.data()), 3);

    EXPECT_EQ(uint16cmp(empty.data(), empty.data()), 0);
    EXPECT_EQ(uint16cmp(nullptr, empty.data()), 0);
    EXPECT_EQ(uint16cmp(empty.data(), nullptr), 0);
    EXPECT_EQ(uint16cmp(abc.data(), u16({'a', 'b', 'c'}).data()), 0);
    EXPECT_EQ(uint16cmp(abc.data(), abd.data()), 1);
    EXPECT_EQ(uint16cmp(abc.data(), ab.data()), 1);
    EXPECT_EQ(uint16cmp(ab.data(), abc.data()), 1);
    EXPECT_EQ(uint16cmp(nullptr, ab.data()), 1);
}

TEST(Uint16Strings, CatCutsAtTheBuffer)
{
    unsigned short dst[8] = {'x', 0};
    dst[7] = 0xBEEF; // must survive: size 7 leaves it alone
    uint16cat(dst, u16({'a', 'b'}).data(), 7);
    EXPECT_EQ(units_of(dst), Units({'x', 'a', 'b'}));
    uint16cat(dst, "cdefgh", 7);
    EXPECT_EQ(units_of(dst), Units({'x', 'a', 'b', 'c', 'd', 'e'}));
    EXPECT_EQ(dst[7], 0xBEEF);
    uint16cat(dst, "z", 7); // full: unchanged
    EXPECT_EQ(uint16len(dst), 6);

    // A surrogate pair that does not fit whole is left out.
    unsigned short pair[4] = {'a', 0};
    uint16cat(pair, "b\xF0\x9F\x98\x80", 4);
    EXPECT_EQ(units_of(pair), Units({'a', 'b'}));

    // UTF-8 is converted, not copied byte by byte.
    unsigned short wide[8] = {0};
    uint16cat(wide, "\xC3\xA9\xE4\xB8\x80", 8);
    EXPECT_EQ(units_of(wide), Units({0xE9, 0x4E00}));
}

TEST(Uint16Strings, CatTakesAtMost1023BytesOfUtf8)
{
    std::string big(5000, 'q');
    std::vector<unsigned short> dst(6000, 0);
    uint16cat(dst.data(), big.c_str(), (int)dst.size());
    EXPECT_EQ(uint16len(dst.data()), 1023);
}

TEST(Uint16Strings, StrstrFindsTheConvertedNeedle)
{
    Units text = u16({'s', 'a', 'y', ' ', 0x4E00, 'h', 'i'});
    const unsigned short *t = text.data();
    EXPECT_EQ(uint16strstr(t, "hi"), t + 5);
    EXPECT_EQ(uint16strstr(t, "\xE4\xB8\x80h"), t + 4);
    EXPECT_EQ(uint16strstr(t, ""), t);
    EXPECT_EQ(uint16strstr(t, "ho"), nullptr);
    EXPECT_EQ(uint16strstr(t, "hiya"), nullptr);
    EXPECT_EQ(uint16strstr((const unsigned short *)nullptr, "a"), nullptr);
}

TEST(Uint16Strings, StrtokWalksLikeStrtok)
{
    Units s = u16({'a', ',', ',', 'b'});
    Units comma = u16({','});
    unsigned short *tok = uint16strtok(s.data(), comma.data());
    ASSERT_NE(tok, nullptr);
    EXPECT_EQ(units_of(tok), Units({'a'}));
    tok = uint16strtok(nullptr, comma.data());
    ASSERT_NE(tok, nullptr);
    EXPECT_EQ(units_of(tok), Units({'b'}));
    EXPECT_EQ(uint16strtok(nullptr, comma.data()), nullptr);
    // The position was forgotten: continuing stays at the end.
    EXPECT_EQ(uint16strtok(nullptr, comma.data()), nullptr);

    // Several delimiters; only delimiters left gives null.
    Units t = u16({' ', 'x', ' ', ';', 'y', 'z', ';', ' '});
    Units delims = u16({' ', ';'});
    EXPECT_EQ(units_of(uint16strtok(t.data(), delims.data())), Units({'x'}));
    EXPECT_EQ(units_of(uint16strtok(nullptr, delims.data())), Units({'y', 'z'}));
    EXPECT_EQ(uint16strtok(nullptr, delims.data()), nullptr);

    // A null delimiter set forgets the position.
    Units r = u16({'a', ',', 'b'});
    uint16strtok(r.data(), comma.data());
    EXPECT_EQ(uint16strtok(nullptr, nullptr), nullptr);
    EXPECT_EQ(uint16strtok(nullptr, comma.data()), nullptr);
}

TEST(Conversions, Char2utf16)
{
    struct Case {
        std::string utf8;
        Units want;
    };
    const Case cases[] = {
        {"", {}},
        {"a", {0x61}},
        {"a\xC3\xA9\xE4\xB8\x80", {0x61, 0xE9, 0x4E00}},
        // iconv gives surrogate pairs beyond the BMP.
        {"\xF0\x9F\x98\x80!", {0xD83D, 0xDE00, '!'}},
        // Invalid UTF-8 stops the conversion; an incomplete end is dropped.
        {"ab\377cd", {'a', 'b'}},
        {"ab\xC3", {'a', 'b'}},
        {"\xFF", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(from_utf8(c.utf8), c.want) << c.utf8;

    // Only the first len bytes count.
    unsigned short dst[8];
    char2utf16(dst, "abcdef", 2);
    EXPECT_EQ(units_of(dst), Units({'a', 'b'}));
}

TEST(Conversions, Utf162charKeepsWholeCjkText)
{
    struct Case {
        Units src;
        std::string want;
    };
    const Case cases[] = {
        {{0x4E00, 0x4E01, 0x4E02}, "\xE4\xB8\x80\xE4\xB8\x81\xE4\xB8\x82"},
        {{0x4E00, 0x4E01, 0x4E02, 0x4E03}, "\xE4\xB8\x80\xE4\xB8\x81\xE4\xB8\x82\xE4\xB8\x83"},
        {{'a', 'b', 'c'}, "abc"},
        {{0xE9}, "\xC3\xA9"},
        {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        // A lone surrogate is no character: the text before it is kept.
        {{'o', 'k', 0xD800, 'x'}, "ok"},
    };
    for (const Case &c : cases) {
        int n = (int)c.src.size();
        // Exactly the documented room, with a guard byte behind it.
        std::vector<char> out(3 * n + 2, 'G');
        utf162char(out.data(), c.src.data(), n);
        EXPECT_EQ(std::string(out.data()), c.want);
        EXPECT_EQ(out[3 * n + 1], 'G');
    }
}

TEST(Conversions, Utf162charLimits)
{
    Units abc = u16({'a', 'b', 'c'});
    char out[16];
    // Nothing happens for null pointers or no units.
    memset(out, 'Z', sizeof out);
    utf162char(out, abc.data(), 0);
    utf162char(out, nullptr, 3);
    utf162char(nullptr, abc.data(), 3);
    EXPECT_EQ(out[0], 'Z');

    // The first n units only; a dirty buffer still ends up terminated.
    utf162char(out, abc.data(), 2);
    EXPECT_STREQ(out, "ab");
    // The source ends at its terminator even when n says more.
    utf162char(out, abc.data(), 5);
    EXPECT_STREQ(out, "abc");

    // At most 1023 units.
    Units big(2000, 'w');
    big.push_back(0);
    std::vector<char> wide(3 * 2000 + 1, 0);
    utf162char(wide.data(), big.data(), 2000);
    EXPECT_EQ(strlen(wide.data()), 1023u);
}

TEST(Conversions, RoundTrip)
{
    const std::string text = "Grüße, мир, 世界, \xF0\x9F\x98\x80 end";
    Units u = from_utf8(text);
    u.push_back(0);
    std::vector<char> out(3 * u.size() + 1, 0);
    utf162char(out.data(), u.data(), uint16len(u.data()));
    EXPECT_EQ(std::string(out.data()), text);
}

TEST(Conversions, Utf82unicode)
{
    struct Case {
        std::string utf8;
        int len;
        int count;
        Units want;
    };
    const Case cases[] = {
        {"abc", 3, 16, {'a', 'b', 'c'}},
        {"\xC3\xA9\xE4\xB8\x80", 5, 16, {0xE9, 0x4E00}},
        // Beyond the BMP: a surrogate pair, not the low 16 bits (0xF600).
        {"\xF0\x9F\x98\x80", 4, 16, {0xD83D, 0xDE00}},
        // Past U+10FFFF there is no character.
        {"\xF4\x90\x80\x80", 4, 16, {0xFFFD}},
        {"\xF8\x88\x80\x80", 4, 16, {0xFFFD}},
        // Missing bytes at the end count as zero.
        {"\xC3", 1, 16, {0xC0}},
        {"x\xE4\xB8", 3, 16, {'x', 0x4E00}},
        // Stray continuation bytes stand for themselves.
        {"\x80z", 2, 16, {0x80, 'z'}},
        // count units of room: count - 1 of text.
        {"abcdef", 6, 4, {'a', 'b', 'c'}},
        {"abcdef", 6, 1, {}},
        // A pair that does not fit whole ends the text.
        {"a\xF0\x9F\x98\x80", 5, 3, {'a'}},
        {"a\xF0\x9F\x98\x80", 5, 4, {'a', 0xD83D, 0xDE00}},
        // Only len bytes, and never past the terminator.
        {"abcdef", 2, 16, {'a', 'b'}},
        {"abc", 0, 16, {}},
        {"abc", -5, 16, {}},
    };
    for (const Case &c : cases) {
        unsigned short dst[16];
        for (unsigned short &u : dst)
            u = 0xAAAA;
        EXPECT_EQ(utf82unicode(dst, c.utf8.c_str(), c.len, c.count), dst);
        EXPECT_EQ(units_of(dst), c.want) << c.utf8 << " len " << c.len << " count " << c.count;
        for (int i = c.count; i < 16; i++)
            ASSERT_EQ(dst[i], 0xAAAA) << "written past count: " << c.utf8;
    }

    // A null text leaves dst alone.
    unsigned short keep[2] = {'k', 0};
    EXPECT_EQ(utf82unicode(keep, nullptr, 4, 2), keep);
    EXPECT_EQ(keep[0], 'k');

    // Texts longer than any working piece decode the same all the way.
    std::string long_text;
    for (int i = 0; i < 400; i++)
        long_text += "\xE4\xB8\x80";
    std::vector<unsigned short> out(1024);
    utf82unicode(out.data(), long_text.c_str(), (int)long_text.size(), 1024);
    EXPECT_EQ(units_of(out.data()), Units(400, 0x4E00));
}

TEST(RightToLeft, Ranges)
{
    struct Case {
        unsigned short u;
        bool rtl;
    };
    const Case cases[] = {
        {'a', false},   {0x058F, false}, {0x0590, true},  {0x05D0, true},
        {0x08FF, true}, {0x0900, false}, {0xFB49, false}, {0xFB4A, true},
        {0xFDFF, true}, {0xFE00, false}, {0xFE69, false}, {0xFE6A, true},
        {0xFF01, true}, {0xFFEF, true},  {0xFFF0, false}, {0x3042, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isRightToLeft(c.u), c.rtl) << std::hex << c.u;
}

TEST(RightToLeft, ConvertReversesEachRun)
{
    struct Case {
        std::string in, want;
    };
    const Case cases[] = {
        {"abc" + ALEF + BET + GIMEL, "abc" + GIMEL + BET + ALEF},
        {"x " + ALEF + BET + " " + GIMEL + DALET + " y",
         "x " + BET + ALEF + " " + DALET + GIMEL + " y"},
        {"plain text", "plain text"},
        {"", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(std::string(convertRTL(c.in.c_str())), c.want);
        // Twice gives the text back: the history file relies on it.
        std::string once = convertRTL(c.in.c_str());
        EXPECT_EQ(std::string(convertRTL(once.c_str())), c.in);
    }
    EXPECT_STREQ(convertRTL(nullptr), "");
}

TEST(RightToLeft, LocalizeReversesRunOrder)
{
    struct Case {
        std::string in, want;
    };
    const Case cases[] = {
        // Each left-to-right run keeps its order; the runs' order turns.
        {ALEF + BET + " abc 12", "12 abc " + BET + ALEF},
        // Neutral units move with the reversal.
        {ALEF + BET + "xy." + GIMEL, GIMEL + ".xy" + BET + ALEF},
        // A text that starts left to right: like convertRTL.
        {"Hello", "Hello"},
        {"a " + ALEF + BET, "a " + BET + ALEF},
        {"\xE3\x81\x82\xE3\x81\x84", "\xE3\x81\x82\xE3\x81\x84"},
        // A neutral first unit is not right to left.
        {"(" + ALEF + BET + ")", "(" + BET + ALEF + ")"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(std::string(localizeRTL(c.in.c_str())), c.want) << c.in;
}

TEST(RightToLeft, InputCutAt255Bytes)
{
    std::string big(300, 'a');
    EXPECT_EQ(std::string(convertRTL(big.c_str())), std::string(255, 'a'));
    EXPECT_EQ(std::string(localizeRTL(big.c_str())), std::string(255, 'a'));
    // A character cut in two at the limit is lost, not half kept.
    std::string cut = std::string(254, 'a') + "\xC3\xA9";
    EXPECT_EQ(std::string(convertRTL(cut.c_str())), std::string(254, 'a'));

    // A long right-to-left text: 127 letters fit (254 bytes), reversed.
    std::string hebrew, reversed;
    for (int i = 0; i < 150; i++)
        hebrew += (i % 2) ? ALEF : BET;
    for (int i = 126; i >= 0; i--)
        reversed += (i % 2) ? ALEF : BET;
    EXPECT_EQ(std::string(localizeRTL(hebrew.c_str())), reversed);
}

} // namespace
