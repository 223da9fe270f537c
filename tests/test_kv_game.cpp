#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "collide.h"
#include "environment.h"
#include "figure.h"
#include "ghost.h"
#include "kv_game.h"
#include "match_fixture.h"
#include "network.h"
#include "options.h"
#include "rules.h"
#include "stance.h"
#include "struct.h"
#include "world.h"

namespace
{

// A built-in world as start-up leaves it, and local default rules.
class NewGame : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        saved_history = get_num_history();
        set_num_history(512);
        init_world();
        gamestate.replay_mode = 0;
        gamestate.replay_version = 13;
        gamestate.game_type = 0;
        kvtest::fresh_local_rules(&rules);
    }
    void TearDown() override
    {
        destroy_ode_world();
        set_num_history(saved_history);
        ws->num_players = 2;
        gamestate.replay_version = 13;
        memset(preset_gamerules, 0, sizeof preset_gamerules);
    }
    void start(int players)
    {
        rules.numplayers = players;
        new_game(0, 0, &rules, 0);
    }
    static const dReal *pos(int player, int body)
    {
        return dBodyGetPosition(get_player(player)->body_ids[body]);
    }

    game_rules_t rules;
    int saved_history = 0;
};

#define EXPECT_POS(p, ex, ey, ez)                                                                  \
    do {                                                                                           \
        EXPECT_NEAR((p)[0], (ex), 1e-5);                                                           \
        EXPECT_NEAR((p)[1], (ey), 1e-5);                                                           \
        EXPECT_NEAR((p)[2], (ez), 1e-5);                                                           \
    } while (0)

// Stance "INIT" is the built-in figure lowered 0.05; the head stands 0.1
// behind the stomach (body 3), which the placement puts at the start y.
const double HEAD_X = 1.0, HEAD_DY = 0.85 - 0.95, HEAD_Z = 2.65 - 0.05;
const double STOMACH_Z = 1.75 - 0.05;

TEST_F(NewGame, ClassicLayoutFacesTheFightersEachOther)
{
    start(2);
    ASSERT_EQ(get_num_built_players(), 4);
    EXPECT_EQ(ws->num_players, 2);
    // Player 0: offset (0, 0.5, -0.01), not turned.
    EXPECT_POS(pos(0, 3), 1.0, 0.5, STOMACH_Z - 0.01);
    EXPECT_POS(pos(0, 0), HEAD_X, 0.5 + HEAD_DY, HEAD_Z - 0.01);
    const dReal *R0 = dBodyGetRotation(get_player(0)->body_ids[3]);
    EXPECT_NEAR(R0[0], 1.0, 1e-9);
    EXPECT_NEAR(R0[5], 1.0, 1e-9);
    // Player 1: offset (0, -0.5, -0.01), then the classic half turn about
    // the vertical line through its head.
    double head_y = -0.5 + HEAD_DY;
    EXPECT_POS(pos(1, 0), HEAD_X, head_y, HEAD_Z - 0.01);
    EXPECT_POS(pos(1, 3), 1.0, 2 * head_y + 0.5, STOMACH_Z - 0.01);
    EXPECT_POS(pos(1, 11), 2 * HEAD_X - (-0.35), 2 * head_y - (0.85 - 0.95 - 0.5), 2.3 - 0.06);
    const dReal *R1 = dBodyGetRotation(get_player(1)->body_ids[3]);
    EXPECT_NEAR(R1[0], -1.0, 1e-6);
    EXPECT_NEAR(R1[5], -1.0, 1e-6);
    EXPECT_NEAR(R1[10], 1.0, 1e-6);

    // The match waits for its first turn, showing the ghost preview of the
    // selected player 0; behind it the fighters are healthy, relaxed and
    // enabled.
    EXPECT_EQ(ws->end_frame, -1);
    EXPECT_EQ(ws->match_frame, 0);
    EXPECT_EQ(ws->ghost_mode, 1);
    remove_ghost();
    EXPECT_EQ(ws->game_paused, 1);
    for (int p = 0; p < 2; p++) {
        EXPECT_EQ(get_player(p)->disabled, 0);
        EXPECT_TRUE(dBodyIsEnabled(get_player(p)->body_ids[0]));
        EXPECT_EQ(dJointGetHingeParam(get_player(p)->hinges[5], dParamFMax), 0.0);
    }
    // The ghost rows stay switched off.
    EXPECT_EQ(get_player(2)->disabled, 1);
    EXPECT_STREQ(cur_mod, "classic");
    EXPECT_EQ(memcmp(&cfg_game_rules, &game_rules, sizeof game_rules), 0);
    EXPECT_EQ(memcmp(&rules, &game_rules, sizeof game_rules), 0);
}

