#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "camera_keyframe.h"
#include "dirfiles.h"
#include "environment.h"
#include "history.h"
#include "kv_console.h"
#include "kv_game.h"
#include "match_fixture.h"
#include "options.h"
#include "protocol.h"
#include "beatdown.h"
#include "ghost.h"
#include "replay.h"
#include "rules.h"
#include "save_fault_util.h"
#include "sdl.h"
#include "struct.h"
#include "test_util.h"
#include "world.h"
#include "world_shader.h"
#include "world_shader_test_util.h"

namespace
{

std::vector<std::string> split_lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

int count_prefix(const std::vector<std::string> &lines, const std::string &prefix)
{
    int n = 0;
    for (const std::string &l : lines)
        n += l.compare(0, prefix.size(), prefix) == 0;
    return n;
}

const std::string *find_prefix(const std::vector<std::string> &lines, const std::string &prefix)
{
    for (const std::string &l : lines) {
        if (l.compare(0, prefix.size(), prefix) == 0)
            return &l;
    }
    return nullptr;
}

int count_numbers(const std::string &line)
{
    std::istringstream in(line.substr(line.find(';') + 1));
    double v;
    int n = 0;
    while (in >> v)
        n++;
    return n;
}

// The NEWGAME line of the running rules, without its line feed.
std::string newgame_line()
{
    std::string line = get_newgame_str(0, &game_rules);
    return line.substr(0, line.size() - 1);
}

// A two-player match of the built-in world between A and B, in a fresh
// resources folder with an empty replay/ folder.
class ReplayWriter : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        cd = std::make_unique<kvtest::ChangeDir>(tmp.path());
        mkdir("replay", 0777);
        saved_history = get_num_history();
        set_num_history(16);
        gamestate.replay_mode = 0;
        gamestate.replay_version = 13;
        gamestate.game_type = 0;
        init_world();
        kvtest::start_default_game(2);
        set_player_name(0, "A");
        set_player_name(1, "B");
        memset(camera_keyframes, 0, sizeof camera_keyframes);
        saved_shader_option = options[OPT_WORLDSHADER].value;
    }
    void TearDown() override
    {
        destroy_ode_world();
        set_num_history(saved_history);
        ws->num_players = 2;
        memset(camera_keyframes, 0, sizeof camera_keyframes);
        options[OPT_WORLDSHADER].value = saved_shader_option;
        kvtest::drop_world_shader_reload();
        memset(bouts, 0, sizeof bouts);
    }

    std::vector<std::string> save(bool room_names = false)
    {
        EXPECT_EQ(save_replay("replay/t.rpl", room_names), 0);
        return split_lines(kvtest::read_file("replay/t.rpl"));
    }

    // Record i holds a frame with a change for player p.
    history_event *record(int i, int frame)
    {
        history_event *r = get_history(i);
        memset(r, 0, sizeof *r);
        r->frame = frame;
        if (ws->history_frames < i + 1)
            ws->history_frames = i + 1;
        return r;
    }

    kvtest::TempDir tmp;
    std::unique_ptr<kvtest::ChangeDir> cd;
    int saved_history = 0;
    int saved_shader_option = 0;
};

TEST_F(ReplayWriter, EmptyHistoryWritesTheHeaderAndTheCamera)
{
    ws->history_frames = 0;
    ws->end_type = 1;
    set_fight_name("final");
    set_fight_author("me");
    camera_keyframes[0] = {1, 0, {1, 2, 3}, {4, 5, 6}};
    camera_keyframes[1] = {1, 10, {1.5f, 2.25f, -3}, {0, 0.25f, 9}};
    std::vector<std::string> lines = save();
    std::vector<std::string> want = {
        "#!/usr/bin/kavoslam",
        "#made with kavoslam-5.55",
        "#SCORE 0 0",
        "#WIN 1",
        "VERSION 13",
        "FIGHTNAME 0; final",
        "BOUT 0; A",
        "BOUT 1; B",
        "AUTHOR 0; me",
        newgame_line(),
        // Target first, then the eye.
        "CAM 0; 1.00 2.00 3.00 4.00 5.00 6.00",
        "CAM 10; 1.50 2.25 -3.00 0.00 0.25 9.00",
    };
    EXPECT_EQ(lines, want);
}

