/*
 * Pins down the utility functions by feeding them literal inputs and comparing exact results: path
 * checks and folder handling first, then text-to-number parsing, then packing of reals as scaled
 * integers. The tests share no state of their own; those that touch the disk get a fresh folder
 * each. Output arrays are often prefilled with a marker such as 9, so that an element left alone
 * can be told from one written as 0.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include <sys/stat.h>

#include "kv_malloc.h"
#include "test_util.h"
#include "util.h"

namespace
{

// False covers both a missing path and one that is not a folder. The order of the two tests
// matters: st is filled in only when stat returns 0.
bool is_dir(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TEST(Util, FileExistsAndReadonly)
{
    kvtest::TempDir tmp;
    kvtest::write_file(tmp.file("f.txt"), "x");
    EXPECT_TRUE(file_exists(tmp.file("f.txt").c_str()));
    EXPECT_FALSE(file_exists(tmp.file("missing").c_str()));
    EXPECT_FALSE(is_readonly(tmp.file("f.txt").c_str()));
    // A missing file counts as not read-only, so a caller can't take false as proof that the file
    // exists.
    EXPECT_FALSE(is_readonly(tmp.file("missing").c_str()));
    // /proc/sys is mounted read-only in most sandboxes; only check it there.
    if (access("/proc/sys", W_OK) != 0 && errno == EROFS) {
        EXPECT_TRUE(is_readonly("/proc/sys"));
    }
}

TEST(Util, MkdirIfneeded)
{
    kvtest::TempDir tmp;
    // Must be declared after tmp: destructors run in reverse order, so the old working folder is
    // restored before the temporary one is removed.
    kvtest::ChangeDir cd(tmp.path());

    // Only the part up to the last slash is created; what follows it is taken as a file name and
    // left alone. The trailing slash in "x/y/" therefore makes y a folder, and "plain.txt", with
    // no slash, creates nothing.
    mkdir_ifneeded("a/b/c/file.txt");
    EXPECT_TRUE(is_dir("a/b/c"));
    EXPECT_FALSE(file_exists("a/b/c/file.txt"));

    mkdir_ifneeded("x/y/");
    EXPECT_TRUE(is_dir("x/y"));

    mkdir_ifneeded("plain.txt");
    EXPECT_FALSE(file_exists("plain.txt"));
    EXPECT_FALSE(is_dir("plain.txt"));

    // The copy goes through the counted allocator and is released.
    int32_t allocs = mem_stats[24].allocs, frees = mem_stats[24].frees;
    mkdir_ifneeded("a/b/c/other.txt"); // folder exists: nothing created
    // Compared as differences, because the earlier calls in this test have already moved the
    // counters.
    EXPECT_EQ(mem_stats[24].allocs - allocs, 1);
    EXPECT_EQ(mem_stats[24].frees - frees, 1);
}

TEST(Util, RemovePath)
{
    kvtest::TempDir tmp;
    kvtest::ChangeDir cd(tmp.path());
    mkdir_ifneeded("empty/");
    mkdir_ifneeded("full/f");
    kvtest::write_file("full/f", "x");

    // A writable array, not a literal, because removePath strips the trailing slash in place.
    char empty[] = "empty/";
    removePath(empty);
    EXPECT_STREQ(empty, "empty");
    EXPECT_FALSE(is_dir("empty"));

    char full[] = "full/";
    testing::internal::CaptureStderr();
    // A folder with a file in it must survive, and the failure is reported on stderr.
    removePath(full);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(is_dir("full"));
    // rfind with position 0 can match only at the start, so this is a prefix test that ignores the
    // system's own wording after it.
    EXPECT_EQ(err.rfind("Error removing directory", 0), 0u) << err;

    char missing[] = "nothing";
    testing::internal::CaptureStderr();
    removePath(missing);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(Util, IsValidPath)
{
    // A dot is accepted inside a component, as in "b_c.d", but not as its first character, which
    // rules out hidden names, "." and ".." together. The empty string passes while a null pointer
    // does not.
    const struct {
        const char *path;
        bool valid;
    } cases[] = {
        {"replays/my folder", true},
        {"a/", true},
        {"", true},
        {"a-b_c.d/e 1", true},
        {"/abs", false},
        {"a//b", false},
        {".hidden", false},
        {"a/../b", false},
        {"a/.", false},
        {"star*", false},
        {"back\\slash", false},
        {"caf\xc3\xa9", false},
    };
    for (auto &c : cases)
        EXPECT_EQ(is_valid_path(c.path), c.valid) << c.path;
    EXPECT_FALSE(is_valid_path(nullptr));
}

TEST(Util, PathIsSafe)
{
    // With single set, the name must be one component, so either kind of slash refuses it. Without
    // it, relative paths pass unless a whole component is "..": "..x/y.." is accepted, "a\..\x" is
    // not, since the backslash separates too.
    const struct {
        const char *name;
        bool single;
        bool safe;
    } cases[] = {
        {"joe", true, true},         {"my replay.rpl", true, true},
        {"...", true, true},         {"", true, false},
        {".", true, false},          {"..", true, false},
        {"a/b", true, false},        {"a\\b", true, false},
        {"/etc", true, false},       {"worlds/arena.kvm", false, true},
        {"a/./b", false, true},      {"trailing/", false, true},
        {"../x", false, false},      {"a/../../x", false, false},
        {"a/..", false, false},      {"a\\..\\x", false, false},
        {"/abs/path", false, false}, {"", false, false},
        {"..x/y..", false, true},
    };
    for (auto &c : cases)
        EXPECT_EQ(path_is_safe(c.name, c.single), c.safe)
            << '"' << c.name << "\" single " << c.single;
    EXPECT_FALSE(path_is_safe(nullptr, false));
}

TEST(Util, ParseInt)
{
    int out[10];
    EXPECT_EQ(parse_int("1 2 3\n", 10, out), 3);
    EXPECT_EQ(out[2], 3);
    EXPECT_EQ(parse_int("1 2 3\n", 2, out), 2);

    int bad[3] = {9, 9, 9};
    // A word that is no number doesn't end the parse: it and the slots after it are stored as 0
    // and counted, and the 3 is not reached. read_number_list returns 1 for the same text.
    EXPECT_EQ(parse_int("1 x 3", 3, bad), 3);
    EXPECT_EQ(bad[0], 1);
    EXPECT_EQ(bad[1], 0);
    EXPECT_EQ(bad[2], 0);

    int trail[4] = {9, 9, 9, 9};
    // The blank after the 2 keeps the parse going, so the two remaining slots are written as 0 and
    // the count is 4, not 2.
    EXPECT_EQ(parse_int("1 2 ", 4, trail), 4);
    EXPECT_EQ(trail[2], 0);
    EXPECT_EQ(trail[3], 0);

    // A blank before the line end lets strtol go on to the next line.
    EXPECT_EQ(parse_int("1 \n2", 5, out), 2);
    EXPECT_EQ(parse_int("1\r2", 5, out), 1);
    EXPECT_EQ(parse_int("", 5, out), 0);
    // A value beyond the int range is clamped, not wrapped.
    EXPECT_EQ(parse_int("-5 99999999999", 2, out), 2);
    EXPECT_EQ(out[0], -5);
    EXPECT_EQ(out[1], INT_MAX);
}

TEST(Util, ParseIntReadsOnlyTheFirst1023Bytes)
{
    // 1020 blanks leave room for three more bytes within the first 1023, so "1234" is cut to 123
    // and the 5 is not seen.
    std::string text = std::string(1020, ' ') + "1234 5";
    int out[2] = {9, 9};
    EXPECT_EQ(parse_int(text.c_str(), 2, out), 1);
    EXPECT_EQ(out[0], 123);
}

TEST(Util, ParseIntRows)
{
    int pairs[5][2];
    // The result counts whole rows: three numbers make 3 / 2 = 1 pair. The leftover 3 is still
    // stored in the next row.
    EXPECT_EQ(parse_int2("1 2 3", 5, pairs), 1);
    EXPECT_EQ(pairs[0][0], 1);
    EXPECT_EQ(pairs[0][1], 2);
    EXPECT_EQ(pairs[1][0], 3);

    int triples[2][3];
    // The limit is in rows, so 2 rows take 6 numbers and the last three are ignored.
    EXPECT_EQ(parse_int3("1 2 3 4 5 6 7 8 9", 2, triples), 2);
    EXPECT_EQ(triples[1][2], 6);
}

TEST(Util, ParseReals)
{
    double d[4] = {9, 9, 9, 9};
    parse_doubles("1.5 -2e3\n7", 4, d);
    EXPECT_DOUBLE_EQ(d[0], 1.5);
    EXPECT_DOUBLE_EQ(d[1], -2000);
    EXPECT_EQ(d[2], 9); // reading stopped at the line feed

    float f[2];
    // f starts uninitialised, so the 0 expected for "abc" has to be written by the parser.
    parse_floats("0.25 abc", 2, f);
    EXPECT_FLOAT_EQ(f[0], 0.25f);
    EXPECT_FLOAT_EQ(f[1], 0);

    double rows3[2][3];
    parse_doubles3("1 2 3 4 5 6", 2, rows3);
    EXPECT_DOUBLE_EQ(rows3[1][0], 4);
    double rows4[1][4];
    parse_doubles4("1 0 0 0.5 9", 1, rows4);
    EXPECT_DOUBLE_EQ(rows4[0][3], 0.5);

    double g[3];
    const char *text = "1 2\n3 rest";
    // Unlike parse_doubles, this reads across the line feed, and it returns the position just
    // after the last number so that the caller can go on from there.
    const char *after = parse_doublesGroup(text, 3, g);
    EXPECT_DOUBLE_EQ(g[2], 3);
    EXPECT_STREQ(after, " rest");
}

TEST(Util, ReadInt)
{
    int v = -1, failed = -1;
    const char *text = "  12abc 7";
    // The whole token "12abc" is consumed along with the blank after it, which puts the result at
    // offset 8, on the 7.
    const char *p = readInt(text, &v, &failed);
    EXPECT_EQ(v, 12);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(p, text + 8);

    p = readInt(p, &v, &failed);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(*p, 0);

    const char *letters = " abc 5";
    v = 42;
    // On failure the value keeps its old 42 and the result points at the offending token, with
    // only the leading blank skipped.
    p = readInt(letters, &v, &failed);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(v, 42);
    EXPECT_EQ(p, letters + 1);

    p = readInt("   ", &v, &failed);
    EXPECT_EQ(failed, 1);

    // The prefix picks the base, as with strtol and base 0: 0x is hexadecimal and a leading 0
    // octal, so "010" gives 8.
    readInt("0x1F", &v, &failed);
    EXPECT_EQ(v, 31);
    readInt("010", &v, &failed);
    EXPECT_EQ(v, 8);
    readInt("-3;", &v, &failed);
    EXPECT_EQ(v, -3);
}

TEST(Util, ReadTokensLongerThanTheBuffer)
{
    std::string text = "5" + std::string(400, '0') + " 9";
    int v = 0, failed = 0;
    const char *p = readInt(text.c_str(), &v, &failed);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(v, INT_MAX);
    EXPECT_STREQ(p, "9"); // the whole token is skipped

    std::string ftext = "1." + std::string(400, '5') + " 2.5";
    float f = 0;
    p = readFloat(ftext.c_str(), &f, &failed);
    EXPECT_EQ(failed, 0);
    EXPECT_NEAR(f, 1.5555556f, 1e-6);
    p = readFloat(p, &f, &failed);
    EXPECT_FLOAT_EQ(f, 2.5f);
}

TEST(Util, ReadFloat)
{
    float f = 0;
    int failed = 0;
    const char *text = " -1.25 x";
    const char *p = readFloat(text, &f, &failed);
    EXPECT_FLOAT_EQ(f, -1.25f);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(p, text + 7);
    // A failed read doesn't move past the token, so a loop over the text must test failed or it
    // would stay here.
    p = readFloat(p, &f, &failed);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(p, text + 7);
}

// The shared reader of a run of numbers: where it stops, and the rest of
// out left as it was.
TEST(Util, ReadNumberList)
{
    auto conv = [](const char *t, char **end) { return strtod(t, end); };
    // With line_only set, a line break ends the list, so "1\n2" gives 1 number instead of 2. A
    // word that is no number ends it in either mode.
    struct Case {
        const char *text;
        int max;
        bool line_only;
        int count;
    } cases[] = {
        {"1 2.5 -3", 4, false, 3}, {"1 2 3 4 5", 3, false, 3}, {"1 x 3", 4, false, 1},
        {"", 4, false, 0},         {"1\n2", 4, false, 2},      {"1\n2", 4, true, 1},
        {"1 2\r\n3", 4, true, 2},  {"\n1", 4, true, 0},
    };
    for (const Case &c : cases) {
        double out[4] = {9, 9, 9, 9};
        EXPECT_EQ(read_number_list(c.text, c.max, out, conv, c.line_only), c.count) << c.text;
        for (int i = c.count; i < 4; i++)
            EXPECT_EQ(out[i], 9) << c.text;
    }
    double out[3];
    ASSERT_EQ(read_number_list("1 2.5 -3", 3, out, conv), 3);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 2.5);
    EXPECT_EQ(out[2], -3);
}

TEST(Util, Ints2buf)
{
    const int values[] = {1, 22, 333};
    char buf[64];
    // "1 22 333" needs 8 characters and a terminator, 9 bytes in all. With 8, the last number is
    // dropped whole rather than cut to "33"; with 9 it fits.
    EXPECT_EQ(ints2buf(buf, 8, values, 3), 4);
    EXPECT_STREQ(buf, "1 22");
    EXPECT_EQ(ints2buf(buf, 64, values, 3), 8);
    EXPECT_STREQ(buf, "1 22 333");
    EXPECT_EQ(ints2buf(buf, 9, values, 3), 8);
    EXPECT_EQ(ints2buf(buf, 1, values, 3), 0);
    EXPECT_STREQ(buf, "");
    const int neg[] = {INT_MIN};
    EXPECT_EQ(ints2buf(buf, 64, neg, 1), 11);
    EXPECT_STREQ(buf, "-2147483648");
}

TEST(Util, FixedPoint)
{
    // Values are scaled by a million and cut toward zero, so -1.5 millionths becomes -1. 3000
    // would need 3,000,000,000, more than an int holds, and is clamped.
    EXPECT_EQ(packDouble(1.5), 1500000);
    EXPECT_EQ(packDouble(-0.0000015), -1);
    EXPECT_EQ(packDouble(0.0000009), 0);
    EXPECT_EQ(packDouble(3000.0), INT_MAX);
    EXPECT_EQ(packDouble(-3000.0), INT_MIN);

    unsigned char bytes[] = {1, 2, 3, 4};
    int_bytes_reverse(bytes, 4);
    EXPECT_EQ(bytes[0], 4);
    EXPECT_EQ(bytes[3], 1);
    int_bytes_reverse(bytes, 1);
    EXPECT_EQ(bytes[0], 4);
    // Only the first three bytes, now 4 3 2, are turned round; the fourth keeps its 1.
    int_bytes_reverse(bytes, 3);
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes[2], 4);
    EXPECT_EQ(bytes[3], 1);
}

TEST(Util, UnpackBlocks)
{
    // The first int is the block's length including itself: 7 means 6 values, or two rows of
    // three. The 99 in the third row shows that nothing past them is written.
    const int block[] = {7, 1000000, -2000000, 500000, 1, 2, 3};
    double rows[4][3] = {};
    rows[2][0] = 99;
    unpack_intArr3(block, rows);
    EXPECT_DOUBLE_EQ(rows[0][0], 1.0);
    EXPECT_DOUBLE_EQ(rows[0][1], -2.0);
    EXPECT_DOUBLE_EQ(rows[0][2], 0.5);
    EXPECT_DOUBLE_EQ(rows[1][2], 0.000003);
    EXPECT_EQ(rows[2][0], 99);

    const int quats[] = {9, 1000000, 0, 0, 0, 0, 0, 0, 1000000};
    double q[2][4] = {};
    unpack_intArr4(quats, q);
    EXPECT_DOUBLE_EQ(q[0][0], 1);
    EXPECT_DOUBLE_EQ(q[1][3], 1);

    // A count word larger than the caller's rows fills only those rows.
    int lying[1 + 9] = {1000, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    struct {
        double rows[2][3];
        // Sits right behind rows, so that a write past the second row would change a 7.
        double guard[3];
    } s = {{}, {7, 7, 7}};
    unpack_intArr3(lying, s.rows);
    EXPECT_DOUBLE_EQ(s.rows[1][2], 0.000006);
    EXPECT_EQ(s.guard[0], 7);
    unpack_intArr3(lying, s.rows, 1);
    EXPECT_DOUBLE_EQ(s.rows[0][0], 0.000001);
}

TEST(Util, UnpackGroup)
{
    int ints[13];
    // Each value equals its position counted from 1, so a wrong offset shows at once: pos takes 1
    // to 3, quat 4 to 7, lin 8 to 10 and ang 11 to 13. This layout has no count word.
    for (int i = 0; i < 13; i++)
        ints[i] = (i + 1) * 1000000;
    double pos[3], quat[4], lin[3], ang[3];
    unpack_intArrGroup(ints, pos, quat, lin, ang);
    EXPECT_DOUBLE_EQ(pos[0], 1);
    EXPECT_DOUBLE_EQ(quat[0], 4);
    EXPECT_DOUBLE_EQ(quat[3], 7);
    EXPECT_DOUBLE_EQ(lin[2], 10);
    EXPECT_DOUBLE_EQ(ang[2], 13);
}

} // namespace