TEST_F(NewGame, EngageDistanceZeroBecomesTheDefault)
{
    rules.engagedistance = 0;
    start(2);
    EXPECT_EQ(game_rules.engagedistance, 100);
    EXPECT_POS(pos(0, 3), 1.0, 0.5, STOMACH_Z - 0.01);
}

TEST_F(NewGame, EngageHeightAndRotation)
{
    rules.engageheight = 50;
    rules.engagerotation = 90;
    start(2);
    // z = 50 / 100 - 0.01; rz 90 and 270 turn both with the axis rotations
    // about their heads.
    EXPECT_POS(pos(0, 0), HEAD_X, 0.5 + HEAD_DY, HEAD_Z + 0.49);
    const dReal *h0 = pos(0, 0);
    const dReal *s0 = pos(0, 3);
    // The stomach, 0.1 in front of the head in y, turns by 90 degrees.
    EXPECT_NEAR(s0[0] - h0[0], -0.1, 1e-5);
    EXPECT_NEAR(s0[1] - h0[1], 0.0, 1e-5);
    const dReal *h1 = pos(1, 0);
    const dReal *s1 = pos(1, 3);
    EXPECT_NEAR(s1[0] - h1[0], 0.1, 1e-5);
    EXPECT_NEAR(s1[1] - h1[1], 0.0, 1e-5);
}

// n fighters on the circle: head of player i at angle i * 360 / n.
static void expect_circle(int n, double radius)
{
    for (int i = 0; i < n; i++) {
        double a = (360 / n) * i * M_PI / 180.0;
        const dReal *h = dBodyGetPosition(get_player(i)->body_ids[0]);
        EXPECT_NEAR(h[0], HEAD_X - radius * sin(a), 1e-5) << "player " << i;
        EXPECT_NEAR(h[1], radius * cos(a) + HEAD_DY, 1e-5) << "player " << i;
        EXPECT_NEAR(h[2], HEAD_Z - 0.01, 1e-5);
        // Turned by the angle about the head: the stomach keeps 0.1 in
        // front and 0.9 below.
        const dReal *s = dBodyGetPosition(get_player(i)->body_ids[3]);
        EXPECT_NEAR(s[0] - h[0], -0.1 * sin(a), 1e-5) << "player " << i;
        EXPECT_NEAR(s[1] - h[1], 0.1 * cos(a), 1e-5) << "player " << i;
        EXPECT_NEAR(s[2] - h[2], STOMACH_Z - HEAD_Z, 1e-5);
    }
}

TEST_F(NewGame, ThreeAndFourFightersStandOnACircle)
{
    struct Case {
        int players;
        int version;
        int distance;      // in the rules
        int want_distance; // after the placement
    } cases[] = {
        {3, 13, 100, 240}, {3, 11, 100, 320}, {4, 13, 100, 320},
        {4, 11, 100, 320}, {3, 13, 500, 500}, {4, 12, 400, 400},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.players << " players, version " << c.version);
        gamestate.replay_mode = 1; // keeps the replay version the case sets
        gamestate.replay_version = c.version;
        rules.engagedistance = c.distance;
        rules.numplayers = c.players;
        new_game(0, 0, &rules, 0);
        ASSERT_EQ(get_num_built_players(), 2 * c.players);
        EXPECT_EQ(game_rules.engagedistance, c.want_distance);
        expect_circle(c.players, c.want_distance / 200.0);
        // Next case starts again from a differing record.
        memset(&game_rules, 0, sizeof game_rules);
        gamestate.replay_mode = 0;
    }
}

TEST_F(NewGame, NegativeDistanceMirrorsTheCircle)
{
    rules.engagedistance = -100;
    start(3);
    EXPECT_EQ(game_rules.engagedistance, -240);
    const dReal *h0 = pos(0, 0);
    EXPECT_NEAR(h0[1], -1.2 + HEAD_DY, 1e-5);
}