TEST_F(ReplayWriter, CameraLinesNeedTwoKeyframesAndStopAtAZeroFrame)
{
    struct Case {
        std::vector<int> frames;
        int want;
    } cases[] = {
        {{}, 0}, {{5}, 0}, {{10, 0, 20}, 0}, {{0, 10, 20}, 3}, {{5, 10, 0, 30}, 2},
    };
    for (const Case &c : cases) {
        memset(camera_keyframes, 0, sizeof camera_keyframes);
        for (size_t i = 0; i < c.frames.size(); i++)
            camera_keyframes[i] = {1, c.frames[i], {0, 0, 0}, {0, 0, 0}};
        EXPECT_EQ(count_prefix(save(), "CAM "), c.want) << c.frames.size() << " keyframes";
    }
}

TEST_F(ReplayWriter, ScoresWinnersAndRoomNames)
{
    get_player(0)->score = 12.9f;
    get_player(1)->score = -3.7f;
    ws->end_type = 0;
    ws->winners[0] = -1;
    ws->winners[1] = 1;
    std::vector<std::string> lines = save();
    EXPECT_EQ(lines[2], "#SCORE 12 -3");
    EXPECT_EQ(lines[3], "#WIN 0 B");

    strcpy(bouts[0].name, "Room0");
    strcpy(bouts[1].name, "Room1");
    lines = save(true);
    EXPECT_EQ(lines[3], "#WIN 0 Room1");
    EXPECT_EQ(lines[6], "BOUT 0; Room0");
    EXPECT_EQ(lines[7], "BOUT 1; Room1");
}

// A script can set any score: one past the int range is written clamped
// (the bare conversion was undefined), NaN as 0.
TEST_F(ReplayWriter, ScoresPastTheIntRangeAreClamped)
{
    get_player(0)->score = 1e30f;
    get_player(1)->score = -1e30f;
    EXPECT_EQ(save()[2], "#SCORE 2147483647 -2147483648");
    get_player(0)->score = NAN;
    get_player(1)->score = 2147483520.0f;
    EXPECT_EQ(save()[2], "#SCORE 0 2147483520");
}

TEST_F(ReplayWriter, RuleDependentHeaderLines)
{
    std::vector<std::string> plain = save();
    EXPECT_EQ(count_prefix(plain, "RPG "), 0);
    EXPECT_EQ(count_prefix(plain, "ENGAGE "), 0);
    EXPECT_EQ(count_prefix(plain, "TEAMS "), 0);
    EXPECT_EQ(count_prefix(plain, "WORLD_SHADER "), 0);

    game_rules.rpg = 1;
    get_player(1)->rpg = {1, 2, 3, 4, 5, 6};
    game_rules.engageplayerset = 1;
    game_rules.engageplayerpos[1][0] = 0.5f;
    game_rules.engageplayerpos[1][2] = -1.25f;
    game_rules.engageplayerrot[1][2] = 180;
    game_rules.teams = 2;
    game_rules.numplayers = 2;
    game_rules.team[0] = 1;
    game_rules.team[1] = 0;
    options[OPT_WORLDSHADER].value = 1;
    set_custom_world_shader_filename("data/shader/night.inc");
    std::vector<std::string> lines = save();
    std::vector<std::string> want = {
        "RPG 0;0 0 0 0 0 0",
        "RPG 1;1 2 3 4 5 6",
        "ENGAGE 0; 0.000000 0.000000 0.000000 0 0 0",
        "ENGAGE 1; 0.500000 0.000000 -1.250000 0 0 180",
        "TEAMS 2;1 0",
    };
    // They stand between AUTHOR and NEWGAME, and the world shader after it.
    std::vector<std::string> got(lines.begin() + 9, lines.begin() + 14);
    EXPECT_EQ(got, want);
    EXPECT_EQ(lines[14].substr(0, 8), "NEWGAME ");
    EXPECT_EQ(lines[15], "WORLD_SHADER 0;data/shader/night.inc");

    options[OPT_WORLDSHADER].value = 0;
    EXPECT_EQ(count_prefix(save(), "WORLD_SHADER "), 0);
}

