/*
 * Checks the replay text protocol from its keyword table up to whole replay files. Plain table
 * scans pin the order, flags and handler columns of the rows. The fixture then builds a two-player
 * world with a history of eight records, and its tests feed lines either straight to the
 * dispatcher or through a file written to a temporary folder. Results are read back from global
 * state such as the history records, the game state, the player names and the camera key frames. A
 * P_ line takes two steps, a text header that sets a pending flag and then a block of integers, so
 * the flag has to live across both calls.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "camera_keyframe.h"
#include "history.h"
#include "kv_game.h"
#include "match_fixture.h"
#include "protocol.h"
#include "rules.h"
#include "struct.h"
#include "test_util.h"
#include "world.h"

namespace
{

// Scans until the row whose keyword is null and returns nullptr when nothing matches. A caller
// that dereferences the result at once must pass a keyword that is in the table.
const proto_cmd_t *row(const char *keyword)
{
    for (const proto_cmd_t *r = cmds; r->keyword; r++)
        if (strcmp(r->keyword, keyword) == 0)
            return r;
    return nullptr;
}

// The set drops the table order, so the column checks compare membership only. The predicate is a
// plain function pointer, which means a lambda passed here cannot capture anything.
std::set<std::string> keywords_where(bool (*pred)(const proto_cmd_t &))
{
    std::set<std::string> out;
    for (const proto_cmd_t *r = cmds; r->keyword; r++)
        if (pred(*r))
            out.insert(r->keyword);
    return out;
}

TEST(KeywordTable, RowsInTheirFixedOrderWithTheEndRow)
{
    int n = 0;
    // Counting stops at the first null keyword, so an end row placed too early shows as a count
    // below NUM_PROTO_CMDS.
    while (cmds[n].keyword)
        n++;
    EXPECT_EQ(n, NUM_PROTO_CMDS);
    // These samples pin absolute positions: a row inserted or removed shifts all rows behind it,
    // so the next sample further down fails.
    EXPECT_STREQ(cmds[0].keyword, "RTGHOST");
    EXPECT_STREQ(cmds[1].keyword, "NEWGAME");
    EXPECT_STREQ(cmds[20].keyword, "P_QAT");
    EXPECT_STREQ(cmds[93].keyword, "FLAME0");
    EXPECT_STREQ(cmds[98].keyword, "HAIR0");
    EXPECT_STREQ(cmds[114].keyword, "OBJ0");
    EXPECT_STREQ(cmds[137].keyword, "OBJFLOOR0");
    EXPECT_STREQ(cmds[141].keyword, "OBJJOINT0");
    EXPECT_STREQ(cmds[161].keyword, "EFFECT0");
    EXPECT_STREQ(cmds[168].keyword, "P_ENV");
    EXPECT_STREQ(cmds[NUM_PROTO_CMDS - 1].keyword, "EARNED");
    std::set<std::string> unique;
    for (int i = 0; i < n; i++)
        unique.insert(cmds[i].keyword);
    // A repeated keyword would collapse in the set and make it smaller than n. A lookup that stops
    // at the first match, like row() above, could never reach the second row.
    EXPECT_EQ((int)unique.size(), n);
}

TEST(KeywordTable, FlagsByKindOfLine)
{
    std::set<std::string> body = {"QAT",   "POS",   "HINGEFMAX", "HINGEVEL", "ANGVEL", "LINVEL",
                                  "WORLD", "CRUSH", "FRACT",     "BREAK",    "DISCL",  "GRAB",
                                  "SIZE",  "EPOS",  "EQAT",      "EANGVEL",  "ELINVEL"};
    std::set<std::string> input = {"GRIP", "B_GRIP", "JOINT", "B_JOINT", "BATCH"};
    std::set<std::string> binary = {"P_QAT", "P_POS", "P_ANGVEL", "P_LINVEL", "P_ENV"};
    int other = 0;
    for (const proto_cmd_t *r = cmds; r->keyword; r++) {
        if (body.count(r->keyword))
            EXPECT_EQ(r->flags, 1) << r->keyword;
        else if (input.count(r->keyword))
            EXPECT_EQ(r->flags, 2) << r->keyword;
        else if (binary.count(r->keyword))
            EXPECT_EQ(r->flags, 9) << r->keyword;
        else {
            EXPECT_EQ(r->flags, 4) << r->keyword;
            other++;
        }
    }
    // Rows outside the three sets are counted, so a new row with flag 4 has to raise this number.
    // With the 17 + 5 + 5 listed keywords present once each, 164 others make 191 rows.
    EXPECT_EQ(other, 164);
}

TEST(KeywordTable, HandlerColumns)
{
    std::set<std::string> not_live = {"FIGHT",        "FIGHTNAME", "AUTHOR", "VERSION",
                                      "WORLD_SHADER", "CAM",       "EPOS",   "EQAT",
                                      "EANGVEL",      "ELINVEL",   "DESC"};
    // Comparing the whole set works both ways: a row that loses its live handler and a listed row
    // that gains one both fail.
    EXPECT_EQ(keywords_where([](const proto_cmd_t &r) { return r.live == nullptr; }), not_live);

    std::set<std::string> replay = {
        "NEWGAME",   "TEAMS",        "ENGAGE",   "BOUT",         "QAT",       "POS",
        "HINGEFMAX", "HINGEVEL",     "ANGVEL",   "LINVEL",       "P_QAT",     "P_POS",
        "P_ANGVEL",  "P_LINVEL",     "CRUSH",    "FRACT",        "GRIP",      "GRAB",
        "JOINT",     "BODCOL",       "GRADCOL1", "GRADCOL2",     "TRAILCOL",  "ITEM",
        "DECAL",     "TEXT",         "FIGHT",    "FIGHTNAME",    "FRAME",     "AUTHOR",
        "VERSION",   "WORLD_SHADER", "EMOTE",    "CAM",          "P_ENV",     "EPOS",
        "EQAT",      "EANGVEL",      "ELINVEL",  "RPG_STRENGTH", "RPG_SPEED", "RPG_DM_THRESH",
        "RPG"};
    // Checks the list itself: a name typed twice above would vanish in the set and leave 42
    // entries.
    EXPECT_EQ(replay.size(), 43u);
    EXPECT_EQ(keywords_where([](const proto_cmd_t &r) { return r.replay != nullptr; }), replay);

    std::set<std::string> browser = {"NEWGAME", "KAVOSLAM", "SERVER", "INFO", "CLIENTS", "DESC"};
    EXPECT_EQ(keywords_where([](const proto_cmd_t &r) { return r.browser != nullptr; }), browser);

    std::set<std::string> preview = {"BODCOL", "GRADCOL1", "GRADCOL2", "TRAILCOL",
                                     "ITEM",   "DECAL",    "TEXT"};
    EXPECT_EQ(keywords_where([](const proto_cmd_t &r) { return r.preview != nullptr; }), preview);
    // Both columns must hold the same function pointer, so a preview treats these lines exactly as
    // a replay does.
    for (const std::string &k : preview)
        EXPECT_EQ(row(k.c_str())->preview, row(k.c_str())->replay) << k;
}

// A built-in two-player match with a small history, in a fresh folder.
class ReplayReading : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The folder change comes first, because load() and check() write their files under
        // relative names.
        cd = std::make_unique<kvtest::ChangeDir>(tmp.path());
        // The size is read before it is changed, so that TearDown can give later tests the old one
        // back.
        saved_history = get_num_history();
        // Eight records make the limit cheap to reach; several tests below use 7 as the last valid
        // index.
        set_num_history(8);
        gamestate.replay_mode = 1;
        gamestate.replay_version = 13;
        gamestate.game_type = 0;
        init_world();
        kvtest::start_default_game(2);
        // Set once more after the match has started, so that each test begins in replay mode
        // whatever the start left there.
        gamestate.replay_mode = 1;
        // Empties the records from index 0 on, so that what the match start may have recorded
        // cannot pass for the result of a replay line.
        clear_history(0);
        // Lines dispatched one by one go where a file load starts them.
        proto_history_index = 0;
        proto_current_frame = 0;
    }
    void TearDown() override
    {
        // The world goes before the history size is restored. The members follow after TearDown in
        // reverse order of declaration, so cd is destroyed before tmp, the folder it was given.
        destroy_ode_world();
        set_num_history(saved_history);
        gamestate.replay_mode = 0;
        gamestate.replay_version = 13;
        camera_keyframe_clear();
    }
    // Writes the text as a file and reads it.
    int load(const std::string &text)
    {
        kvtest::write_file("t.rpl", text);
        // Returns 0 for a file that was read, even if some of its lines were refused or it ends
        // early, and 1 when it cannot be opened.
        return file_load_history_full("t.rpl");
    }
    // Returns 0 for an accepted file and 1 for a refused one. It writes under a name of its own,
    // so it leaves the file of load() alone.
    int check(const std::string &text)
    {
        kvtest::write_file("c.rpl", text);
        return file_load_history_check("c.rpl");
    }
    // Dispatches one replay line and returns what went to standard error.
    static std::string dispatch(const std::string &line, int type = PROTO_REPLAY)
    {
        // A fresh zero flag makes the dispatcher read the argument as text. It also means that a
        // P_ header sent through here cannot have its block sent in a second call.
        char pending = 0;
        testing::internal::CaptureStderr();
        parse_cmd_type(type, line.c_str(), &pending);
        return testing::internal::GetCapturedStderr();
    }

    kvtest::TempDir tmp;
    std::unique_ptr<kvtest::ChangeDir> cd;
    int saved_history = 0;
};

// A P_ header with its NUL, the little-endian count and values, the newline.
std::string binary_line(const std::string &head, const std::vector<int> &values)
{
    // The NUL is pushed separately because a std::string built from a literal stops before it.
    std::string out = head;
    out.push_back('\0');
    auto word = [&out](int v) {
        // The shifts work on the unsigned value, so negative numbers come out in two's complement:
        // -1 gives four bytes of ff.
        uint32_t u = (uint32_t)v;
        for (int i = 0; i < 4; i++)
            out.push_back((char)((u >> (8 * i)) & 0xff));
    };
    // The count includes its own word. For 63 values it is 64, written as the bytes 40 00 00 00.
    word((int)values.size() + 1);
    for (int v : values)
        word(v);
    out.push_back('\n');
    return out;
}

// Clearing leaves the old records in place until they are reached again:
// however a record is reached next (in order, by a jump, after a second
// clear), it reads as zero, and the records before the cut keep theirs.
TEST_F(ReplayReading, ClearedRecordsReadZeroHoweverTheyAreReachedAgain)
{
    // Each byte becomes 0x40 plus the record number, never zero, so that any leftover of the old
    // contents is visible.
    auto fill = [] {
        for (int i = 0; i < 8; i++)
            memset(get_history(i), 0x40 + i, sizeof(history_event));
    };
    // The call to get_history is itself the act of reaching the record, so the order in which this
    // lambda is called is what the test varies.
    auto zero = [](int i) {
        const unsigned char *b = (const unsigned char *)get_history(i);
        for (size_t k = 0; k < sizeof(history_event); k++)
            if (b[k])
                return false;
        return true;
    };
    // The second order jumps to the last record before going back to the first cleared one, and
    // the third skips records 2 and 4 on its way. fill() runs again before each order, so one
    // round does not prepare the next.
    const std::vector<std::vector<int>> orders = {{2, 3, 4, 5, 6, 7}, {7, 2}, {5, 3, 6}};
    for (const auto &order : orders) {
        fill();
        clear_history(2);
        for (int i : order)
            EXPECT_TRUE(zero(i)) << "record " << i;
        EXPECT_FALSE(zero(1)) << "before the cut";
    }

    // A record written after a clear, then a second clear below it.
    fill();
    clear_history(5);
    // Record 5 is now dirty again after the first clear, while 6 and 7 have not been reached
    // since. The second clear has to cover both kinds, and 6 is read first to make the next access
    // a jump.
    memset(get_history(5), 0x7F, sizeof(history_event));
    clear_history(1);
    for (int i : {6, 5, 1, 3, 7})
        EXPECT_TRUE(zero(i)) << "record " << i;
    EXPECT_FALSE(zero(0));
}

TEST_F(ReplayReading, DispatcherMessagesAndSilentDrops)
{
    // Starts from an empty name, so that a dropped line can be told from an applied one.
    gamestate.fight_name[0] = 0;
    EXPECT_EQ(dispatch("#FIGHTNAME 0; no\n"), "");
    // The line has 13 + 2040 + 1 = 2054 characters. It is dropped whole and without a message, not
    // shortened.
    EXPECT_EQ(dispatch("FIGHTNAME 0; " + std::string(2040, 'x') + "\n"), "");
    EXPECT_STREQ(gamestate.fight_name, "");
    // The message repeats the line with its own newline and adds another, hence the two at the
    // end.
    EXPECT_EQ(dispatch("NOSUCH 1;x\n"), "parse_cmd no op found NOSUCH 1;x\n\n");
    EXPECT_EQ(dispatch("READY\n"), "parse_cmd wrong start READY\n\n");
    EXPECT_EQ(dispatch("READY x;\n"), "parse_cmd wrong start READY x;\n\n");
    // A live-only line in a replay and a replay-only line on the live
    // connection are dropped silently.
    EXPECT_EQ(dispatch("SAY 0;hello\n"), "");
    EXPECT_EQ(dispatch("FIGHT 0;final ann bob\n", PROTO_LIVE), "");
    EXPECT_STREQ(gamestate.fight_name, "");
    // The payload is split at blanks into the fight name and the players in order: final, then ann
    // for player 0 and bob for player 1.
    EXPECT_EQ(dispatch("FIGHT 0;final ann bob\n"), "");
    EXPECT_STREQ(gamestate.fight_name, "final");
    EXPECT_STREQ(get_player(1)->name, "bob");
    // The number is read as "%i" reads it.
    dispatch("VERSION 0x0b;\n");
    // 0x0b is hexadecimal for 11. A purely decimal read would stop at the x and give 0.
    EXPECT_EQ(gamestate.replay_version, 11);
}

TEST_F(ReplayReading, BinaryHeaderSetsPendingAndTheBlockApplies)
{
    history_event *rec = get_history(0);
    std::vector<int> block(64);
    // The first word counts itself: 1 + 21 bodies times 3 coordinates = 64.
    block[0] = 64;
    for (int k = 1; k < 64; k++)
        block[k] = k * 1000000;
    char pending = 0;
    parse_cmd_type(PROTO_REPLAY, "P_POS 1;", &pending);
    EXPECT_EQ(pending, 1);
    // The header alone changes nothing in the record; only the block that follows counts as a
    // change.
    EXPECT_EQ(rec->change_count[1], 0);
    // The same function now takes its pointer as integers, only because pending is set. The int
    // vector supplies the alignment that such a read needs.
    parse_cmd_type(PROTO_REPLAY, reinterpret_cast<const char *>(block.data()), &pending);
    EXPECT_EQ(pending, 0);
    EXPECT_DOUBLE_EQ(rec->body_pos[1][0][0], 1.0);
    EXPECT_DOUBLE_EQ(rec->body_pos[1][20][2], 63.0);
    EXPECT_EQ(rec->event_mask[1], HISTORY_POS);
    EXPECT_EQ(rec->change_count[1], 1);

    // The browser type takes no block: a set flag is only cleared.
    pending = 1;
    parse_cmd_type(PROTO_BROWSER, reinterpret_cast<const char *>(block.data()), &pending);
    EXPECT_EQ(pending, 0);
    EXPECT_EQ(rec->change_count[1], 1);
}

TEST_F(ReplayReading, CheckTwinAcceptsByColumn)
{
    char pending = 0;
    // Here 1 means accepted and 0 refused, the reverse of file_load_history_check. DESC is refused
    // because its row has no replay handler.
    EXPECT_EQ(parse_cmd_type_check(PROTO_REPLAY, "DESC 0;room\n", &pending), 0);
    EXPECT_EQ(parse_cmd_type_check(PROTO_REPLAY, "# any comment\n", &pending), 1);
    EXPECT_EQ(parse_cmd_type_check(PROTO_REPLAY, "NOSUCH 0;\n", &pending), 0);
    EXPECT_EQ(parse_cmd_type_check(PROTO_REPLAY, "FRAME\n", &pending), 0);
    EXPECT_EQ(parse_cmd_type_check(PROTO_LIVE, "READY 1;\n", &pending), 1);
    EXPECT_EQ(parse_cmd_type_check(PROTO_LIVE, "FIGHT 0;a b c\n", &pending), 0);
    // The replay check runs no handler and only marks the block as next.
    gamestate.fight_name[0] = 0;
    EXPECT_EQ(parse_cmd_type_check(PROTO_REPLAY, "FIGHTNAME 0; x\n", &pending), 1);
    EXPECT_STREQ(gamestate.fight_name, "");
    EXPECT_EQ(parse_cmd_type_check(PROTO_REPLAY, "P_QAT 0;", &pending), 1);
    EXPECT_EQ(pending, 1);
    // With the flag set, the argument stands for a block and is accepted without a keyword lookup.
    // The flag is used up, so the next line is read as text again.
    EXPECT_EQ(parse_cmd_type_check(PROTO_REPLAY, "garbage", &pending), 1);
    EXPECT_EQ(pending, 0);
}

TEST_F(ReplayReading, ValidityCheckCountsLines)
{
    // Five valid lines are one too few. The next check adds a comment line, which counts as the
    // sixth, and the same text passes.
    const std::string five = "VERSION 13;\nFIGHTNAME 0; x\nBOUT 0; a\nBOUT 1; b\nAUTHOR 0; c\n";
    EXPECT_EQ(check(five), 1);
    EXPECT_EQ(check("#!/usr/bin/kavoslam\n" + five), 0);
    // A binary block counts one line.
    EXPECT_EQ(check(five + binary_line("P_POS 0;", std::vector<int>(63, 0))), 0);
    // A live-only or unknown line fails the whole file.
    EXPECT_EQ(check("#c\n" + five + "SAY 0;hi\n"), 1);
    // The leading comment already brings the valid lines to six, so the refusal comes from the
    // unknown keyword and not from the line count.
    EXPECT_EQ(check("#c\n" + five + "NOSUCH 0;\n"), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(file_load_history_check("missing.rpl"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unable to open missing.rpl\n");
}

TEST_F(ReplayReading, HandWrittenFileLoads)
{
    // Mixes good lines with an unknown keyword, a live-only line and indices beyond the joint
    // table, so that the assertions below also show reading goes on after each of them.
    std::string file = "#!/usr/bin/kavoslam\n"
                       "# a replay written by hand\n"
                       "\n"
                       "FIGHTNAME 0; Hand made\n"
                       "BOUT 0; alice\n"
                       "BOUT 1; bob extra words\n"
                       "AUTHOR 0; me\n"
                       "WHATEVER 3; unknown keywords are reported and skipped\n"
                       "SAY 0; live lines are dropped\n"
                       "FRAME 0; 0 0 5 7\n"
                       "JOINT 0; 3 1 4 2 25 1\n"
                       "GRIP 1; 1 2\n"
                       "FRAME 1; 1 2\n"
                       "CRUSH 1; 4 30\n"
                       "FRACT 1; 5\n"
                       "EMOTE 0;hi there\n"
                       "CAM 0; 1 2 3 4 5 6\n";
    testing::internal::CaptureStderr();
    EXPECT_EQ(load(file), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("parse_cmd no op found WHATEVER 3;"), std::string::npos);
    EXPECT_EQ(err.find("SAY"), std::string::npos);

    EXPECT_STREQ(gamestate.fight_name, "Hand made");
    EXPECT_STREQ(gamestate.author, "me");
    EXPECT_STREQ(get_player(0)->name, "alice");
    // The name ends at the first blank, so the extra words are not kept.
    EXPECT_STREQ(get_player(1)->name, "bob");
    // No VERSION line: version 10.
    EXPECT_EQ(gamestate.replay_version, 10);
    EXPECT_EQ(ws->history_frames, 2);

    history_event *r0 = get_history(0);
    EXPECT_EQ(r0->frame, 0);
    // FRAME carries one injury value per player and then one score per player: 0 0 are the
    // injuries, 5 7 the scores.
    EXPECT_FLOAT_EQ(r0->score[0], 5);
    EXPECT_FLOAT_EQ(r0->score[1], 7);
    // The JOINT payload is read as pairs of joint and state: 3 gets 1, 4 gets 2, and the pair 25 1
    // lies outside the 20 joints and is skipped.
    EXPECT_EQ(r0->joint_state[0][3], 1);
    EXPECT_EQ(r0->joint_state[0][4], 2);
    // One applied line adds one change, however many pairs it holds.
    EXPECT_EQ(r0->change_count[0], 1);
    EXPECT_EQ(r0->grip_left[1], 1);
    EXPECT_EQ(r0->grip_right[1], 2);

    history_event *r1 = get_history(1);
    EXPECT_EQ(r1->frame, 1);
    EXPECT_FLOAT_EQ(r1->injury[0], 1);
    EXPECT_FLOAT_EQ(r1->injury[1], 2);
    // CRUSH marks joint 4 with 1 and skips joint 30, while FRACT marks joint 5 with 2. Each sets
    // its own event bit, and the two lines make the change count 2.
    EXPECT_EQ(r1->joint_break[1][4], 1);
    EXPECT_EQ(r1->joint_break[1][5], 2);
    EXPECT_EQ(r1->event_mask[1], HISTORY_CRUSH | HISTORY_FRACT);
    EXPECT_EQ(r1->change_count[1], 2);
    EXPECT_STREQ(r1->emote_text[0], "hi there");
    EXPECT_EQ(r1->event_mask[0], HISTORY_EMOTE);

    // CAM: the first three numbers are the target, the last three the eye.
    ASSERT_EQ(camera_keyframes[0].in_use, 1);
    EXPECT_FLOAT_EQ(camera_keyframes[0].target[0], 1);
    EXPECT_FLOAT_EQ(camera_keyframes[0].eye[2], 6);
}

// Body states the engine cannot step (not finite, or far outside any
// world) are refused line by line: the record keeps what it had.
TEST_F(ReplayReading, BodyStatesOutOfBoundsAreRefused)
{
    struct Case {
        const char *line;
    } cases[] = {
        {"POS 0; 1 1 nan"},        {"POS 0; 1 1 1 2 2 inf"}, {"QAT 0; -inf 0 0 0"},
        {"LINVEL 0; 1e300 0 0"},   {"ANGVEL 0; 0 -100001 0"}, {"POS 0; 1 1 1e6"},
    };
    for (const Case &c : cases) {
        testing::internal::CaptureStderr();
        // The POS line in frame 0 gives that record an event, so frame 1 moves on to record 1,
        // where the refused line would have landed.
        EXPECT_EQ(load(std::string("FRAME 0; 0 0\nPOS 0; 7 8 9\nFRAME 1; 0 0\n") + c.line +
                       "\nPOS 1; 4 5 6\n"),
                  0);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("a value out of bounds"), std::string::npos) << c.line;
        history_event *r = get_history(1);
        EXPECT_EQ(r->event_mask[0], 0) << c.line;
        EXPECT_EQ(r->change_count[0], 0) << c.line;
        // A refusal covers the whole line: in the case 1 1 1 2 2 inf body 0 has good values, yet
        // its z stays 0 and not 1.
        EXPECT_DOUBLE_EQ(r->body_pos[0][0][2], 0.0) << c.line;
        // The good line of the other player is taken.
        EXPECT_DOUBLE_EQ(r->body_pos[1][0][2], 6.0) << c.line;
        EXPECT_DOUBLE_EQ(get_history(0)->body_pos[0][0][0], 7.0);
    }
    // The bound itself is a world's edge, not beyond it.
    EXPECT_EQ(load("FRAME 0; 0 0\nPOS 0; 100000 -100000 0\n"), 0);
    // Exactly 100000 in size is accepted for either sign, while -100001 in the cases above is not.
    EXPECT_EQ(get_history(0)->event_mask[0], HISTORY_POS);
}

TEST_F(ReplayReading, FrameLinesShareAndReuseRecords)
{
    // Both FRAME 5 lines use record 0, so the position and the rotation end up together with two
    // changes. Frame 6 takes record 1, gets no event, and frame 7 takes the same record, which
    // leaves two records for three frame numbers.
    EXPECT_EQ(load("FRAME 5; 0 0\n"
                   "POS 0; 1 1 1\n"
                   "FRAME 5; 0 0\n"
                   "QAT 0; 1 0 0 0\n"
                   "FRAME 6; 3 4\n"
                   "FRAME 7; 8 9 10 11\n"
                   "LINVEL 1; 2 2 2\n"),
              0);
    history_event *r0 = get_history(0);
    EXPECT_EQ(r0->frame, 5);
    EXPECT_EQ(r0->event_mask[0], HISTORY_POS | HISTORY_QUAT);
    EXPECT_EQ(r0->change_count[0], 2);
    // Frame 6 had no events: its record was taken again by frame 7, and
    // the frame values of 6 stay where 7 has none.
    history_event *r1 = get_history(1);
    EXPECT_EQ(r1->frame, 7);
    EXPECT_FLOAT_EQ(r1->injury[0], 8);
    EXPECT_FLOAT_EQ(r1->score[1], 11);
    EXPECT_EQ(r1->event_mask[1], HISTORY_LINVEL);
    EXPECT_EQ(ws->history_frames, 2);

    // A FRAME line with one value per player leaves the second list.
    EXPECT_EQ(load("FRAME 0; 0 0 4 4\nPOS 0; 1 1 1\nFRAME 0; 1 1\n"), 0);
    // The second FRAME 0 line replaces the injuries with 1 1 and names no scores, so the 4 from
    // the first line remains.
    EXPECT_FLOAT_EQ(get_history(0)->injury[1], 1);
    EXPECT_FLOAT_EQ(get_history(0)->score[1], 4);
}

TEST_F(ReplayReading, FullHistoryKeepsWritingTheLastRecord)
{
    std::string file;
    // Twelve frames go into eight records. Frames 0 to 6 keep records 0 to 6, and frames 7 to 11
    // all write record 7, where the last one stays with x = 11.
    for (int f = 0; f < 12; f++)
        file += "FRAME " + std::to_string(f) + "; 0 0\nPOS 0; " + std::to_string(f) + " 0 0\n";
    EXPECT_EQ(load(file), 0);
    EXPECT_EQ(ws->history_frames, 8);
    EXPECT_EQ(get_history(7)->frame, 11);
    EXPECT_DOUBLE_EQ(get_history(7)->body_pos[0][0][0], 11.0);
    EXPECT_DOUBLE_EQ(get_history(6)->body_pos[0][0][0], 6.0);
}

TEST_F(ReplayReading, IndicesOutsideTheTablesAreNotWritten)
{
    history_event before;
    // Both kinds of index are tried: a player number beyond the table, which concerns the whole
    // line, and a joint number inside a valid line. Of the JOINT 0 pairs, 20 and -1 are skipped
    // and 19 3 is still applied.
    EXPECT_EQ(load("FRAME 0; 0 0\n"
                   "JOINT 4; 1 1\n"
                   "JOINT -1; 1 1\n"
                   "POS 7; 1 2 3\n"
                   "CRUSH 9; 1\n"
                   "EMOTE 4;x\n"
                   "GRIP 12; 1 1\n"
                   "JOINT 0; 20 1 -1 1 19 3\n"
                   "CRUSH 0; 20 -3\n"
                   "GRAB 0; 1 2 5 3 0 0 0\n"
                   "TEAMS 9; 0 1\n"
                   "CAM 99999; 1 2 3 4 5 6\n"),
              0);
    memcpy(&before, get_history(0), sizeof before);
    EXPECT_EQ(before.joint_state[0][19], 3);
    for (int j = 0; j < 19; j++)
        EXPECT_EQ(before.joint_state[0][j], 0);
    for (int j = 0; j < 20; j++)
        EXPECT_EQ(before.joint_break[0][j], 0);
    // An index that ran past one player's row could land in another's, so the other players must
    // show no change at all.
    for (int p = 1; p < HISTORY_PLAYERS; p++)
        EXPECT_EQ(before.change_count[p], 0);
    EXPECT_EQ(get_replay_grab(0, 5), nullptr);
    EXPECT_EQ(camera_keyframes[0].in_use, 0);
}

TEST_F(ReplayReading, BinaryBlocksInAFile)
{
    // 21 bodies times 4 components make 84 values, with w first, so index 83 is 20 * 4 + 3, the z
    // of the last body.
    std::vector<int> quat(84, 0);
    quat[0] = 1000000;  // body 0, w
    quat[83] = -500000; // body 20, z
    // A block may hold fewer values than the bodies need: these two set only x and y of body 0.
    // The -1 is the smallest step, -0.000001, and also checks that the sign survives.
    std::vector<int> small = {2500000, -1};
    std::string file = "FRAME 0; 0 0\n" + binary_line("P_QAT 0;", quat) +
                       binary_line("P_LINVEL 1;", small) + "FRAME 1; 0 0\nPOS 0; 1 1 1\n";
    EXPECT_EQ(load(file), 0);
    history_event *r0 = get_history(0);
    EXPECT_DOUBLE_EQ(r0->body_quat[0][0][0], 1.0);
    EXPECT_DOUBLE_EQ(r0->body_quat[0][20][3], -0.5);
    EXPECT_DOUBLE_EQ(r0->body_linvel[1][0][0], 2.5);
    EXPECT_DOUBLE_EQ(r0->body_linvel[1][0][1], -0.000001);
    EXPECT_EQ(r0->event_mask[1], HISTORY_LINVEL);
    // Reaching frame 1 shows that the reader found the start of the next text line after two
    // blocks of different length.
    EXPECT_EQ(get_history(1)->frame, 1);
    EXPECT_EQ(ws->history_frames, 2);
}

TEST_F(ReplayReading, MalformedFilesFailCleanly)
{
    // A block too large for the reader is skipped whole; reading goes on.
    std::string big = "P_POS 0;";
    big.push_back('\0');
    // The count includes itself, so 99999 words or 399996 bytes follow it. The filler has no
    // newline, which means the block must be skipped by its length.
    const uint32_t words = 100000;
    for (int i = 0; i < 4; i++)
        big.push_back((char)((words >> (8 * i)) & 0xff));
    big += std::string(4 * (words - 1), '\x7f') + "\n";
    testing::internal::CaptureStderr();
    EXPECT_EQ(load("FRAME 0; 0 0\n" + big + "FIGHTNAME 0; after\n"), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("too large"), std::string::npos);
    EXPECT_STREQ(gamestate.fight_name, "after");
    EXPECT_EQ(get_history(0)->change_count[0], 0);
    // Six comment lines already satisfy the line count, so the oversized block is what makes the
    // check refuse the file.
    EXPECT_EQ(check("#a\n#b\n#c\n#d\n#e\n#f\n" + big), 1);

    // An over-long line is cut at the buffer, never past it.
    std::string longline = "FIGHTNAME 0; " + std::string(5000, 'y') + "\nAUTHOR 0; z\n";
    testing::internal::CaptureStderr();
    EXPECT_EQ(load(longline), 0);
    testing::internal::GetCapturedStderr();
    // 255 bytes of the payload, its leading blank cleaned off.
    EXPECT_EQ(std::string(gamestate.fight_name), std::string(254, 'y'));
    // The rest of the over-long line is discarded with it, so AUTHOR is still found at the start
    // of a line.
    EXPECT_STREQ(gamestate.author, "z");

    // A block that the file cuts short ends the file; so does garbage.
    std::string cut_short = "FRAME 0; 0 0\nP_POS 0;";
    cut_short.push_back('\0');
    // The explicit length 6 keeps the NUL bytes of the literal. The count says 64 words, but only
    // two bytes follow it.
    cut_short += std::string("\x40\x00\x00\x00\x01\x02", 6);
    EXPECT_EQ(load(cut_short), 0);
    std::string garbage;
    // The bytes follow a fixed rule, so each run reads the same input. Since 7919 is odd, 256
    // steps give every byte value once, NUL and newline included.
    for (int i = 0; i < 4096; i++)
        garbage.push_back((char)((i * 7919) & 0xff));
    testing::internal::CaptureStderr();
    EXPECT_EQ(load(garbage), 0);
    testing::internal::GetCapturedStderr();

    testing::internal::CaptureStderr();
    EXPECT_EQ(file_load_history_full("nothing/here.rpl"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unable to open nothing/here.rpl\n");
}

TEST_F(ReplayReading, AFileCutShortKeepsWhatIsWhole)
{
    const std::string whole = "FIGHTNAME 0; whole\nFRAME 0; 0 0\nPOS 0; 1 2 3\n";
    // The line is 11 header characters, a NUL, 64 words and a newline, 269 bytes in all. Taking
    // off 9 loses the newline and the last two values, and keeping only 13 leaves a single byte of
    // the count.
    std::string block = binary_line("P_LINVEL 0;", std::vector<int>(63, 1000000));
    struct Case {
        const char *what;
        std::string tail;
        const char *message; // empty: nothing said
    } cases[] = {
        {"whole", "AUTHOR 0; kept\n", ""},
        {"cut inside a line", "AUTHOR 0; ke", "t.rpl ends inside a line"},
        {"cut inside a block", block.substr(0, block.size() - 9), "t.rpl ends inside a binary block"},
        {"cut before the count", block.substr(0, 13), "t.rpl ends before a binary block"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for each case, as the first one leaves kept behind and the cut ones must show
        // that nothing was written.
        gamestate.author[0] = 0;
        testing::internal::CaptureStderr();
        EXPECT_EQ(load(whole + c.tail), 0);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_STREQ(gamestate.fight_name, "whole");
        EXPECT_DOUBLE_EQ(get_history(0)->body_pos[0][0][2], 3.0);
        EXPECT_EQ(ws->history_frames, 1);
        // A partial line or block is not applied.
        EXPECT_STREQ(gamestate.author, c.tail == "AUTHOR 0; kept\n" ? "kept" : "");
        // The values before the cut must not be applied either, so the record gets no velocity
        // event.
        EXPECT_EQ(get_history(0)->event_mask[0] & HISTORY_LINVEL, 0);
        if (c.message[0])
            EXPECT_NE(err.find(c.message), std::string::npos) << err;
        else
            EXPECT_EQ(err, "");
    }
}

TEST_F(ReplayReading, LinesAndBlocksAcrossTheReadBuffer)
{
    std::vector<int> pos(63, 0);
    // Only the last word is non-zero, so a byte lost or doubled at the boundary would show in the
    // value read back.
    pos[62] = 4500000; // body 20, z
    const std::string head = "FRAME 0; 0 0\n";
    // The block's header, count or words fall on the reader's 64 KiB
    // boundary, and a line after it.
    for (int shift : {-30, -14, -12, -9, -5, -1, 0, 1, 3, 200}) {
        SCOPED_TRACE(shift);
        // The frame line has 13 bytes and the header with its NUL has 9, so the block's count
        // starts at file offset 65536 + shift. With shift 0 it opens the second 64 KiB, with -1
        // its first byte lies before the boundary and three after, and with 1 the header's NUL is
        // the first byte beyond.
        size_t pad = (size_t)(65536 - (int)head.size() - 9 + shift);
        std::string file;
        // Each filler line has 100 bytes, and the line after the loop makes up the rest, which
        // needs at least 2 bytes for the # and the newline. With shift -12 the target is 65502 and
        // exactly 2 remain. A new shift must not leave 1, as -13 would with 65501, because the
        // unsigned length would wrap.
        while (file.size() + 100 < pad)
            file += "#" + std::string(98, 'p') + "\n";
        file += "#" + std::string(pad - file.size() - 2, 'q') + "\n";
        file += head + binary_line("P_POS 0;", pos) + "FIGHTNAME 0; after\n";
        gamestate.fight_name[0] = 0;
        testing::internal::CaptureStderr();
        EXPECT_EQ(load(file), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_DOUBLE_EQ(get_history(0)->body_pos[0][20][2], 4.5);
        EXPECT_STREQ(gamestate.fight_name, "after");
    }
}

TEST_F(ReplayReading, NewgameLineStartsTheReplayWithTheCollectedRules)
{
    // The line is built from the rules of the running match, so it has the form the parser expects
    // without a copy of the format here.
    std::string newgame = get_newgame_str(0, &game_rules);
    // TEAMS and ENGAGE come before the NEWGAME line, so their values must be held until that line
    // starts the game.
    EXPECT_EQ(load("VERSION 11;\nTEAMS 2;0 1\nENGAGE 1; 1.5 2.5 3.5 10 20 30\n" + newgame +
                   "FRAME 0; 0 0\n"),
              0);
    // Null after the load: the rules collected from the lines are no longer pending, and their
    // values are found in game_rules.
    EXPECT_EQ(protocol_game_rules, nullptr);
    EXPECT_EQ(gamestate.replay_version, 11);
    // The ENGAGE payload holds three position values and then three rotation values for player 1,
    // so index 1 of the first group is 2.5 and index 2 of the second is 30.
    EXPECT_FLOAT_EQ(game_rules.engageplayerpos[1][1], 2.5f);
    EXPECT_EQ(game_rules.engageplayerrot[1][2], 30);
}

} // namespace