TEST_F(NewGame, TeamsKeepTheirDistance)
{
    rules.teams = 2;
    rules.team[0] = 0;
    rules.team[1] = 1;
    rules.team[2] = 0;
    start(3);
    // With teams there is no minimum distance.
    EXPECT_EQ(game_rules.engagedistance, 100);
    EXPECT_EQ(ws->num_teams, 2);
    EXPECT_EQ(get_player(2)->team, 0);
    EXPECT_EQ(get_player(1)->team, 1);
    EXPECT_EQ(get_player(2)->color, players_colors[0]);
    EXPECT_EQ(get_player(1)->color, players_colors[1]);
    EXPECT_EQ(get_player(1 + 3)->team, 1); // the ghost row of player 1
    // The next new game orders the players by team.
    new_game(0, 0, &rules, 0);
    EXPECT_EQ(ws->team_order[0], 0);
    EXPECT_EQ(ws->team_order[1], 2);
    EXPECT_EQ(ws->team_order[2], 1);
}

TEST_F(NewGame, EngageLayoutUsesThePerPlayerValues)
{
    set_gr("engageplayerpos", "0.5,1,0.2,-0.5,-1,0.2", &rules);
    set_gr("engageplayerrot", "0,0,0,0,0,180", &rules);
    ASSERT_EQ(rules.engageplayerset, 1);
    start(2);
    // The fixed placement lowers z by 0.01 and turns with the axis
    // rotations about the head.
    EXPECT_POS(pos(0, 3), 1.5, 1.0, STOMACH_Z + 0.19);
    EXPECT_POS(pos(1, 0), 0.5, -1.0 + HEAD_DY, HEAD_Z + 0.19);
    const dReal *s1 = pos(1, 3);
    EXPECT_NEAR(s1[1] - pos(1, 0)[1], -0.1, 1e-5);
    EXPECT_STREQ(game_rules.engageplayerpostext, "0.5,1,0.2,-0.5,-1,0.2");

    // Coming back to the built-in world from a world file empties them.
    strcpy(cur_mod, "arena.kvm");
    rules.matchframes = 400;
    new_game(0, 0, &rules, 0);
    EXPECT_STREQ(game_rules.engageplayerpostext, "");
    EXPECT_EQ(game_rules.engageplayerset, 0);
    EXPECT_POS(pos(0, 3), 1.0, 0.5, STOMACH_Z - 0.01);
}

TEST_F(NewGame, PerPlayerRotationAboutXOnlyInTheFixedPlacement)
{
    set_gr("engageplayerpos", "0,1,0,0,-1,0", &rules);
    set_gr("engageplayerrot", "90,0,0,0,0,0", &rules);
    start(2);
    // Fixed: player 0 turned 90 degrees about x through its head, so the
    // stomach (0.9 below, 0.1 in front) ends up beside the head.
    const dReal *h = pos(0, 0);
    const dReal *s = pos(0, 3);
    EXPECT_NEAR(s[2] - h[2], 0.1, 1e-5);
    EXPECT_NEAR(s[1] - h[1], 0.9, 1e-5);

    // The older placement applies only the rotation about z.
    memset(&game_rules, 0, sizeof game_rules);
    gamestate.replay_mode = 1;
    gamestate.replay_version = 11;
    new_game(0, 0, &rules, 0);
    h = pos(0, 0);
    s = pos(0, 3);
    EXPECT_NEAR(s[2] - h[2], STOMACH_Z - HEAD_Z, 1e-5);
    EXPECT_NEAR(s[1] - h[1], 0.1, 1e-5);
}

// Every body's position, quaternion and velocities, as raw bytes.
static std::vector<double> body_states(int players)
{
    std::vector<double> out;
    for (int p = 0; p < players; p++) {
        for (int b = 0; b < NUM_BODIES; b++) {
            dBodyID body = get_player(p)->body_ids[b];
            const dReal *v[4] = {dBodyGetPosition(body), dBodyGetQuaternion(body),
                                 dBodyGetLinearVel(body), dBodyGetAngularVel(body)};
            for (int k = 0; k < 4; k++)
                out.insert(out.end(), v[k], v[k] + (k == 1 ? 4 : 3));
        }
    }
    return out;
}