TEST_F(ReplayWriter, FrameSectionWritesOnlyWhatChanged)
{
    history_event *r0 = record(0, 0);
    r0->injury[0] = 12.9f;
    r0->injury[1] = -3.7f;
    r0->score[0] = 7.99f;
    r0->change_count[0] = 3;
    r0->joint_state[0][3] = 1;
    r0->joint_state[0][17] = 4;
    r0->grip_left[0] = 1;
    r0->grip_right[0] = 2;
    r0->event_mask[0] = HISTORY_POS | HISTORY_QUAT | HISTORY_LINVEL | HISTORY_ANGVEL;
    r0->body_pos[0][0][0] = 1.5;
    r0->body_pos[0][0][1] = -2.25;
    r0->body_pos[0][0][2] = 0.125;
    r0->body_quat[0][20][0] = 1.0;
    r0->body_linvel[0][1][2] = -0.5;
    // Player 1 changed nothing here, although its mask holds positions.
    r0->event_mask[1] = HISTORY_POS;

    record(1, 1); // nothing changed: no lines at all

    history_event *r2 = record(2, 5);
    r2->change_count[1] = 3;
    r2->joint_break[1][4] = 1;
    r2->joint_break[1][5] = 2;
    r2->joint_break[1][6] = 2;
    r2->event_mask[1] = HISTORY_CRUSH | HISTORY_FRACT | HISTORY_EMOTE;
    strcpy(r2->emote_text[1], "ouch");

    std::vector<std::string> lines = save();
    size_t first = 0;
    while (first < lines.size() && lines[first].compare(0, 8, "NEWGAME ") != 0)
        first++;
    std::vector<std::string> frames(lines.begin() + first + 1, lines.end());
    ASSERT_EQ(frames.size(), 11u);
    EXPECT_EQ(frames[0], "FRAME 0; 12 -3 7 0");
    EXPECT_EQ(frames[1], "JOINT 0; 3 1 17 4");
    EXPECT_EQ(frames[2], "GRIP 0; 1 2");
    EXPECT_EQ(frames[3].substr(0, 46), "POS 0; 1.50000000 -2.25000000 0.12500000 0.000");
    EXPECT_EQ(count_numbers(frames[3]), 63);
    EXPECT_EQ(frames[4].substr(0, 7), "QAT 0; ");
    EXPECT_EQ(count_numbers(frames[4]), 84);
    EXPECT_NE(frames[4].find(" 1.000000 0.000000 0.000000 0.000000"), std::string::npos);
    EXPECT_EQ(frames[5].substr(0, 50), "LINVEL 0; 0.000000 0.000000 0.000000 0.000000 0.00");
    EXPECT_NE(frames[5].find(" -0.500000"), std::string::npos);
    EXPECT_EQ(count_numbers(frames[5]), 63);
    EXPECT_EQ(frames[6].substr(0, 10), "ANGVEL 0; ");
    EXPECT_EQ(frames[7], "FRAME 5; 0 0 0 0");
    // Each list holds only its own kind of break.
    EXPECT_EQ(frames[8], "CRUSH 1; 4");
    EXPECT_EQ(frames[9], "FRACT 1; 5 6");
    EXPECT_EQ(frames[10], "EMOTE 1;ouch");
}

TEST_F(ReplayWriter, AFullHistoryIsWrittenWhole)
{
    for (int i = 0; i < get_num_history(); i++)
        record(i, i)->change_count[0] = 1;
    ASSERT_EQ(ws->history_frames, get_num_history());
    EXPECT_EQ(count_prefix(save(), "FRAME "), get_num_history());
}

