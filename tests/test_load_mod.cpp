/*
 * Runs the world-file loader and the world writers against short texts and compares the world
 * tables, the log text and, in the later tests, a running match with what is expected. The first
 * fixture writes a text to a temporary file, loads it and hands back the console log, while its
 * subclass adds folder searches. The writer tests export a loaded world, load the result again and
 * compare the two field by field. The match fixtures start a game from a named world and look at
 * the built physics objects. Log, game state and world tables are globals, so each fixture sets
 * them up and puts them back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "dirfiles.h"
#include "environment.h"
#include "match_fixture.h"
#include "figure.h"
#include "kv_game.h"
#include "load_mod.h"
#include "options.h"
#include "rules.h"
#include "string_util.h"
#include "struct.h"
#include "test_util.h"
#include "util.h"
#include "world.h"

namespace
{

// Loads world files written into a temporary folder and reads what the
// loader and its log made of them.
class WorldFileTest : public ::testing::Test
{
  protected:
    // The default tables are filled from the built-in ones first, because the tests compare
    // refused values with them. game_type must be 0 here: with 1 the log stays silent, and the
    // checks on log text would find nothing.
    void SetUp() override
    {
        memcpy(default_bodies, bodies, sizeof(default_bodies));
        memcpy(default_joints, joints, sizeof(default_joints));
        saved_type = get_gamestate()->game_type;
        saved_version = get_gamestate()->replay_version;
        saved_players = get_worldstate()->num_players;
        get_gamestate()->game_type = 0;
        get_gamestate()->replay_mode = 0;
        get_worldstate()->num_players = 2;
        log_clear();
    }
    void TearDown() override
    {
        // What the tests change in the shared state goes back first. The world is then reset and
        // the log emptied, so that objects and messages of one test cannot satisfy a check in the
        // next.
        get_gamestate()->game_type = saved_type;
        get_gamestate()->replay_version = saved_version;
        get_worldstate()->num_players = saved_players;
        init_mod_world_environment();
        log_clear();
    }

    // Loads the text as a world file; the log text it left.
    std::string load(const std::string &text, int expect = 0)
    {
        // The same file name is written anew at each call, so a test may load several texts in a
        // row. A pointer from get_mod_world should be fetched again after each call.
        std::string path = dir.file("w.kvm");
        kvtest::write_file(path, text);
        log_clear();
        // EXPECT is required here, since gtest's ASSERT macros return without a value and do not
        // compile in a function that returns a string. A wrong result is recorded and the log
        // still comes back to the caller.
        EXPECT_EQ(file_load_mod(path.c_str(), true), expect);
        // The length comes from consolePos, so the text ends at the log's own write position and
        // does not depend on a terminator in the buffer.
        return std::string(consoleMessage, consolePos);
    }

    kvtest::TempDir dir;
    int saved_type = 0, saved_version = 0, saved_players = 0;
};

TEST_F(WorldFileTest, LineCases)
{
    // One row of the table: the file text, the exact log it must leave, and an optional look at
    // the loaded world. An empty log string is a check too, as it demands that the loader says
    // nothing.
    struct Case {
        const char *name;
        std::string text;
        std::string log;
        std::function<void(world_t *)> check;
    };
    // File numbers start at 1 and slots at 0, so env_obj 1 is read with obj(w, 0) and the last
    // permitted object, 128, with obj(w, 127).
    auto obj = [](world_t *w, int i) { return &w->env_objects[i]; };
    // Body and joint rows read the table of player 0, which a file without a player line also
    // fills. In these rows the head is body 0, the chest body 2 and the neck joint 0.
    auto body0 = [](world_t *w, int b) { return &w->body_tables[0][b]; };
    auto joint0 = [](world_t *w, int j) { return &w->joint_tables[0][j]; };
    // Used in a message line of 8 + 300 = 308 characters. The row expects 247 characters to be
    // stored, that is 255 for the line less the 8 of the keyword and its space.
    const std::string long_text(300, 'x');
    // Several rows pin down a conversion. A dm_threshold of -5 loads as -1 after version 13, but
    // as 0 after version 12 or with no version line. A mass of 0 becomes the float 1e-6 widened to
    // double, so the comparison is exact only with that cast. A tab after pos makes the line
    // unknown, and the object keeps its default height of 0.25.
    const Case cases[] = {
        {"out of range object closes the section", "env_obj 129\npos 0 0 1\n",
         "Environment object out of range (129)\npos statement out of context\n",
         [&](world_t *w) { EXPECT_EQ(obj(w, 127)->defined, 0); }},
        {"joint on one object twice", "env_obj 1\nenv_obj 2\nenv_obj_joint 1 2 2\n",
         "Environment object joint parameter(s) invalid (env_obj_joint 1 2 2)\n",
         [](world_t *w) { EXPECT_EQ(w->env_joints[0].defined, 0); }},
        {"joint object past 17", "env_obj 1\nenv_obj_joint 1 1 18\n",
         "Environment object joint parameter(s) invalid (env_obj_joint 1 1 18)\n",
         [](world_t *w) { EXPECT_EQ(w->env_joints[0].defined, 0); }},
        {"joint to an undefined object", "env_obj 1\nenv_obj_joint 1 1 2\npos 1 1 1\n",
         "Environment object joint refers to a non defined obj (env_obj_joint 1 1 2)\n"
         "pos statement out of context\n",
         [](world_t *w) { EXPECT_EQ(w->env_joints[0].defined, 0); }},
        {"joint between defined objects", "env_obj 1\nenv_obj 2\nenv_obj_joint 3 1 2\naxis 0 1 0\n",
         "",
         [](world_t *w) {
             // The three numbers are the joint's own number and its two objects, so "3 1 2" fills
             // slot 2, and object 2 is stored as index 1.
             EXPECT_EQ(w->env_joints[2].defined, 1);
             EXPECT_EQ(w->env_joints[2].object2, 1);
             EXPECT_FLOAT_EQ(w->env_joints[2].axis[1], 1.0f);
         }},
        {"hinges need an axis",
         "env_obj 1\nenv_obj 2\nenv_obj_joint 1 1 2\naxis 0 0 0\nenv_obj_joint 2 1 2\naxis 0 0 1\n"
         "joint neck\naxis 0 0 0\n",
         "invalid axis (\"0 0 0\") x2\nEnvironment object joint 1 has no axis\n",
         [&](world_t *w) {
             // Both zero axes are refused with the same message, hence the x2. The complaint about
             // joint 1 follows them in the log although its section came earlier, so it is made
             // after the last line. Joint 1 is dropped, joint 2 survives, and the neck keeps its
             // default axis.
             EXPECT_EQ(w->env_joints[0].defined, 0);
             EXPECT_EQ(w->env_joints[1].defined, 1);
             EXPECT_EQ(joint0(w, 0)->axis[0], default_joints[0].axis[0]);
         }},
        {"a flat box object", "env_obj 1\nsides 1 0 1\n",
         "Environment object 1 refused: invalid box size (1 0 1 for a box), sides 0.5 0.5 0.5 "
         "kept\n",
         [&](world_t *w) { EXPECT_DOUBLE_EQ(obj(w, 0)->sides[1], 0.5); }},
        {"dm_threshold -5 without version", "joint neck\ndm_threshold -5\n", "",
         [&](world_t *w) { EXPECT_EQ(joint0(w, 0)->dm_threshold, 0); }},
        {"dm_threshold -5 after version 13", "version 13\njoint neck\ndm_threshold -5\n", "",
         [&](world_t *w) { EXPECT_EQ(joint0(w, 0)->dm_threshold, -1); }},
        {"dm_threshold -5 after version 12", "version 12\njoint neck\ndm_threshold -5\n", "",
         [&](world_t *w) { EXPECT_EQ(joint0(w, 0)->dm_threshold, 0); }},
        {"mass 0", "env_obj 1\nmass 0\n", "",
         [&](world_t *w) { EXPECT_EQ(obj(w, 0)->mass, (double)1e-6f); }},
        {"a tab is no separator", "env_obj 1\npos\t0 0 1\n", "",
         [&](world_t *w) { EXPECT_DOUBLE_EQ(obj(w, 0)->pos[2], 0.25); }},
        {"300 characters", "message " + long_text + "\n", "",
         [](world_t *) { EXPECT_EQ(strlen(mod_message), 255u - 8u); }},
        {"CR LF and indentation", "env_obj 2\r\n   pos 1 2 3\r\n\tcolor 1 0 0 0.5\r\n", "",
         [&](world_t *w) {
             // The carriage return must not become part of the last number, and leading spaces or
             // a tab before a keyword are skipped, unlike a tab after it.
             EXPECT_DOUBLE_EQ(obj(w, 1)->pos[2], 3.0);
             EXPECT_FLOAT_EQ(obj(w, 1)->color[3], 0.5f);
         }},
        {"message text", "message hello # not a comment\n", "",
         [](world_t *w) { EXPECT_STREQ(w->message, "hello # not a comment"); }},
        {"too few numbers", "env_obj 1\npos 1 2\n", "not enough arguments to pos\n",
         [&](world_t *w) { EXPECT_DOUBLE_EQ(obj(w, 0)->pos[0], 0.0); }},
        {"sides on a sphere body", "body head\nsides 0.3\n", "",
         [&](world_t *w) {
             // A sphere needs a single side, its radius, so one number is enough here where pos
             // with two numbers is rejected.
             EXPECT_FLOAT_EQ(body0(w, 0)->sides[0], 0.3f);
             EXPECT_FLOAT_EQ(body0(w, 0)->sides[1], 0.0f);
         }},
        {"cylinder without length", "env_obj 1\nshape cylinder\nsides 0 1 1\n",
         "Environment object 1 refused: invalid cylinder body size (0 1 1 for a cylinder), sides "
         "0.5 0.5 0.5 kept\n",
         [&](world_t *w) { EXPECT_DOUBLE_EQ(obj(w, 0)->sides[0], 0.5); }},
        {"negative side", "env_obj 1\nsides -1 1 1\n", "arguments negative\n", nullptr},
        {"values the physics refuses",
         "env_obj 1\nmass -1\nmass nan\nsides inf 1 1\nforce 1 nan 0\nbody chest\nsides 0 0.2 "
         "0.2\ndensity -2\n",
         // counted, not repeated
         "arguments negative x5\nBody chest refused: invalid box size (0 0.2 0.2 for a box), its "
         "default shape and sides kept\n",
         [&](world_t *w) {
             // Five lines give the counted message: both masses, the sides with inf, the force
             // with nan and the density. Infinite and not-a-number values share the wording for
             // negative ones. The chest's zero side passes its own line and is refused at the end,
             // after the density line, which is why its message stands last.
             EXPECT_DOUBLE_EQ(obj(w, 0)->mass, 0.1);
             EXPECT_TRUE(std::isfinite(obj(w, 0)->sides[0]));
             EXPECT_EQ(obj(w, 0)->force[1], 0.0f);
             EXPECT_EQ(body0(w, 2)->sides[0], default_bodies[2].sides[0]);
             EXPECT_EQ(body0(w, 2)->density, default_bodies[2].density);
         }},
        {"player out of range", "player 4\nplayer -1\nplayer 1\n",
         "Invalid player index: 4\nInvalid player index: -1\n", nullptr},
        {"trigger colour before and after trig_id",
         "env_obj 1\ntrig_color 1 0 0 1\ntrig_id 2\nenv_obj 2\ntrig_id 2\ntrig_color 0 0 1 1\n", "",
         [&](world_t *w) {
             // The order of lines matters: trig_id starts the trigger afresh, so a colour given
             // before it is lost, and the same colour line after it is kept.
             EXPECT_EQ(obj(w, 0)->trigger.trig_color_set, 0);
             EXPECT_EQ(obj(w, 0)->trigger.trig_color[0], 0.0f);
             EXPECT_EQ(obj(w, 1)->trigger.trig_color_set, 1);
             EXPECT_EQ(obj(w, 1)->trigger.trig_color[2], 1.0f);
         }},
        {"hardness clamp", "env_obj 1\nhardness 15\nenv_obj 2\nhardness -1\n", "",
         [&](world_t *w) {
             // Hardness of an object is held between 0 and 10: 15 is stored as 10 and -1 as 0,
             // with no message in either case.
             EXPECT_DOUBLE_EQ(obj(w, 0)->hardness, 10.0);
             EXPECT_DOUBLE_EQ(obj(w, 1)->hardness, 0.0);
         }},
        {"rotations in degrees", "body chest\nrot 90 0 0\nenv_obj 1\nrot 90 0 0\n", "",
         [&](world_t *w) {
             // Files give degrees and the tables hold radians, so 90 becomes pi / 2. The body
             // value is compared at float precision and the object value to within 1e-12, so the
             // object's conversion must be done in double.
             EXPECT_FLOAT_EQ(body0(w, 2)->rot[0], 1.5707963f);
             EXPECT_NEAR(obj(w, 0)->rot[0], 1.5707963267948966, 1e-12);
         }},
        {"keyword without its parameter", "gravity\nworld anything\ncolor 1 0 0\n",
         "gravity needs a parameter\n",
         [](world_t *w) { EXPECT_FLOAT_EQ(w->color_scheme[19][0], 1.0f); }},
        {"unknown names", "body head\nbody elbow\npos 1 1 1\njoint wing\n",
         "no such body elbow\nno such joint wing\n", nullptr},
        {"l_axilla is joint 7", "joint l_axilla\nstrength 9\n", "",
         [&](world_t *w) { EXPECT_FLOAT_EQ(joint0(w, 7)->strength, 9.0f); }},
        {"range high below low", "joint neck\nrange 0 1\n", "high stop < low stop (\"0 1\")\n",
         nullptr},
        {"out of context", "relax\ncolor 1 1 1\nmass 2\nflag 3\n",
         "mass statement out of context\nflag statement out of context\n", nullptr},
        {"trigger in the world section", "world\ntrig_id 1\ntrig_mask 1\n",
         "target 3 doesn't support triggers\ntarget doesn't support triggers 3\n", nullptr},
        {"each value in its section",
         "body chest\nmaterial steel\nflag 2\npoint_hit 5\nhardness 3\nshape box\n"
         "joint neck\nmaterial steel\nflag 4\npoint_hit 6\npoint_dm 7\nhardness 2\n"
         "env_obj 1\nmaterial flesh\nflag 1\nshape sphere\n",
         "",
         [&](world_t *w) {
             // The same keywords appear in three sections, and each must land in the section
             // opened last. Different numbers are used so that a value stored in the wrong table
             // shows up: flag is 2 for the body, 4 for the joint and 1 for the object.
             EXPECT_EQ(body0(w, 2)->material, 1);
             EXPECT_EQ(body0(w, 2)->flag, 2);
             EXPECT_EQ(body0(w, 2)->point_hit, 5);
             EXPECT_FLOAT_EQ(body0(w, 2)->hardness, 3.0f);
             EXPECT_EQ(body0(w, 2)->shape, SHAPE_BOX);
             EXPECT_EQ(joint0(w, 0)->material, 1);
             EXPECT_EQ(joint0(w, 0)->flag, 4);
             EXPECT_EQ(joint0(w, 0)->point_hit, 6);
             EXPECT_EQ(joint0(w, 0)->point_dm, 7);
             EXPECT_FLOAT_EQ(joint0(w, 0)->hardness, 2.0f);
             EXPECT_EQ(obj(w, 0)->material, 0);
             EXPECT_EQ(obj(w, 0)->flag, 1);
             EXPECT_EQ(obj(w, 0)->shape, SHAPE_SPHERE);
         }},
        {"sections without the value",
         "joint neck\nshape box\nbody head\npoint_dm 1\nenv_obj 1\npoint_hit 1\nworld\n"
         "hardness 1\ndm_threshold 5\nalt_sides 1 1\nsides -1 1 1\n",
         "shape statement out of context\npoint_dm statement out of context\n"
         "point_hit statement out of context\nUnexpected hardness command\n"
         "dm_threshold statement out of context\nalt_sides statement out of context\n"
         "arguments negative\n",
         nullptr},
        {"score and sound triggers",
         "env_obj 1\ntrig_score 3\nworld\ntrig_sound 2\ntrig_action 1\nbody head\n"
         "trig_score 4\ntrig_score_once 2\ntrig_sound 5\n",
         "target 9 doesn't support score\ntarget 3 doesn't support sounds\n"
         "target 3 doesn't support triggers\n",
         [&](world_t *w) {
             // Objects take no score, so the 3 is refused and 0 stays, while a body accepts it.
             // trig_score_once is a yes or no value: the 2 in the file is stored as 1.
             EXPECT_EQ(obj(w, 0)->trigger.trig_score, 0);
             EXPECT_EQ(body0(w, 0)->trigger.trig_score, 4);
             EXPECT_EQ(body0(w, 0)->trigger.trig_score_once, 1);
             EXPECT_EQ(body0(w, 0)->trigger.trig_sound, 5);
         }},
        {"the figure sections take a colour quietly",
         "world\ncolor 0 0 1\nblood\ncolor 1 0 0\nhold\ncolor 1 0 0\nhold_active\n"
         "color 1 0 0\nrelax\ncolor 1 0 0\nrelax_active\ncolor 1 0 0\nflag 1\n",
         "flag statement out of context\n",
         [](world_t *w) {
             // Entry 5 must still hold the blue of the world section. The red lines in the later
             // sections are accepted without a message but must not write over it.
             EXPECT_FLOAT_EQ(w->color_scheme[5][0], 0.0f);
             EXPECT_FLOAT_EQ(w->color_scheme[5][2], 1.0f);
         }},
        {"a rule line and the world friction", "gamerule\n matchframes 777\n friction 50\n", "",
         [](world_t *w) {
             // Inside the gamerule section an ordinary rule goes to the rules, whereas friction
             // goes to the world's ground friction.
             EXPECT_EQ(mod_game_rules.matchframes, 777);
             EXPECT_FLOAT_EQ(w->ground_friction, 50.0f);
         }},
        {"model names stay in the game folder", "model_name ../../x\nenv_obj 1\nmodel_name /x\n",
         "Refused model name ../../x\nRefused model name /x\n",
         [](world_t *w) { EXPECT_EQ(w->model_name[0], 0); }},
    };
    // The rows run in one process and rely on each load starting from defaults. A refused mass,
    // for instance, is expected to read 0.1 whatever an earlier row had stored.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string log = load(c.text);
        EXPECT_EQ(log, c.log);
        // Rows that are about the message alone pass nullptr, and calling an empty std::function
        // would throw.
        if (c.check)
            c.check(get_mod_world());
    }
}

TEST_F(WorldFileTest, UnknownKeywordGoesToStandardErrorOnly)
{
    // Capturing has to begin before the load, because the messages are written while the file is
    // being read.
    testing::internal::CaptureStderr();
    std::string log = load("env_obj 1\npos\t0 0 1\nbanana 3\n");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "");
    EXPECT_NE(err.find("parse_mod_cmd no op found pos\t0 0 1\n"), std::string::npos);
    EXPECT_NE(err.find("parse_mod_cmd no op found banana 3\n"), std::string::npos);
    // The editor's parse shows them in its console.
    log_clear();
    // The same unknown line, given directly to the editor's parser, must reach the console buffer,
    // which the file loader left empty above.
    parse_modmaker_cmd("banana 3");
    EXPECT_EQ(std::string(consoleMessage, consolePos), "parse_mod_cmd no op found banana 3\n");
}

TEST_F(WorldFileTest, VersionRule)
{
    // A body position without a version line sets the replay version to 10, and one after version
    // 13 sets it to 13. The last load has an object alone and no version: the world's version
    // drops to 0, but the replay version must stay at the 13 left by the load before it, so the
    // three loads cannot be reordered.
    load("body head\npos 1 1 3\n");
    EXPECT_EQ(get_gamestate()->replay_version, 10);
    load("version 13\nbody head\npos 1 1 3\n");
    EXPECT_EQ(get_gamestate()->replay_version, 13);
    EXPECT_EQ(get_mod_world()->version, 13);
    load("env_obj 1\n");
    EXPECT_EQ(get_gamestate()->replay_version, 13);
    EXPECT_EQ(get_mod_world()->version, 0);
}

TEST_F(WorldFileTest, PlayerBlocks)
{
    load("body head\nsides 0.3\n");
    world_t *w = get_mod_world();
    // Pointers are compared here, not contents. Without a player line the player slots share one
    // table, so a change to it shows for each of them.
    for (int s = 1; s < MAX_PLAYERS; s++)
        EXPECT_EQ(w->body_tables[s], w->body_tables[0]);
    load("player 1\nbody head\nsides 0.3\n");
    // A player 1 line splits the tables: even slots use table 0 and odd slots table 1. Slot 2
    // therefore follows player 0 and slot 3 follows player 1.
    w = get_mod_world();
    EXPECT_EQ(w->body_tables[2], w->body_tables[0]);
    EXPECT_EQ(w->body_tables[3], w->body_tables[1]);
    EXPECT_NE(w->body_tables[0], w->body_tables[1]);
    EXPECT_FLOAT_EQ(w->body_tables[1][0].sides[0], 0.3f);
    // The split must leave player 0 with the default head, so the 0.3 may not leak into the table
    // that was shared before.
    EXPECT_EQ(w->body_tables[0][0].sides[0], default_bodies[0].sides[0]);
}

TEST_F(WorldFileTest, RepeatedMessageIsCounted)
{
    // The two outputs treat repeats differently. Standard error receives a repeated message once,
    // while the console buffer rewrites its last line with a count, so three prints leave
    // "arguments negative x3". A different message then starts a line of its own.
    testing::internal::CaptureStderr();
    log_print("first\n");
    for (int i = 0; i < 3; i++)
        log_print("arguments negative\n");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "first\narguments negative\n");
    EXPECT_EQ(std::string(consoleMessage, consolePos), "first\narguments negative x3\n");
    log_print("next\n");
    EXPECT_EQ(std::string(consoleMessage, consolePos), "first\narguments negative x3\nnext\n");
    // Online the log is silent.
    get_gamestate()->game_type = 1;
    // With game_type 1 the buffer must stay as it was. TearDown puts the type back, so the silence
    // does not reach later tests.
    log_print("online\n");
    EXPECT_EQ(std::string(consoleMessage, consolePos), "first\narguments negative x3\nnext\n");
}

// The world folder and its listings in a temporary resources folder.
class WorldFolderTest : public WorldFileTest
{
  protected:
    void SetUp() override
    {
        // The base class goes first, then the folder list is padded to at least three entries.
        // Counting the additions lets TearDown remove exactly those.
        WorldFileTest::SetUp();
        while (dirfiles.size() < 3) {
            dirfiles.push_back(new DirFiles());
            added++;
        }
    }
    void TearDown() override
    {
        // The added entries are at the back of the list, so they are deleted and popped from
        // there, and entries that were present before the test are left alone.
        for (; added > 0; added--) {
            delete dirfiles.back();
            dirfiles.pop_back();
        }
        WorldFileTest::TearDown();
    }
    int added = 0;
};

TEST_F(WorldFolderTest, SubfolderSearch)
{
    // The world folder is given as a relative path, so the working directory must change before
    // the files are written and searched for.
    kvtest::ChangeDir cd(dir.path());
    // The last part of the path stands for a file name: the folders before it are created and the
    // x is not. The command line test below likewise passes a full file path and then writes that
    // file.
    mkdir_ifneeded("data/mod/grappling/x");
    kvtest::write_file("data/mod/grappling/judo.kvm", "env_obj 3\n");
    kvtest::write_file("data/mod/aikido.kvm", "env_obj 4\n");

    // With false as the second argument the name is looked up below data/mod. The file lies in a
    // subfolder, yet the bare name finds it, and the rules record the bare name as well.
    EXPECT_EQ(file_load_mod("judo.kvm", false), 0);
    EXPECT_EQ(get_mod_world()->env_objects[2].defined, 1);
    EXPECT_STREQ(mod_game_rules.mod, "judo.kvm");
    EXPECT_TRUE(world_file_found("judo.kvm"));
    EXPECT_TRUE(world_file_found("aikido.kvm"));
    EXPECT_FALSE(world_file_found("karate.kvm"));

    // A folder named in the name is not searched for.
    log_clear();
    // data/mod/aikido.kvm exists, but a name with a folder is tried at just that place. If the
    // search fell back to the base name, object 4 would be defined, which is what the check on
    // slot 3 rules out.
    EXPECT_EQ(file_load_mod("old/aikido.kvm", false), 1);
    EXPECT_EQ(std::string(consoleMessage, consolePos),
              "Unable to open mod data/mod/old/aikido.kvm\n");
    EXPECT_EQ(get_mod_world()->env_objects[3].defined, 0);

    // Names that climb upwards, start at the root, contain a backslash or are empty must each give
    // 1, the result for a world that was not loaded.
    for (const char *name : {"../../etc/passwd", "/etc/passwd", "a\\b.kvm", ""})
        EXPECT_EQ(file_load_mod(name, false), 1) << name;
}

TEST_F(WorldFolderTest, CommandLineWorldIsFoundByItsBaseName)
{
    kvtest::ChangeDir cd(dir.path());
    // The file lies outside data/mod, so the name can be found only through the path registered
    // below. Folders are made first, as the write needs them.
    std::string path = dir.file("mine/arena.kvm");
    mkdir_ifneeded(path.c_str());
    kvtest::write_file(path, "env_obj 5\n");
    set_command_line_world(path.c_str());
    EXPECT_TRUE(world_file_found("arena.kvm"));
    EXPECT_EQ(file_load_mod("arena.kvm", false), 0);
    EXPECT_EQ(get_mod_world()->env_objects[4].defined, 1);
    set_command_line_world("");
    EXPECT_FALSE(world_file_found("arena.kvm"));
}

TEST_F(WorldFileTest, PerPlayerFile)
{
    kvtest::ChangeDir cd(dir.path());
    mkdir_ifneeded("custom/uke/rpg.kvm");
    kvtest::write_file("custom/uke/rpg.kvm", "body head\nsides 0.4\nenv_obj 1\n");
    // The tables are reset first, so that what is checked afterwards comes from the per-player
    // file alone.
    init_mod_world_environment();
    // The file has no player line: the number in the call decides whose table is changed, so the
    // 0.4 lands in table 1. A name that climbs out of the folder and a name without a folder both
    // give 1 and leave player 0 at the defaults.
    EXPECT_EQ(load_custom_mod(1, "uke"), 0);
    EXPECT_EQ(load_custom_mod(0, "../uke"), 1);
    EXPECT_EQ(load_custom_mod(0, "nobody"), 1);
    world_t *w = get_mod_world();
    EXPECT_FLOAT_EQ(w->body_tables[1][0].sides[0], 0.4f);
    EXPECT_EQ(w->body_tables[0][0].sides[0], default_bodies[0].sides[0]);
    // The file also opens object 1. Its friction and hardness are expected to be 0 after such a
    // load.
    EXPECT_DOUBLE_EQ(w->env_objects[0].friction, 0.0);
    EXPECT_DOUBLE_EQ(w->env_objects[0].hardness, 0.0);
}

// ---- Writers

// A world with every kind of value changed.
void build_world_lines(std::string &text)
{
    // The order of the lines carries meaning. The version comes first because a negative
    // dm_threshold loads as 0 without it. Trigger colours follow trig_id, which would clear them.
    // Both objects are defined before the joint that links them, and the joint has an axis that is
    // not zero, without which it would be dropped. Values differ from each other so that mixed-up
    // fields are noticed.
    text = "version 13\n"
           "friction 44\n"
           "player 0\n"
           "body chest\n shape box\n sides 0.3 0.2 0.1\n pos 1 0.5 1.5\n rot 10 20 30\n"
           " density 2.5\n force 1 2 3\n thrust 5 1 2 3\n flag 6\n material flesh\n"
           " color 0.1 0.2 0.3\n trig_id 4\n trig_mask 8\n trig_action 1\n"
           " trig_color 1 0.5 0 1\n trig_sound 3\n trig_score 7\n trig_score_once 1\n"
           " point_hit 9\n hardness 2\n"
           "body r_hand\n alt_sides 0.3 0.3 0.3\n"
           "joint r_knee\n radius 0.2\n pos 1 1 1\n axis 0 1 0\n range 1.5 -0.5\n"
           " strength 8\n velocity 12\n dm_threshold 300\n flag 2\n material flesh\n"
           " color 0.9 0.8 0.7\n point_dm 5\n"
           "player 1\n"
           "joint neck\n dm_threshold -1\n"
           "env_obj 1\n shape cylinder\n pos 1 2 3\n rot 0 45 0\n sides 0.2 1.5 0\n mass 2\n"
           " color 0.1 0.2 0.3 0.4\n visible 0\n force 0 0 1\n thrust 3 0 0 2\n"
           " material flesh\n flag 8\n bounce 0.3\n friction 20\n hardness 4\n"
           " trig_id 1\n trig_mask 2\n trig_action 2\n trig_color 0 1 0 1\n trig_sound 2\n"
           "env_obj 2\n shape sphere\n sides 0.3 0 0\n"
           "env_obj_joint 1 1 2\n pos 1 2 3\n axis 1 0 0\n range 0.5 -0.5\n strength 3\n"
           " velocity 2\n visible 1\n";
}

// Whole numbers must match exactly, while measured values may differ by tol, since a writer prints
// them with limited digits. Pass the tolerance that fits the writer's precision.
void expect_same_world(world_t *a, world_t *b, double tol)
{
    EXPECT_NEAR(a->ground_friction, b->ground_friction, tol);
    // Two players are enough, because slots 2 and 3 point to the tables of slots 0 and 1.
    for (int p = 0; p < 2; p++) {
        for (int k = 0; k < NUM_BODIES; k++) {
            SCOPED_TRACE(testing::Message() << "player " << p << " body " << k);
            const body_t &x = a->body_tables[p][k], &y = b->body_tables[p][k];
            EXPECT_EQ(x.shape, y.shape);
            EXPECT_EQ(x.material, y.material);
            EXPECT_EQ(x.flag, y.flag);
            EXPECT_EQ(x.thrust_frames, y.thrust_frames);
            EXPECT_EQ(x.point_hit, y.point_hit);
            // This covers the part of the trigger that lies before trig_score, byte by byte.
            // Fields in that part get no tolerance, and moving a member across trig_score in the
            // struct changes what is compared. The two score fields are checked by name below.
            EXPECT_EQ(memcmp(&x.trigger, &y.trigger, offsetof(trigger_t, trig_score)), 0);
            EXPECT_EQ(x.trigger.trig_score, y.trigger.trig_score);
            EXPECT_EQ(x.trigger.trig_score_once, y.trigger.trig_score_once);
            for (int i = 0; i < 3; i++) {
                EXPECT_NEAR(x.sides[i], y.sides[i], tol);
                EXPECT_NEAR(x.grip_sides[i], y.grip_sides[i], tol);
                EXPECT_NEAR(x.pos[i], y.pos[i], tol);
                EXPECT_NEAR(x.rot[i], y.rot[i], tol);
                EXPECT_NEAR(x.force[i], y.force[i], tol);
                EXPECT_NEAR(x.color[i], y.color[i], tol);
            }
            EXPECT_NEAR(x.density, y.density, tol);
            EXPECT_NEAR(x.hardness, y.hardness, tol);
        }
        for (int k = 0; k < NUM_JOINTS; k++) {
            SCOPED_TRACE(testing::Message() << "player " << p << " joint " << k);
            const joint_t &x = a->joint_tables[p][k], &y = b->joint_tables[p][k];
            EXPECT_EQ(x.dm_threshold, y.dm_threshold);
            EXPECT_EQ(x.flag, y.flag);
            EXPECT_EQ(x.material, y.material);
            EXPECT_EQ(x.point_dm, y.point_dm);
            for (int i = 0; i < 3; i++) {
                EXPECT_NEAR(x.pos[i], y.pos[i], tol);
                EXPECT_NEAR(x.axis[i], y.axis[i], tol);
                EXPECT_NEAR(x.color[i], y.color[i], tol);
            }
            EXPECT_NEAR(x.range[0], y.range[0], tol);
            EXPECT_NEAR(x.range[1], y.range[1], tol);
            EXPECT_NEAR(x.radius, y.radius, tol);
            EXPECT_NEAR(x.strength, y.strength, tol);
            EXPECT_NEAR(x.velocity, y.velocity, tol);
        }
    }
    for (int i = 0; i < MAX_ENV_OBJECTS; i++) {
        SCOPED_TRACE(testing::Message() << "object " << i);
        const envObj_data_t &x = a->env_objects[i], &y = b->env_objects[i];
        // ASSERT ends this function when one side lacks the object, as the comparisons after it
        // would be meaningless. It does not end the calling test, which goes on with its next
        // writer.
        ASSERT_EQ(x.defined, y.defined);
        // Slots empty on both sides hold nothing that a writer would store, so their contents are
        // not compared.
        if (!x.defined)
            continue;
        EXPECT_EQ(x.shape, y.shape);
        EXPECT_EQ(x.material, y.material);
        EXPECT_EQ(x.visible, y.visible);
        EXPECT_EQ(x.flag, y.flag);
        EXPECT_EQ(x.thrust_frames, y.thrust_frames);
        // Object triggers are compared by field, and their colour further down gets the tolerance,
        // because it passes through printed decimals.
        EXPECT_EQ(x.trigger.trig_id, y.trigger.trig_id);
        EXPECT_EQ(x.trigger.trig_mask, y.trigger.trig_mask);
        EXPECT_EQ(x.trigger.trig_sound, y.trigger.trig_sound);
        EXPECT_EQ(x.trigger.trig_color_set, y.trigger.trig_color_set);
        for (int k = 0; k < 3; k++) {
            EXPECT_NEAR(x.pos[k], y.pos[k], tol);
            EXPECT_NEAR(x.rot[k], y.rot[k], tol);
            EXPECT_NEAR(x.sides[k], y.sides[k], tol);
            EXPECT_NEAR(x.force[k], y.force[k], tol);
        }
        for (int k = 0; k < 4; k++) {
            EXPECT_NEAR(x.color[k], y.color[k], tol);
            EXPECT_NEAR(x.trigger.trig_color[k], y.trigger.trig_color[k], tol);
        }
        EXPECT_NEAR(x.mass, y.mass, tol);
        EXPECT_NEAR(x.bounce, y.bounce, tol);
        EXPECT_NEAR(x.friction, y.friction, tol);
        EXPECT_NEAR(x.hardness, y.hardness, tol);
    }
    // Unlike objects, unused joint slots are compared as well, so both worlds must hold the same
    // values in them.
    for (int j = 0; j < MAX_ENV_JOINTS; j++) {
        const envJoint_data_t &x = a->env_joints[j], &y = b->env_joints[j];
        ASSERT_EQ(x.defined, y.defined);
        EXPECT_EQ(x.object1, y.object1);
        EXPECT_EQ(x.object2, y.object2);
        EXPECT_EQ(x.visible, y.visible);
        for (int k = 0; k < 3; k++) {
            EXPECT_NEAR(x.pos[k], y.pos[k], tol);
            EXPECT_NEAR(x.axis[k], y.axis[k], tol);
        }
        EXPECT_NEAR(x.range[0], y.range[0], tol);
        EXPECT_NEAR(x.range[1], y.range[1], tol);
        EXPECT_NEAR(x.strength, y.strength, tol);
        EXPECT_NEAR(x.velocity, y.velocity, tol);
    }
}

// A deep copy of the loaded world, its blocks included.
struct WorldCopy {
    world_t w;
    // One entry more than the number of bodies, and the same for joints. The constructor copies
    // the full size of these arrays, so the source tables must have that extra entry too.
    body_t b[2][NUM_BODIES + 1];
    joint_t j[2][NUM_JOINTS + 1];
    explicit WorldCopy(world_t *src)
    {
        // The plain assignment copies the table pointers, not the tables. Slots 0 and 1 are then
        // pointed at the arrays of this object, so later loads cannot change them. Slots above 1
        // keep the source's pointers. Copying a WorldCopy by assignment would leave the new one
        // pointing into the old one's arrays.
        w = *src;
        for (int p = 0; p < 2; p++) {
            memcpy(b[p], src->body_tables[p], sizeof b[p]);
            memcpy(j[p], src->joint_tables[p], sizeof j[p]);
            w.body_tables[p] = b[p];
            w.joint_tables[p] = j[p];
        }
    }
};

TEST_F(WorldFileTest, RoundTrips)
{
    std::string text;
    build_world_lines(text);
    // A message here would mean that the test text itself is refused in part, and the comparisons
    // would then run on less than intended.
    ASSERT_EQ(load(text), "");
    // The copy must be made now, since each load in the loop below replaces the global world.
    WorldCopy original(get_mod_world());

    struct Writer {
        const char *name;
        int (*write)(world_t *, const char *);
        double tol;
    };
    // The first two writers are held to 1e-5. The editor export gets 0.006, which leaves room for
    // values rounded to two decimals, whose error is at most 0.005.
    const Writer writers[] = {
        {"export_world", export_world, 1e-5},
        {"working copy", export_world_gamerules_fast, 1e-5},
        {"editor export", export_world_gamerules, 0.006},
    };
    for (const Writer &wr : writers) {
        SCOPED_TRACE(wr.name);
        std::string path = dir.file(std::string(wr.name) + ".kvm");
        // The working copy names the world's model after the world.
        n_strncpyz(mod_game_rules.mod, "roundtrip.kvm", sizeof mod_game_rules.mod);
        // Each writer gets the kept copy, not the world loaded last, so rounding by one writer
        // does not add to that of the next.
        ASSERT_EQ(wr.write(&original.w, path.c_str()), 0);
        std::string again = kvtest::read_file(path);
        // The written text must load without any message. On failure the text is printed, which
        // shows the line that was refused.
        ASSERT_EQ(load(again), "") << again;
        expect_same_world(&original.w, get_mod_world(), wr.tol);
    }
    // The plain style ends its lines with CR LF.
    std::string plain = kvtest::read_file(dir.file("export_world.kvm"));
    // "version 13" has 10 characters, and CR and LF make it 12, the length taken here.
    EXPECT_EQ(plain.substr(0, 12), "version 13\r\n");
}

TEST_F(WorldFileTest, ExportOfAnUntouchedWorld)
{
    load("");
    // The name has no extension: the writer adds .kvm, and the file is read back under that longer
    // name. Names that already end in .kvm, as in the tests around this one, are used as they are.
    std::string path = dir.file("plain");
    ASSERT_EQ(export_world_gamerules(get_mod_world(), path.c_str()), 0);
    std::string text = kvtest::read_file(path + ".kvm");
    std::string expect = "#!/usr/bin/kavoslam\nversion 13\ngamerule\n";
    // The loop starts at 1, so the first entry of the settings table is expected to be absent from
    // the file. The others follow in table order, which makes the expected text change with the
    // table.
    for (int i = 1; i < NUM_SETTINGS_LOOKUP; i++)
        expect += std::string("   ") + settings[i].name + " " +
                  get_game_rule(settings[i].name, 0, &mod_game_rules) + "\n";
    // The player headings are written even with nothing below them, because no body or joint
    // differs from its default.
    expect += "player 0\nplayer 1\n";
    EXPECT_EQ(text, expect);
}

// The working copy writes the flags as the world holds them: the editor
// makes objects past 17 static when they are enabled, not the writer.
TEST_F(WorldFileTest, WorkingCopyWritesObjectFlagsAsTheyAre)
{
    std::string text;
    // Object 19 alone gets a flag. The brackets around the choice are needed, otherwise the
    // comparison would apply to the whole concatenated text.
    for (int i = 1; i <= 20; i++)
        text += "env_obj " + std::to_string(i) + "\n" + (i == 19 ? "flag 8\n" : "");
    load(text);
    world_t *w = get_mod_world();
    std::string path = dir.file("modmaker.kvm");
    ASSERT_EQ(export_world_gamerules_fast(w, path.c_str()), 0);
    std::string out = kvtest::read_file(path);
    // The world is looked at after the export, since the writer must not alter it while writing.
    // Index 18 is object 19.
    for (int i = 0; i < 20; i++)
        EXPECT_EQ(w->env_objects[i].flag, i == 18 ? 8 : 0) << i;
    // The line end in the search text keeps the match to the full number.
    size_t at18 = out.find("env_obj 18\n"), at19 = out.find("env_obj 19\n");
    ASSERT_NE(at18, std::string::npos);
    ASSERT_NE(at19, std::string::npos);
    // The search begins at object 18, and the hit must lie before object 19, so the flag belongs
    // to 18. If no such line exists, find returns the largest possible position and the check
    // fails as it should.
    EXPECT_LT(out.find("   flag 0\n", at18), at19);
    EXPECT_NE(out.find("   flag 8\n", at19), std::string::npos);
}

// The world's figure colour goes through the working copy and back.
TEST_F(WorldFileTest, WorkingCopyKeepsTheWorldColour)
{
    // A single colour line in the world section has to spread over entries 0 to 19 of the scheme.
    // Its green part, 0.3, differs from the other two, so swapped channels would be noticed.
    load("world\ncolor 0.2 0.3 0.4\nenv_obj 1\n");
    std::string path = dir.file("colour");
    ASSERT_EQ(export_world_gamerules_fast(get_mod_world(), path.c_str()), 0);
    load(kvtest::read_file(path + ".kvm"));
    const world_t *w = get_mod_world();
    for (int c = 0; c < 20; c++)
        EXPECT_FLOAT_EQ(w->color_scheme[c][1], 0.3f) << c;
    // Entry 20 is the first one beyond that range and must still have its default, which guards
    // the upper end of the spread.
    EXPECT_FLOAT_EQ(w->color_scheme[20][0], default_color_scheme[20][0]) << "past the figure's";
    EXPECT_TRUE(w->env_objects[0].defined);
}

TEST_F(WorldFileTest, CutWriteKeepsTheOldFile)
{
    std::string text;
    // A hundred objects make the output longer than the limit set below. The heading lines alone
    // come to 9 * 10 + 90 * 11 + 12 = 1092 bytes, more than 1024.
    for (int i = 1; i <= 100; i++)
        text += "env_obj " + std::to_string(i) + "\n";
    // Loading happens before the fork, so the child starts with its own copy of the finished world
    // and needs to read no file.
    load(text);
    std::string path = dir.file("kept.kvm");
    kvtest::write_file(path, "old\n");
    // The limit and its signal belong to one process of its own.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal kills the process that writes past its file size limit. Ignored,
        // it lets the write fail with an error, which is the path under test.
        signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limit are both 1024 bytes. An ordinary process cannot raise its hard limit
        // again, so setting it in the test process would hamper the tests that follow.
        struct rlimit lim = {1024, 1024};
        setrlimit(RLIMIT_FSIZE, &lim);
        int r1 = export_world_gamerules_fast(get_mod_world(), path.c_str());
        int r2 = export_world(get_mod_world(), path.c_str());
        // _exit leaves without flushing inherited buffers or running exit handlers, so the child
        // neither repeats test output nor cleans up what the parent still uses. Status 0 means
        // that both writers returned 1 for the failed write.
        _exit(r1 == 1 && r2 == 1 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The exit status has a meaning only if the child ended by itself. If a signal killed it, the
    // test stops here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The target must hold its former content, so output may not go straight into it. The .tmp
    // file next to it must be gone as well after the failure.
    EXPECT_EQ(kvtest::read_file(path), "old\n");
    EXPECT_FALSE(file_exists((path + ".tmp").c_str()));
    // A folder that does not exist cannot be written.
    log_clear();
    // The missing folder makes the open itself fail, as opposed to a write that is cut short. The
    // result is 1 again, this time with a message in the console.
    EXPECT_EQ(export_world(get_mod_world(), dir.file("no/such/x.kvm").c_str()), 1);
    EXPECT_NE(std::string(consoleMessage, consolePos).find("Unable to open "), std::string::npos);
}

} // namespace

// ---- The shipped worlds in a match

namespace
{

// Starts real matches in the worlds under the test resources, on top of the fixture that supplies
// a built-in world. start takes a bare world name and leaves the physics objects ready to be
// inspected.
class ShippedWorldTest : public kvtest::BuiltInWorldTest
{
  protected:
    void SetUp() override
    {
        kvtest::BuiltInWorldTest::SetUp();
        while (dirfiles.size() < 3) {
            dirfiles.push_back(new DirFiles());
            added++;
        }
        // An offline game and no replay. With game_type 1 the log would stay silent, and checks
        // for messages would pass or fail for the wrong reason.
        get_gamestate()->game_type = 0;
        get_gamestate()->replay_mode = 0;
    }
    void TearDown() override
    {
        for (; added > 0; added--) {
            delete dirfiles.back();
            dirfiles.pop_back();
        }
        kvtest::BuiltInWorldTest::TearDown();
    }
    void start(const char *mod)
    {
        game_rules_t rules;
        // Clearing the struct first gives fields that init_game_rules may not set a known value.
        // The world name and the number of players are set afterwards, so that the defaults cannot
        // overwrite them.
        memset(&rules, 0, sizeof rules);
        init_game_rules(0, &rules);
        n_strncpyz(rules.mod, mod, sizeof rules.mod);
        rules.numplayers = 2;
        new_game(0, 0, &rules, 0);
    }
    // As a member it is built before SetUp runs and destroyed after TearDown, so relative paths
    // resolve inside the resources for the whole test.
    kvtest::ChangeDir cd{KV_TEST_RESOURCES};
    int added = 0;
};

TEST_F(ShippedWorldTest, PillarsBuildsItsObjects)
{
    start("pillars.kvm");
    EXPECT_STREQ(mod_message, "Pillars: knock the loose ones over");
    EXPECT_EQ(game_rules.matchframes, 600);
    for (int i = 0; i < 6; i++) {
        // The slot is asserted because the next check reads through it. A fixed object has a
        // geometry but no physics body, so the body pointer tells fixed from loose.
        ASSERT_NE(envObj[i], nullptr) << i;
        // Objects 1 to 3 are fixed, 4 to 6 loose.
        EXPECT_EQ(envObj[i]->body == nullptr, i < 3) << i;
    }
    // The seventh slot must be empty, which shows that the world holds no object directly after
    // the six.
    EXPECT_EQ(envObj[6], nullptr);
    EXPECT_EQ(dGeomGetClass(envObj[3]->geom), dSphereClass);
    EXPECT_EQ(dGeomGetClass(envObj[1]->geom), dCapsuleClass);
    EXPECT_EQ(get_kv_world()->env_objects[3].material, 0);
}

TEST_F(ShippedWorldTest, HingeJoinsItsBodies)
{
    start("hinge.kvm");
    ASSERT_NE(envJoint[0], nullptr);
    ASSERT_NE(envObj[0], nullptr);
    ASSERT_NE(envObj[1], nullptr);
    // At least the first object must have a body. Otherwise the two comparisons below could
    // succeed with null on both sides, since the hinge reports null for a part attached to the
    // static world.
    EXPECT_NE(envObj[0]->body, nullptr);
    EXPECT_EQ(dJointGetBody(envJoint[0]->hinge, 0), envObj[0]->body);
    EXPECT_EQ(dJointGetBody(envJoint[0]->hinge, 1), envObj[1]->body);
    // The weight tips the plank about its hinge.
    for (int t = 0; t < 3; t++)
        kvtest::run_turn();
    dVector3 axis;
    dJointGetHingeAxis(envJoint[0]->hinge, axis);
    // The hinge should still turn about the y axis after three turns, with 0.05 left for drift in
    // the simulation. The angle is measured from the starting pose, so any value other than 0
    // shows that the plank has moved.
    EXPECT_NEAR(axis[1], 1.0, 0.05);
    EXPECT_NE(dJointGetHingeAngle(envJoint[0]->hinge), 0.0);
}

TEST_F(ShippedWorldTest, TriggerPlateFires)
{
    start("triggers.kvm");
    ASSERT_NE(envObj[0], nullptr);
    EXPECT_EQ(envObj[0]->body, nullptr);
    // Taken after the start and before the first turn, so the comparison at the end sees just what
    // the turns added.
    const int before = get_player(0)->injury;
    for (int t = 0; t < 2; t++)
        kvtest::run_turn();
    // The fired state is read from the world of the running match, not from the world the loader
    // filled.
    const trigger_t &plate = get_kv_world()->env_objects[0].trigger;
    EXPECT_EQ(plate.sound_played, 1);
    EXPECT_EQ(plate.color_active, 1);
    // The feet stand on it: each touch scores.
    EXPECT_GT(get_player(0)->injury, before);
}

TEST_F(ShippedWorldTest, GiantsFromTheSubfolder)
{
    start("giants.kvm");
    world_t *w = get_kv_world();
    // Player 0 has a box for a right hand with its own grip size, and player 1 keeps the default
    // shape. This shows that the blocks of the two players stayed apart.
    EXPECT_EQ(w->body_tables[0][BODY_R_HAND].shape, SHAPE_BOX);
    EXPECT_FLOAT_EQ(w->body_tables[0][BODY_R_HAND].grip_sides[0], 0.4f);
    EXPECT_EQ(w->body_tables[1][BODY_R_HAND].shape, default_bodies[BODY_R_HAND].shape);
    EXPECT_FLOAT_EQ(w->body_tables[1][2].density, 2.0f);
    EXPECT_EQ(w->joint_tables[1][16].dm_threshold, -1);
    EXPECT_EQ(w->joint_tables[1][17].dm_threshold, 400);
    // Slots 2 and 3 share their joint tables with slots 0 and 1, the same pairing that the body
    // tables have.
    EXPECT_EQ(w->joint_tables[2], w->joint_tables[0]);
    EXPECT_EQ(w->joint_tables[3], w->joint_tables[1]);
}

TEST_F(ShippedWorldTest, EveryShippedWorldLoadsWithoutARefusal)
{
    // The giants world is loaded twice, once with its folder and once by its bare name, so both
    // the direct path and the search are covered.
    for (const char *name : {"classic.kvm", "pillars.kvm", "hinge.kvm", "triggers.kvm",
                             "figures/giants.kvm", "giants.kvm"}) {
        SCOPED_TRACE(name);
        log_clear();
        testing::internal::CaptureStderr();
        EXPECT_EQ(file_load_mod(name, false), 0);
        std::string err = testing::internal::GetCapturedStderr();
        std::string log(consoleMessage, consolePos);
        // "statement" is the word shared by the out of context messages, and these go to the
        // console. Unknown keywords go to standard error when a file is loaded, so that text has
        // to be searched separately.
        EXPECT_EQ(log.find("statement"), std::string::npos) << log;
        EXPECT_EQ(err.find("no op found"), std::string::npos) << err;
        EXPECT_EQ(log.find("Unable"), std::string::npos) << log;
    }
}

} // namespace

// ---- Hostile values: refused with a message, and the match still builds

namespace
{

// Plays a match in a text supplied by the test. The text becomes a file in a temporary folder and
// is registered as the command line world, so that the normal start by bare name finds it.
class HostileWorldTest : public ShippedWorldTest
{
  protected:
    void TearDown() override
    {
        set_command_line_world("");
        ShippedWorldTest::TearDown();
    }
    // Starts a match in a world file holding text; the log it left.
    // (A new name each time: a match in the world it has keeps it.)
    std::string start_text(const std::string &text)
    {
        // The counter is raised before use, so the first file is hostile1.kvm and no two starts in
        // a test share a name.
        std::string name = "hostile" + std::to_string(++files) + ".kvm";
        std::string path = dir.file(name);
        kvtest::write_file(path, text);
        // The path has to be registered before start, which passes on the bare name only. The log
        // is emptied in between, so the returned text belongs to this start.
        set_command_line_world(path.c_str());
        log_clear();
        start(name.c_str());
        return std::string(consoleMessage, consolePos);
    }
    kvtest::TempDir dir;
    int files = 0;
};

// Each line once ended the program: the loader stored 1e308 as an infinite
// float and 1e-308 as zero, and the physics engine failed its own check.
TEST_F(HostileWorldTest, ValuesPastWhatThePhysicsTakesAreRefused)
{
    // 1e10 and 1e20 would fit into a float, so their rows show that the accepted range is narrower
    // than the float range. Gravity has its own message, which quotes the text as written, where
    // the others print the number in short form, 1e308 as 1e+308.
    const struct {
        const char *text;
        const char *log;
    } cases[] = {
        {"env_obj 1\nsides 1e308 1e308 1e308\n", "argument out of range (1e+308)\n"},
        {"env_obj 1\npos 1e10 0 0\n", "argument out of range (1e+10)\n"},
        {"env_obj 1\nmass 1e-308\n", "argument out of range (1e-308)\n"},
        {"env_obj 1\nshape sphere\nsides 1e-308 0 0\n", "argument out of range (1e-308)\n"},
        {"env_obj 1\nforce 0 0 1e20\n", "argument out of range (1e+20)\n"},
        {"body chest\nsides 1e308 1e308 1e308\n", "argument out of range (1e+308)\n"},
        {"body chest\ndensity 1e-308\n", "argument out of range (1e-308)\n"},
        {"body head\nradius 1e-308\n", "argument out of range (1e-308)\n"},
        {"joint neck\nradius 1e308\n", "argument out of range (1e+308)\n"},
        {"gravity 0 0 1e20\n", "gravity out of range (\"0 0 1e20\")\n"},
        {"gravity 0 0 1e40\n", "gravity out of range (\"0 0 1e40\")\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        testing::internal::CaptureStderr();
        std::string log = start_text(c.text);
        // The captured text is not needed, but the call ends the capture, and gtest allows one
        // capture of standard error at a time.
        testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(c.log), std::string::npos) << log;
        // Holds for the gravity rows as well: a refused line leaves the standard value in force
        // and is not cut down to the nearest permitted one.
        EXPECT_FLOAT_EQ(game_rules.gravity[2], -9.82f);
        // One turn makes the engine build and move what was loaded. The positions must then be
        // finite and below 1000 in size, which catches values that were accepted but throw the
        // figures far away.
        kvtest::run_turn();
        for (double v : kvtest::body_positions())
            ASSERT_TRUE(std::isfinite(v) && fabs(v) < 1e3);
    }
    // Values inside the bounds still load as written.
    std::string log =
        start_text("env_obj 1\nshape sphere\nsides 0.001 0 0\npos 100 0 2\nmass 1e-5\n"
                   "gravity 0 0 -30\n");
    EXPECT_EQ(log, "");
    EXPECT_FLOAT_EQ(get_kv_world()->env_objects[0].pos[0], 100.0f);
    EXPECT_FLOAT_EQ(game_rules.gravity[2], -30.0f);
}

// A shape line after the sides it was sized for once gave a box two zero
// sides, and the physics engine ended the program when it built it: an
// object or body is held against its shape once the file is read, in
// whichever order its lines came.
TEST_F(HostileWorldTest, SidesAreHeldAgainstTheShapeTheFileEndsWith)
{
    // obj_side0 is 0.2 where the sides fit the final shape and 0.5, the default, where they do
    // not. The row about the head defines no object, so it expects the plain defaults for slot 0.
    // In the second row, opening object 1 again keeps its earlier sides, and these then fail
    // against the new shape.
    const struct {
        const char *name;
        const char *text;
        const char *log;
        int obj_shape;
        double obj_side0;
    } cases[] = {
        {"shape after the sides",
         "env_obj 1\nshape sphere\npos 1 0 1\nsides 0.2 0 0\nmass 0.4\nshape box\n",
         "Environment object 1 refused: invalid box size (0.2 0 0 for a box), sides 0.5 0.5 0.5 "
         "kept\n",
         SHAPE_BOX, 0.5},
        {"object defined again",
         "env_obj 1\nshape sphere\nsides 0.2 0 0\nmass 0.4\nenv_obj 2\nenv_obj 1\nshape box\n",
         "Environment object 1 refused: invalid box size (0.2 0 0 for a box), sides 0.5 0.5 0.5 "
         "kept\n",
         SHAPE_BOX, 0.5},
        {"cylinder after a radius", "env_obj 1\nshape sphere\nsides 0.3\nshape cylinder\nmass 1\n",
         "Environment object 1 refused: invalid cylinder body size (0.3 0 0 for a cylinder), "
         "sides 0.5 0.5 0.5 kept\n",
         SHAPE_CCYLINDER, 0.5},
        {"a sphere's head made a box", "body head\nshape box\n",
         "Body head refused: invalid box size (0.2 0 0 for a box), its default shape and sides "
         "kept\n",
         SHAPE_BOX, 0.5},
        {"sides before the shape they fit", "env_obj 1\nsides 0.2 0 0\nshape sphere\nmass 0.4\n",
         "", SHAPE_SPHERE, 0.2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        std::string log = start_text(c.text);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(log, c.log);
        const envObj_data_t &o = get_kv_world()->env_objects[0];
        // A refused object keeps the shape that the file ended with and gets default sides. A
        // refused body gets both its default shape and sides back, so the head must be a sphere in
        // each row.
        EXPECT_EQ(o.shape, c.obj_shape);
        EXPECT_DOUBLE_EQ(o.sides[0], c.obj_side0);
        EXPECT_EQ(get_kv_world()->body_tables[0][0].shape, SHAPE_SPHERE);
        kvtest::run_turn();
        for (double v : kvtest::body_positions())
            ASSERT_TRUE(std::isfinite(v) && fabs(v) < 1e3);
    }
}

// A million objects: refused by the file's size before a line is read,
// and a file of many bad lines under that size logs a bounded report.
TEST_F(WorldFileTest, LargeAndNoisyFilesAreBounded)
{
    // The numbers start at 200, beyond the last permitted object. Each line has at least 12 bytes,
    // so the text is over 12 million bytes long.
    std::string huge;
    for (int i = 0; i < 1000000; i++)
        huge += "env_obj " + std::to_string(200 + i) + "\n";
    testing::internal::CaptureStderr();
    std::string log = load(huge, 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("refused: not a file of at most"), std::string::npos) << log;
    // A message per line would run to megabytes. Staying below 1000 bytes shows that the lines
    // were never parsed.
    EXPECT_LT(err.size(), 1000u);

    std::string noisy;
    // Lines here have at most 14 bytes, so the text stays under 280,000 bytes and the load must
    // return 0. Each line names another number, so the messages differ and cannot be folded into a
    // repeat count, which puts the cap on messages to the test.
    for (int i = 0; i < 20000; i++)
        noisy += "env_obj " + std::to_string(200 + i) + "\n";
    // A valid object is placed after the noise to show that the cap silences messages without
    // stopping the parser.
    noisy += "env_obj 3\npos 1 2 3\n";
    testing::internal::CaptureStderr();
    load(noisy);
    err = testing::internal::GetCapturedStderr();
    EXPECT_LT(std::count(err.begin(), err.end(), '\n'), 110);
    EXPECT_NE(err.find("Too many messages"), std::string::npos);
    // The good lines after the noise still count.
    EXPECT_DOUBLE_EQ(get_mod_world()->env_objects[2].pos[1], 2.0);
}

} // namespace