static void run_frames(int n)
{
    for (int i = 0; i < n; i++)
        dWorldStep(get_world(), 0.006);
}

TEST_F(NewGame, SameRulesGiveBitIdenticalStates)
{
    for (int players : {2, 3, 4}) {
        SCOPED_TRACE(players);
        memset(&game_rules, 0, sizeof game_rules);
        init_game_rules(0, &rules);
        rules.engagerotation = 30;
        game_rules_t same = rules;
        start(players);
        run_frames(20);
        std::vector<double> first = body_states(players);

        // Another match in between, then the same rules again.
        rules.engagedistance = 700;
        start(players == 2 ? 3 : 2);
        run_frames(5);
        rules = same;
        start(players);
        run_frames(20);
        std::vector<double> second = body_states(players);
        ASSERT_EQ(first.size(), second.size());
        EXPECT_EQ(memcmp(first.data(), second.data(), first.size() * sizeof(double)), 0);
    }
}

TEST_F(NewGame, SameRulesKeepTheWorldButPlaceAgain)
{
    start(2);
    dBodyID head = get_player(0)->body_ids[0];
    dBodySetPosition(head, 5, 5, 5);
    dBodySetLinearVel(head, 1, 2, 3);
    get_player(0)->bet[0] = 7; // a rebuild zero-fills the row
    game_rules_t again = game_rules;
    new_game(0, 0, &again, 0);
    // The body id is only valid while the world was kept.
    ASSERT_EQ(get_player(0)->bet[0], 7);
    EXPECT_POS(pos(0, 0), HEAD_X, 0.5 + HEAD_DY, HEAD_Z - 0.01);
    EXPECT_EQ(dBodyGetLinearVel(head)[0], 0.0);
}

// A replay of the built-in world keeps the world standing, whatever its
// rules, while a build would make the same world; whatever the build
// reads that changed builds it again. Either way the fighters wear the
// build's colours again after a team match.
TEST_F(NewGame, AReplayKeepsTheBuiltWorldWhileItsBuildIsTheSame)
{
    const struct {
        const char *change;
        void (*apply)(game_rules_t *);
        int from_replay;
        bool kept;
    } cases[] = {
        {"other match frames, no teams", [](game_rules_t *r) { r->matchframes = 900; }, 1, true},
        {"a local match", [](game_rules_t *r) { r->matchframes = 900; }, 0, false},
        {"three fighters", [](game_rules_t *r) { r->numplayers = 3; }, 1, false},
        {"an old replay's start layout", [](game_rules_t *) { gamestate.replay_version = 11; }, 1,
         false},
        {"a figure table a script changed",
         [](game_rules_t *) { default_bodies[3].sides[0] += 0.25f; }, 1, false},
        {"the world in use changed", [](game_rules_t *) { kv_world.ground_friction = 5; }, 1,
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.change);
        destroy_ode_world();
        init_world();
        kvtest::fresh_local_rules(&rules);
        rules.numplayers = 2;
        rules.teams = 2;
        rules.team[0] = 1;
        rules.team[1] = 0;
        new_game(0, 1, &rules, 1);
        ASSERT_EQ(get_player(0)->color, players_colors[1]);
        get_player(0)->bet[0] = 7; // a build zero-fills the row
        game_rules_t next = rules;
        next.teams = 0;
        next.team[0] = next.team[1] = 0;
        c.apply(&next);
        new_game(0, c.from_replay, &next, 1);
        EXPECT_EQ(get_player(0)->bet[0] == 7, c.kept);
        for (int i = 0; i < ws->num_players; i++)
            EXPECT_EQ(get_player(i)->color, players_colors[i]) << i;
        gamestate.replay_version = 13;
    }
}

TEST_F(NewGame, BackToTheBuiltInWorldResetsTheRules)
{
    start(2);
    strcpy(cur_mod, "arena.kvm"); // as after a world file
    preset_gamerules[RULE_MATCHFRAMES] = 1;
    rules.matchframes = 900;
    rules.dojosize = 300;
    new_game(0, 0, &rules, 0);
    EXPECT_EQ(game_rules.matchframes, 900); // locked
    EXPECT_EQ(game_rules.dojosize, 0);      // back to its default
    EXPECT_EQ(cfg_game_rules.dojosize, 0);
    EXPECT_STREQ(cur_mod, "classic");
    // The new game clears the locks at its end.
    EXPECT_EQ(preset_gamerules[RULE_MATCHFRAMES], 0);
}