TEST_F(ReplayWriter, TextsCannotInjectLines)
{
    set_fight_name("x\nNEWGAME 0;100 evil");
    // Names are refused with control characters; one that got in anyway
    // is still written on one line.
    EXPECT_EQ(set_player_name(0, "A\r\nJOINT 0; 1 1"), 1);
    EXPECT_STREQ(get_player(0)->name, "A");
    strcpy(get_player(0)->name, "A\r\nJOINT 0; 1 1");
    strcpy(bouts[1].name, "B\x1b\x7f");
    history_event *r = record(0, 0);
    r->change_count[1] = 1;
    r->event_mask[1] = HISTORY_EMOTE;
    strcpy(r->emote_text[1], "hi\nGRIP 1; 1 1");
    ws->winners[0] = 0;
    std::vector<std::string> lines = save();
    EXPECT_EQ(count_prefix(lines, "NEWGAME "), 1);
    EXPECT_EQ(count_prefix(lines, "JOINT "), 0);
    EXPECT_EQ(count_prefix(lines, "GRIP "), 0);
    EXPECT_EQ(*find_prefix(lines, "FIGHTNAME "), "FIGHTNAME 0; xNEWGAME 0;100 evil");
    EXPECT_EQ(*find_prefix(lines, "BOUT 0;"), "BOUT 0; AJOINT 0; 1 1");
    EXPECT_EQ(*find_prefix(lines, "EMOTE "), "EMOTE 1;hiGRIP 1; 1 1");
    EXPECT_EQ(lines[3], "#WIN 0 AJOINT 0; 1 1");
    lines = save(true);
    EXPECT_EQ(*find_prefix(lines, "BOUT 1;"), "BOUT 1; B");
}

// A world with n movable boxes (and a static one in front of them).
static void load_world_with_boxes(int n)
{
    destroy_ode_world();
    world_t w = default_world;
    envObj_data_t *fixed = &w.env_objects[0];
    fixed->defined = 1;
    fixed->flag = ENV_FLAG_STATIC;
    fixed->sides[0] = fixed->sides[1] = fixed->sides[2] = 0.5;
    fixed->mass = 1;
    for (int i = 1; i <= n; i++) {
        envObj_data_t *box = &w.env_objects[i * 2];
        box->defined = 1;
        box->shape = SHAPE_BOX;
        box->pos[0] = i;
        box->pos[2] = 5;
        box->sides[0] = box->sides[1] = box->sides[2] = 0.2;
        box->mass = 1;
    }
    load_world(&w);
    reset_environment();
}

TEST_F(ReplayWriter, EnvironmentLinesFollowTheMovingObjects)
{
    history_event *r = record(0, 0);
    r->change_count[0] = 1;
    r->env_stored = 1;
    r->env_pos[1][2] = 5.0;
    r->env_quat[0][0] = 1.0;
    // The built-in world has none: no lines even with a stored state.
    EXPECT_EQ(count_prefix(save(), "EPOS "), 0);

    load_world_with_boxes(2);
    std::vector<std::string> lines = save();
    const std::string *epos = find_prefix(lines, "EPOS 0;");
    ASSERT_NE(epos, nullptr);
    EXPECT_EQ(*epos, "EPOS 0; 0.00000000 0.00000000 0.00000000 0.00000000 0.00000000 5.00000000");
    EXPECT_EQ(count_numbers(*find_prefix(lines, "EQAT 0;")), 8);
    EXPECT_EQ(count_numbers(*find_prefix(lines, "EANGVEL 0;")), 6);
    EXPECT_EQ(count_numbers(*find_prefix(lines, "ELINVEL 0;")), 6);
    // In that order, right after the record's player lines.
    const size_t at = (size_t)(epos - &lines[0]);
    EXPECT_EQ(lines[at + 1].substr(0, 5), "EQAT ");
    EXPECT_EQ(lines[at + 2].substr(0, 8), "EANGVEL ");
    EXPECT_EQ(lines[at + 3].substr(0, 8), "ELINVEL ");

    r->env_stored = 0;
    EXPECT_EQ(count_prefix(save(), "EPOS "), 0);
}

TEST_F(ReplayWriter, EnvironmentLinesAreCutAt2047Characters)
{
    load_world_with_boxes(16);
    history_event *r = record(0, 0);
    r->change_count[0] = 1;
    r->env_stored = 1;
    for (int k = 0; k < 16; k++) {
        for (int c = 0; c < 3; c++)
            r->env_pos[k][c] = -1e40;
    }
    std::vector<std::string> lines = save();
    const std::string *epos = find_prefix(lines, "EPOS 0;");
    ASSERT_NE(epos, nullptr);
    EXPECT_EQ(epos->size(), 2047u);
    // The next line still starts where it should.
    EXPECT_EQ((epos + 1)->substr(0, 8), "EQAT 0; ");
}

