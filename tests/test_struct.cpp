/*
 * Checks the accessors of the global match records: players, ghosts, bouts, history, joints and
 * the single state records. They hand out pointers into global tables or values from them, and an
 * index outside the table gives null or 0. The tests write the globals directly, so several of
 * them put back what they changed before they end.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "figure.h"
#include "kv_game.h"
#include "struct.h"
#include "world.h"

namespace
{

TEST(MatchRecords, PlayerRowsAndGhostRows)
{
    init_worldstate();
    EXPECT_EQ(get_player(-1), nullptr);
    EXPECT_EQ(get_player(0), &players[0]);
    EXPECT_EQ(get_player(7), &players[7]);
    // A row past the table is refused, not read.
    EXPECT_EQ(get_player(8), nullptr);
    EXPECT_EQ(get_player(1000), nullptr);
    EXPECT_EQ(get_players(), &players[0]);

    // Ghost rows start right behind the fighters, so the pointer moves with num_players.
    ws->num_players = 2;
    EXPECT_EQ(get_ghosts(), &players[2]);
    EXPECT_EQ(get_ghosts() + 1, get_player(3)); // the ghost of fighter 1
    ws->num_players = 3;
    EXPECT_EQ(get_ghosts(), &players[3]);
}

TEST(MatchRecords, InitWorldstateResetsTheMatch)
{
    // Values other than the defaults, so that the reset has something to undo.
    ws->match_frame = 77;
    ws->winners[0] = 3;
    ws->ghost_mode = 2;
    gamestate.replay_mode = 0;
    gamestate.own_player = 1;
    gamestate.net_id = 12;

    init_worldstate();
    EXPECT_EQ(get_worldstate(), &the_ws);
    EXPECT_EQ(ws->num_players, 2);
    EXPECT_EQ(ws->game_paused, 1);
    EXPECT_EQ(ws->ghost_length, 100);
    EXPECT_EQ(ws->match_frame, 0);
    EXPECT_EQ(ws->ghost_mode, 0);
    // Winners stay 0 until a new game sets them to -1.
    EXPECT_EQ(ws->winners[0], 0);
    EXPECT_EQ(ws->losers[1], 0);
    EXPECT_EQ(get_gamestate()->replay_mode, 2);
    EXPECT_EQ(get_gamestate()->own_player, -1);
    EXPECT_EQ(get_gamestate()->net_id, -1);
}

TEST(MatchRecords, BoutRows)
{
    EXPECT_EQ(get_bout(-1), nullptr);
    EXPECT_EQ(get_bout(256), nullptr);
    EXPECT_EQ(get_bout(255), &bouts[255]);
    EXPECT_EQ(get_bouts(), &bouts[0]);
    EXPECT_EQ(get_tmp_bouts(), &tmp_bouts[0]);
    // The row starts with the nick text.
    strcpy(bouts[0].name, "kavo");
    // The cast relies on name being the first member of the row.
    EXPECT_STREQ((const char *)get_bout(0), "kavo");

    // Every row gets a non-zero id, which lets cleared and untouched rows be told apart:
    // clear_bouts empties rows 0 to 31, and row 32 keeps its 33.
    for (int i = 0; i < NUM_BOUTS; i++)
        bouts[i].net_id = i + 1;
    clear_bouts();
    EXPECT_EQ(bouts[0].net_id, 0);
    EXPECT_EQ(bouts[0].name[0], 0);
    EXPECT_EQ(bouts[31].net_id, 0);
    EXPECT_EQ(bouts[32].net_id, 33);
    EXPECT_EQ(bouts[255].net_id, 256);
    memset(bouts, 0, sizeof(bouts));
}

TEST(MatchRecords, SingleRecordAccessors)
{
    EXPECT_EQ(get_gamerules(), &game_rules);
    EXPECT_EQ(get_kv_world(), &kv_world);
    EXPECT_EQ(get_net_gameinfo(), &net_gameinfo);
    ws->replay_index = 9;
    EXPECT_EQ(get_replay_index(), 9);
    ws->replay_index = 0;
}

TEST(MatchRecords, HistoryIndexIsChecked)
{
    history_event *saved = history;
    history_event records[3];
    // The global now points at a local array, so it must be restored before the function returns.
    // The checks are EXPECT, not ASSERT, so a failure still reaches the restoring lines.
    history = records;
    const int saved_count = get_num_history();
    set_num_history(3);
    EXPECT_EQ(get_history(0), &records[0]);
    EXPECT_EQ(get_history(2), &records[2]);
    EXPECT_EQ(get_history(3), nullptr);
    EXPECT_EQ(get_history(-1), nullptr);
    set_num_history(saved_count);
    history = saved;
}

TEST(MatchRecords, JointRadiusIsPerPlayer)
{
    // Both tables below are local, so the saved world has to go back before they disappear.
    world_t saved = kv_world;
    joint_t wide[NUM_JOINTS + 1];
    memcpy(wide, joints, sizeof(wide));
    wide[4].radius = 0.5f;
    joint_t plain[NUM_JOINTS + 1];
    memcpy(plain, joints, sizeof(plain));
    kv_world.joint_tables[0] = plain;
    kv_world.joint_tables[1] = wide;

    EXPECT_FLOAT_EQ(get_joint_radius(0, 4), 0.18f);
    EXPECT_FLOAT_EQ(get_joint_radius(1, 4), 0.5f);
    EXPECT_FLOAT_EQ(get_joint_radius(0, 0), 0.11f);
    // Indices past the tables answer 0 instead of reading beyond them.
    EXPECT_EQ(get_joint_radius(1, NUM_JOINTS), 0.0f);
    EXPECT_EQ(get_joint_radius(MAX_PLAYERS, 0), 0.0f);
    EXPECT_EQ(get_joint_radius(-1, 0), 0.0f);
    kv_world = saved;
}

} // namespace