TEST_F(NewGame, ReplayStartKeepsCurModBlank)
{
    new_game(0, 1, &rules, 1);
    EXPECT_STREQ(cur_mod, " ");
}

TEST_F(NewGame, TooLongMatchWarns)
{
    rules.matchframes = 600;
    testing::internal::CaptureStderr();
    start(2);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "Match frames more than maximum match frames ( 600 > 512 )\n"),
              std::string::npos);
}

TEST_F(NewGame, PlacementIndexGuards)
{
    start(2);
    int built = get_num_built_players();
    EXPECT_EQ(rotate_player(built, 90), 1);
    EXPECT_EQ(rotate_player(-1, 90), 1);
    EXPECT_EQ(rotate_player_classic(built, 180), 1);
    EXPECT_EQ(use_stance(0, built, 0, 0, 0), 1);
    EXPECT_EQ(use_stance(num_stances + 1, 0, 0, 0, 0), 1);
    EXPECT_EQ(use_stance(-1, 0, 0, 0, 0), 1);
    EXPECT_EQ(use_stance(5, 0, 0, 0, 0), 1); // an empty slot
    EXPECT_EQ(use_stance(0, 0, 0, 0, 0), 0);
    EXPECT_EQ(rotate_player(0, 90), 0);
}

TEST_F(NewGame, FighterWithAnEmptyStanceIsStillTurned)
{
    start(2);
    get_player(1)->stance = 7; // nothing stored there
    dBodySetPosition(get_player(1)->body_ids[0], 3, 4, 2);
    dBodySetPosition(get_player(1)->body_ids[3], 3, 4.1, 1);
    game_rules_t again = game_rules;
    new_game(0, 0, &again, 0);
    // Kept where it was, then half-turned about its head.
    EXPECT_POS(pos(1, 0), 3, 4, 2);
    EXPECT_POS(pos(1, 3), 3, 3.9, 1);
}

TEST_F(NewGame, StartForcesPushEvenRowsAlongMinusY)
{
    static body_t bodies[NUM_BODIES + 1];
    memcpy(bodies, default_bodies, sizeof bodies);
    bodies[4].force[1] = 1.0f;
    world_t *w = new world_t(default_world);
    for (int i = 0; i < MAX_PLAYERS; i++)
        w->body_tables[i] = bodies;
    destroy_ode_world();
    ws->num_players = 2;
    load_world(w);
    game_rules = rules;
    set_newgame_forces();
    EXPECT_EQ(dBodyGetForce(get_player(0)->body_ids[4])[1], -1.0);
    EXPECT_EQ(dBodyGetForce(get_player(1)->body_ids[4])[1], 1.0);
    EXPECT_EQ(dBodyGetForce(get_player(0)->body_ids[3])[1], 0.0);
    dVector3 g;
    dWorldGetGravity(get_world(), g);
    EXPECT_FLOAT_EQ(g[2], -9.82f);
    delete w;
}

TEST_F(NewGame, RpgFactorScalesOnlyWhatIsSet)
{
    static body_t bodies[NUM_BODIES + 1];
    static joint_t joints[NUM_JOINTS + 1];
    memcpy(bodies, default_bodies, sizeof bodies);
    memcpy(joints, default_joints, sizeof joints);
    world_t *w = new world_t(default_world);
    w->body_tables[0] = bodies;
    w->joint_tables[0] = joints;
    rpg_t *r = get_rpg_deferred(0);
    rpg_t saved = *r;
    *r = rpg_t{150, 0, 0, 0, 0, 0};
    add_rpg_factor(w);
    for (int j = 0; j < NUM_JOINTS; j++) {
        EXPECT_FLOAT_EQ(joints[j].velocity, default_joints[j].velocity * 1.5f) << j;
        EXPECT_EQ(joints[j].strength, default_joints[j].strength);
        EXPECT_EQ(joints[j].dm_threshold, default_joints[j].dm_threshold);
    }
    EXPECT_EQ(memcmp(bodies, default_bodies, sizeof bodies), 0);
    *r = saved;
    delete w;
}