TEST_F(ReplayWriter, RefusedAndUnwritablePaths)
{
    struct Case {
        const char *path;
    } cases[] = {{"/tmp/x.rpl"}, {"replay/../x.rpl"}, {"data/x.rpl"}, {"x.rpl"}, {""}};
    for (const Case &c : cases) {
        EXPECT_EQ(save_replay(c.path, false), 1) << c.path;
        EXPECT_FALSE(kvtest::read_file(c.path).size() > 0) << c.path;
    }
    EXPECT_EQ(save_replay(nullptr, false), 1);
    // A folder that does not exist: the file cannot be created.
    EXPECT_EQ(save_replay("replay/missing/x.rpl", false), 1);
    // An existing file is replaced.
    kvtest::write_file("replay/old.rpl", "old contents\nmore\n");
    EXPECT_EQ(save_replay("replay/old.rpl", false), 0);
    EXPECT_EQ(kvtest::read_file("replay/old.rpl").substr(0, 20), "#!/usr/bin/kavoslam\n");
}

// A replay saved over an older one under a cut write, a full disk and a
// read-only folder: the older one stays as it was.
TEST_F(ReplayWriter, AFailedSaveKeepsTheOldReplay)
{
    kvtest::expect_saves_survive_faults("replay", "replay/old.rpl",
                                        [] { return save_replay("replay/old.rpl", false); });
}

using Path = std::vector<std::vector<double>>;

static double max_difference(const std::vector<double> &a, const std::vector<double> &b)
{
    double worst = 0;
    for (size_t k = 0; k < a.size() && k < b.size(); k++)
        worst = std::max(worst, std::fabs(a[k] - b[k]));
    return worst;
}

// The first frame in which two paths differ in any bit; -1 for none.
static int first_difference(const Path &a, const Path &b)
{
    if (a.size() != b.size())
        return 0;
    for (size_t f = 0; f < a.size(); f++) {
        if (a[f] != b[f])
            return (int)f;
    }
    return -1;
}

// Three turns headless: joint changes, grips and an emote. The path holds
// what state() gives after every physics frame.
static Path play_three_turns(std::vector<double> (*state)())
{
    Path played;
    const int turns[3][4] = {{4, 1, 7, 3}, {4, 2, 7, 4}, {14, 1, 15, 1}};
    for (const auto &t : turns) {
        set_mussle_state(0, t[0], t[1]);
        set_mussle_state(1, t[2], t[3]);
        set_grip(1, BODY_R_HAND, GRIP_GRIP);
        if (played.size() == 20)
            set_emote(0, "hi", 5);
        hit_button_step(20);
        for (int guard = 0; guard < 100; guard++) {
            check_unfreeze();
            if (ws->ghost_mode != 0)
                break;
            step_game(0);
            played.push_back(state());
        }
    }
    return played;
}

// As a restart does it: the preview ends, frame 0 again, then the history
// plays for the given number of frames.
static Path replay_from_start(size_t frames, std::vector<double> (*state)())
{
    remove_ghost();
    EXPECT_EQ(rewind_match(0), 0);
    un_pause_game();
    Path path;
    for (size_t f = 0; f < frames; f++) {
        step_game(0);
        path.push_back(state());
    }
    return path;
}

// A value as the file keeps it.
static double as_written(const char *format, double v)
{
    char text[64];
    snprintf(text, sizeof text, format, v);
    return strtod(text, nullptr);
}

// The fighters' body states of a record cut to the file's decimals: eight
// for positions, six for orientations and velocities.
static void cut_to_file_precision(history_event *r)
{
    for (int p = 0; p < 2; p++) {
        for (int b = 0; b < NUM_BODIES; b++) {
            for (int k = 0; k < 3; k++) {
                r->body_pos[p][b][k] = as_written("%.8f", r->body_pos[p][b][k]);
                r->body_linvel[p][b][k] = as_written("%f", r->body_linvel[p][b][k]);
                r->body_angvel[p][b][k] = as_written("%f", r->body_angvel[p][b][k]);
            }
            for (int k = 0; k < 4; k++)
                r->body_quat[p][b][k] = as_written("%f", r->body_quat[p][b][k]);
        }
    }
}

TEST_F(ReplayWriter, APlayedMatchReadsBackReplaysAndSavesTheSame)
{
    const Path played = play_three_turns(kvtest::body_positions);
    ASSERT_EQ(played.size(), 60u);
    ASSERT_EQ(ws->history_frames, 3);
    ASSERT_EQ(save_replay("replay/match.rpl", false), 0);
    const std::string written = kvtest::read_file("replay/match.rpl");
    EXPECT_EQ(count_prefix(split_lines(written), "FRAME "), 3);
    EXPECT_EQ(count_prefix(split_lines(written), "EMOTE 0;hi"), 1);

    // Read back: the file's NEWGAME line starts the match again as a
    // replay and its frames fill the history.
    remove_ghost();
    gamestate.replay_mode = 1;
    ASSERT_EQ(file_load_history_full("replay/match.rpl"), 0);
    ASSERT_EQ(ws->history_frames, 3);
    EXPECT_STREQ(get_player(0)->name, "A");
    EXPECT_EQ(get_history(1)->frame, 20);
    EXPECT_STREQ(get_history(1)->emote_text[0], "hi");

    // Re-simulated, the bodies follow their recorded path as closely as
    // the file's eight decimals of positions allow. In the first frame of
    // this match the physics engine gives up on fighter 1's constraints:
    // its exact start pose, at rest with a joint held, is a degenerate
    // case of the solver, and the figure falls free for that frame. Cut
    // to eight decimals, the pose is off that point and the figure is
    // held, which moves it by some ten-thousandths until the next record.
    // The test below shows that the precision is all that differs.
    const Path replayed = replay_from_start(played.size(), kvtest::body_positions);
    double worst = 0;
    for (size_t f = 0; f < played.size(); f++)
        worst = std::max(worst, max_difference(replayed[f], played[f]));
    EXPECT_LT(worst, 1e-3);

    // Saved again: line for line the file it was read from.
    ASSERT_EQ(save_replay("replay/again.rpl", false), 0);
    std::vector<std::string> again = split_lines(kvtest::read_file("replay/again.rpl"));
    std::vector<std::string> original = split_lines(written);
    ASSERT_EQ(again.size(), original.size());
    for (size_t i = 0; i < again.size(); i++)
        EXPECT_EQ(again[i], original[i]) << "line " << i + 1;
}

// A replay of a server match that scored and has a winner: what a load and
// a save give back is the file, line for line, although the match shown
// stands at frame 0 and plays by the rules of a local replay.
TEST_F(ReplayWriter, ALoadedReplaySavesAsItWasRead)
{
    const std::string fixture =
        "#!/usr/bin/kavoslam\n"
        "#made with kavoslam-5.55\n"
        "#SCORE 1234 567\n"
        "#WIN 1 B\n"
        "VERSION 13\n"
        "FIGHTNAME 0; final\n"
        "BOUT 0; A\n"
        "BOUT 1; B\n"
        "AUTHOR 0; A\n"
        "NEWGAME 1;300 20,15 20 0 0 3 100 0 0 classic 0 0 100 0 0 0 1 0 2 0 0 0 0 0 0 0.000000 "
        "0.000000 -9.820000 0 0 0 0 8 0 0 0 0 100 100 0\n"
        "FRAME 0; 0 0 0 0\n"
        "JOINT 0; 3 1 4 2\n"
        "GRIP 1; 1 0\n"
        "FRAME 20; 15 40 40 15\n"
        "JOINT 1; 0 4 19 3\n";
    kvtest::write_file("replay/server.rpl", fixture);
    // As the first replay after the start: the new game of the replay sets
    // the rules of the built-in world afresh (a reaction time of 15).
    reset_cur_mod();
    gamestate.replay_mode = 1;
    ASSERT_EQ(file_load_history_full("replay/server.rpl"), 0);
    ASSERT_EQ(ws->history_frames, 2);
    ASSERT_EQ(save_replay("replay/again.rpl", false), 0);
    const std::vector<std::string> again = split_lines(kvtest::read_file("replay/again.rpl"));
    const std::vector<std::string> original = split_lines(fixture);
    for (size_t i = 0; i < std::max(again.size(), original.size()); i++)
        EXPECT_EQ(i < again.size() ? again[i] : "(none)",
                  i < original.size() ? original[i] : "(none)")
            << "line " << i + 1;

    // A match begun afresh writes its own header again.
    kvtest::start_default_game(2);
    const std::vector<std::string> own = save();
    EXPECT_EQ(own[2], "#SCORE 0 0");
    EXPECT_EQ(*find_prefix(own, "NEWGAME "), newgame_line());
}