TEST_F(NewGame, RpgMatchBuildsTheScaledWorld)
{
    rpg_t *r = get_rpg_deferred(0);
    rpg_t saved = *r;
    *r = rpg_t{150, 0, 0, 0, 0, 0};
    rules.rpg = 1;
    start(2);
    EXPECT_EQ(get_player(0)->rpg.speed, 150);
    EXPECT_FLOAT_EQ(get_kv_world()->joint_tables[0][6].velocity, default_joints[6].velocity * 1.5f);
    EXPECT_EQ(get_kv_world()->ground_friction, 10000.0f);
    EXPECT_EQ(get_num_built_players(), 4);
    *r = saved;
}

// A game-server match: the room's queue names the fighters and tells
// which one this client plays.
TEST_F(NewGame, ServerMatchTakesTheQueue)
{
    struct Case {
        int net_id;     // this client's id
        int bout1_id;   // 0: the queue is not complete
        int own_player; // expected
        int freeze_state;
        const char *name1;
    } cases[] = {
        {22, 22, 1, 1, "bob"},
        {33, 22, -1, 2, "bob"}, // a spectator
        {22, 0, -1, 2, "keep"}, // incomplete queue: only rows with an id name
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.net_id);
        clear_bouts();
        strcpy(get_bout(0)->name, "[cl]Alice");
        get_bout(0)->net_id = 11;
        strcpy(get_bout(1)->name, "bob");
        get_bout(1)->net_id = c.bout1_id;
        get_bout(1)->rank.qi = 25;
        gamestate.net_id = c.net_id;
        options[OPT_BEGINNER].value = 1;
        set_player_name(1, "keep");
        net_gameinfo.frame = 99;
        rules.stepframes = 5;
        new_game(1, 0, &rules, 1);
        EXPECT_EQ(gamestate.game_type, 1);
        EXPECT_EQ(gamestate.own_player, c.own_player);
        EXPECT_EQ(gamestate.selected_player, c.own_player);
        EXPECT_EQ(gamestate.freeze_state, c.freeze_state);
        EXPECT_STREQ(get_player(0)->name, "[cl]Alice");
        EXPECT_STREQ(get_player(0)->nick, "alice");
        EXPECT_STREQ(get_player(1)->name, c.name1);
        EXPECT_EQ(net_gameinfo.frame, 0);
        // A playing client with 19 or more games is no beginner.
        EXPECT_EQ(options[OPT_BEGINNER].value, c.own_player == 1 ? 0 : 1);
    }
    clear_bouts();
    gamestate.net_id = -1;
    gamestate.game_type = 0;
    options[OPT_BEGINNER].value = 0;
}

TEST_F(NewGame, EditorTestStartKeepsTheEditorSelection)
{
    gamestate.selected_object = 4;
    rules.matchframes = 300;
    new_game_mod(0, 0, &rules, 0);
    EXPECT_EQ(game_rules.matchframes, 300);
    EXPECT_EQ(cfg_game_rules.matchframes, 300);
    EXPECT_EQ(gamestate.selected_object, 4);
    // Choosing the ghost type shows player 0's ghost, which selects it.
    EXPECT_EQ(gamestate.selected_player, 0);
    EXPECT_EQ(ws->ghost_mode, 1);
    EXPECT_EQ(ws->game_paused, 1);
    EXPECT_POS(pos(0, 3), 1.0, 0.5, STOMACH_Z - 0.01);
    EXPECT_EQ(gamestate.author[0], 0);
}

TEST_F(NewGame, EditorWorldLoadFallsBack)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(load_mod("../outside.kvm"), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Refused world name: ../outside.kvm"),
              std::string::npos);
    EXPECT_EQ(get_num_built_players(), 4);
    EXPECT_EQ(load_mod("missing.kvm"), 1);
    EXPECT_NE(get_world(), nullptr);
    // As the editor does: the built world goes before the built-in one is
    // built, or its bodies and geoms would be lost.
    destroy_ode_world();
    EXPECT_EQ(load_default_world(), 0);
    EXPECT_EQ(get_num_built_players(), 4);
}