// The FRAME values of a read replay are numbers of any size: written back
// as whole numbers they are held at the ends of the int range, NaN as 0.
TEST_F(ReplayWriter, FrameValuesPastTheIntRangeAreWrittenAtItsEnds)
{
    kvtest::write_file("replay/huge.rpl",
                       "VERSION 13\n"
                       "NEWGAME 1;300 20,15 20 0 0 3 100 0 0 classic 0 0 100 0 0 0 1 0 2 0 0 0 0 0 0 "
                       "0.000000 0.000000 -9.820000 0 0 0 0 8 0 0 0 0 100 100 0\n"
                       "FRAME 0; 0 0 0 0\n"
                       "JOINT 0; 3 1 4 2\n"
                       "FRAME 20; 1e30 -1e30 nan 7\n"
                       "JOINT 1; 0 4 19 3\n");
    reset_cur_mod();
    gamestate.replay_mode = 1;
    ASSERT_EQ(file_load_history_full("replay/huge.rpl"), 0);
    ASSERT_EQ(save_replay("replay/again.rpl", false), 0);
    const std::vector<std::string> again = split_lines(kvtest::read_file("replay/again.rpl"));
    EXPECT_NE(std::find(again.begin(), again.end(), "FRAME 20; 2147483647 -2147483648 0 7"),
              again.end())
        << kvtest::read_file("replay/again.rpl");
}

TEST_F(ReplayWriter, AReadReplayIsThePlayedHistoryAtTheFilesPrecisionEveryTime)
{
    const Path played = play_three_turns(kvtest::body_state);
    std::vector<history_event> recorded(history, history + ws->history_frames);
    ASSERT_EQ(save_replay("replay/match.rpl", false), 0);
    remove_ghost();
    gamestate.replay_mode = 1;
    ASSERT_EQ(file_load_history_full("replay/match.rpl"), 0);
    const Path read = replay_from_start(played.size(), kvtest::body_state);

    // Rewound again, bit for bit the same path: nothing of one run is left
    // for the next.
    EXPECT_EQ(first_difference(replay_from_start(played.size(), kvtest::body_state), read), -1);

    // The played history with its bodies cut to the file's decimals takes
    // the same path, bit for bit.
    for (history_event &r : recorded)
        cut_to_file_precision(&r);
    std::copy(recorded.begin(), recorded.end(), history);
    EXPECT_EQ(first_difference(replay_from_start(played.size(), kvtest::body_state), read), -1);

    // Read again after a match of three fighters in the same process: the
    // same path.
    gamestate.replay_mode = 0;
    game_rules_t rules;
    memset(&rules, 0, sizeof rules);
    init_game_rules(0, &rules);
    rules.numplayers = 3;
    new_game(0, 0, &rules, 0);
    for (int p = 0; p < 3; p++)
        set_all_mussle_state(p, 1 + p);
    set_grip(2, BODY_L_HAND, GRIP_GRIP);
    hit_button_step(30);
    for (int guard = 0; guard < 100 && ws->ghost_mode == 0; guard++) {
        check_unfreeze();
        if (ws->ghost_mode == 0)
            step_game(0);
    }
    ASSERT_GE(ws->match_frame, 30);
    remove_ghost();
    gamestate.replay_mode = 1;
    ASSERT_EQ(file_load_history_full("replay/match.rpl"), 0);
    ASSERT_EQ(ws->num_players, 2);
    EXPECT_EQ(first_difference(replay_from_start(played.size(), kvtest::body_state), read), -1);
}

TEST_F(ReplayWriter, AutosaveNames)
{
    get_player(0)->injury = 30;
    get_player(1)->injury = 120;
    hit_button_save_auto(false);
    // Each player's points are the other one's injury.
    EXPECT_TRUE(kvtest::read_file("replay/autosave/A_vs_B-120_30.rpl").size() > 0);
    EXPECT_STREQ(gamestate.fight_name, "vs");
}

TEST_F(ReplayWriter, AutosaveNamesOfThreePlayersCarryTheScores)
{
    kvtest::start_default_game(3);
    set_player_name(0, "A");
    set_player_name(1, "B");
    set_player_name(2, "C");
    get_player(0)->score = 10.4f;
    get_player(1)->score = 0;
    get_player(2)->score = 99.6f;
    hit_button_save_auto(false);
    EXPECT_TRUE(kvtest::read_file("replay/autosave/A_vs_B_vs_C-10_0_100.rpl").size() > 0);
}

TEST_F(ReplayWriter, AutosaveNamesFromTheServerStayInTheFolder)
{
    set_player_name(0, "../../evil");
    set_player_name(1, "a/b\\c d.e");
    hit_button_save_auto(false);
    EXPECT_TRUE(kvtest::read_file("replay/autosave/______evil_vs_a_b_c_d_e-0_0.rpl").size() > 0);
    EXPECT_FALSE(kvtest::read_file("evil_vs_a").size() > 0);

    // With the time in front: one file, named by the date and the names.
    if (system("rm -rf replay/autosave") != 0) {
    }
    hit_button_save_auto(true);
    KVDIR *dir = kvdata_opendir("replay/autosave");
    int files = 0;
    std::string name;
    while (struct dirent *e = kvdata_readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        files++;
        name = e->d_name;
    }
    kvdata_closedir(dir);
    EXPECT_EQ(files, 1);
    ASSERT_EQ(name.size(), 15u + 32);
    EXPECT_EQ(name[8], '-');
    EXPECT_EQ(name.substr(15), "-______evil_vs_a_b_c_d_e-0_0.rpl");
}

TEST_F(ReplayWriter, AutosaveNamesAreCutTo255Characters)
{
    std::string long_name(31, 'x');
    kvtest::start_default_game(4);
    for (int i = 0; i < 4; i++)
        set_player_name(i, (long_name + char('a' + i)).substr(0, 31).c_str());
    // Four long names and four 31-digit scores do not fit: the path is cut
    // to 255 characters that end in ".rpl".
    for (int i = 0; i < 4; i++)
        get_player(i)->score = 1e30f;
    hit_button_save_auto(true);
    KVDIR *dir = kvdata_opendir("replay/autosave");
    std::string name;
    while (struct dirent *e = kvdata_readdir(dir)) {
        if (e->d_name[0] != '.')
            name = e->d_name;
    }
    kvdata_closedir(dir);
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(std::string("replay/autosave/").size() + name.size(), 255u);
    EXPECT_EQ(name.substr(name.size() - 4), ".rpl");
}

// An offline save without a login leaves player 0 without a name, and the
// replay says so; the end-of-match save is still written, its file named by
// the slot's default name.
TEST_F(ReplayWriter, AutosaveOfAFighterWithoutANameGoesByTheDefaultName)
{
    const std::string nick = get_master_nick();
    set_username("");
    api_save_replay("mine");
    std::vector<std::string> mine = split_lines(kvtest::read_file("replay/my replays/mine.rpl"));
    EXPECT_NE(std::find(mine.begin(), mine.end(), "BOUT 0; "), mine.end());
    hit_button_save_auto(false);
    std::vector<std::string> saved =
        split_lines(kvtest::read_file("replay/autosave/kavo_vs_uke-0_0.rpl"));
    EXPECT_NE(std::find(saved.begin(), saved.end(), "BOUT 0; "), saved.end());
    EXPECT_NE(std::find(saved.begin(), saved.end(), "BOUT 1; uke"), saved.end());
    set_username(nick.c_str());
}

} // namespace