TEST_F(NewGame, ServerPauseHoldsTheMatch)
{
    start(2);
    net_game_pause();
    EXPECT_EQ(ws->game_paused, 2);
    net_game_unpause();
    EXPECT_EQ(ws->game_paused, 0);
    // A replay is never held by a server.
    gamestate.replay_mode = 1;
    net_game_pause();
    EXPECT_EQ(ws->game_paused, 0);
    gamestate.replay_mode = 0;
}

// A failed load is remembered for the rest of the process: every later
// new game rebuilds until a world file loads. The cases run in a process
// of their own, so that no later test starts after a failed load.
TEST_F(NewGame, MissingOrUnsafeWorldFallsBackToTheBuiltInWorld)
{
    auto fall_back = [this]() {
        struct Case {
            const char *mod;
            const char *message;
        } cases[] = {
            {"missing.kvm", nullptr},
            {"../../etc/passwd", "Refused world name: ../../etc/passwd"},
        };
        for (const Case &c : cases) {
            init_game_rules(0, &rules);
            strcpy(rules.mod, c.mod);
            testing::internal::CaptureStderr();
            new_game(0, 0, &rules, 0);
            std::string err = testing::internal::GetCapturedStderr();
            if (c.message) {
                EXPECT_NE(err.find(c.message), std::string::npos) << err;
            }
            EXPECT_STREQ(rules.mod, "classic") << c.mod;
            EXPECT_STREQ(cur_mod, "classic");
            EXPECT_NE(get_world(), nullptr);
            EXPECT_EQ(get_num_built_players(), 4);
            // The failed load makes the next new game rebuild.
            get_player(0)->bet[0] = 7;
            game_rules_t same = game_rules;
            new_game(0, 0, &same, 0);
            EXPECT_EQ(get_player(0)->bet[0], 0);
        }
    };
    const std::string style = GTEST_FLAG_GET(death_test_style);
    // A fresh run of this test alone, not a fork of a process with threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            fall_back();
            exit(HasFailure() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

TEST(GameState, DefaultNamesAndTeams)
{
    set_name_heads(2);
    EXPECT_STREQ(get_player(0)->name, "kavo");
    EXPECT_STREQ(get_player(1)->name, "uke");
    set_name_heads(4);
    EXPECT_STREQ(get_player(2)->name, "nage");
    bool known = false;
    for (const char *name : player4_names)
        known = known || strcmp(name, get_player(3)->name) == 0;
    EXPECT_TRUE(known) << get_player(3)->name;

    EXPECT_EQ(set_player_name(0, "[ab]Kavo"), 0);
    EXPECT_STREQ(get_player(0)->nick, "kavo");
    EXPECT_EQ(set_player_name(0, "[ab]Kavo"), 1);
    EXPECT_EQ(set_player_name(8, "x"), 1);

    game_rules_t r;
    memset(&r, 0, sizeof r);
    r.numplayers = 4;
    r.teams = 2;
    arrangePlayersInTeams(&r);
    EXPECT_EQ(r.team[0], 0);
    EXPECT_EQ(r.team[1], 1);
    EXPECT_EQ(r.team[2], 0);
    EXPECT_EQ(r.team[3], 1);
}

TEST(GameState, ConfigModPath)
{
    struct Case {
        const char *in, *want;
    } cases[] = {
        {"arena.kvm", "arena.kvm"},
        {"C:/games/kv/data/mod/arena.kvm", "arena.kvm"},
        {"C:/data/mod/x/data/mod/deep.kvm", "deep.kvm"},
        {"C:/elsewhere/arena.kvm", nullptr},
    };
    for (const Case &c : cases) {
        const char *got = fix_config_mod_path(c.in);
        if (c.want)
            EXPECT_STREQ(got, c.want) << c.in;
        else
            EXPECT_EQ(got, nullptr) << c.in;
    }
}

TEST(GameState, PrevMotorParamHoldsFourFighters)
{
    prev_motor_param[3][19] = 4;
    EXPECT_EQ(get_prev_motor_param(3, 19), 4);
    EXPECT_EQ(get_prev_motor_param(4, 0), 0);
    EXPECT_EQ(get_prev_motor_param(0, 20), 0);
    EXPECT_EQ(get_prev_motor_param(-1, 0), 0);
    prev_motor_param[3][19] = 0;
}

} // namespace
