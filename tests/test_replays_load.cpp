// The replays window's full load: the replay is stepped once through its
// frames and the end of match into the replay cache and ends back at
// frame 0, at the speed the player had.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sys/stat.h>

#include "beatdown.h"
#include "dirfiles.h"
#include "gui/coregui.h"
#include "gui/explorer.h"
#include "gui/replays.h"
#include "kv_game.h"
#include "match_fixture.h"
#include "options.h"
#include "replay.h"
#include "replay_play.h"
#include "rules.h"
#include "struct.h"
#include "test_util.h"

namespace
{

class ReplaysLoad : public ::testing::Test
{
  protected:
    // Records the replay that the test later loads: a local two-player match of 60 frames in turns
    // of 20. Three turns cover the 60 frames; the loop allows a fourth and stops early once
    // game_over is set.
    void SetUp() override
    {
        // The working folder changes first, so the relative paths "replay" and "replay/m.rpl" land
        // in the temporary folder.
        cd = std::make_unique<kvtest::ChangeDir>(tmp.path());
        mkdir("replay", 0777);
        world.set_sizes(64, 300);
        gamestate.replay_mode = 0;
        gamestate.replay_version = 13;
        gamestate.game_type = 0;
        ws->gameover_timelimit = 0;
        world.build();
        game_rules_t rules;
        memset(&rules, 0, sizeof rules);
        init_game_rules(0, &rules);
        rules.numplayers = 2;
        rules.matchframes = 60;
        parse_turn_frames("20", &rules);
        strcpy(cur_mod, "classic");
        new_game(0, 0, &rules, 0);
        for (int turn = 0; turn < 4 && !ws->game_over; turn++)
            kvtest::run_turn();
        ASSERT_EQ(save_replay("replay/m.rpl", false), 0);
        coregui = new CoreGui();
    }
    void TearDown() override
    {
        delete coregui;
        // The pointer outlives the test, so it is cleared to leave nothing dangling.
        coregui = nullptr;
        world.tear_down();
        gamestate.replay_mode = 0;
        ws->gameover_timelimit = 0;
        replay_speed = prev_replay_speed = 1.0;
    }
    // The ASSERT leaves only this helper: if m.rpl is not the selected entry, the failure is
    // recorded but the calling test runs on.
    void selectReplay()
    {
        Explorer *e = coregui->explorer;
        for (int i = 0; i < e->model->getNumberOfElements(); i++)
            if (e->model->getElementAt(i) == "m.rpl")
                e->listBox->setSelected(i);
        ASSERT_EQ(e->model->getElementAt(e->listBox->getSelected()), "m.rpl");
    }

    kvtest::TempDir tmp;
    std::unique_ptr<kvtest::ChangeDir> cd;
    kvtest::CachedReplayWorld world;
};

TEST_F(ReplaysLoad, TheWholeReplayIsSteppedBackToItsStart)
{
    coregui->replays->open();
    selectReplay();
    // Differs from the 1.0 that TearDown restores, so a load that ended by setting normal speed
    // would fail the last check.
    replay_speed = 0.5;
    coregui->replays->loadReplay();
    EXPECT_EQ(gamestate.replay_mode, 1);
    EXPECT_EQ(ws->match_frame, 0);
    EXPECT_DOUBLE_EQ(replay_speed, 0.5); // the speed is given back
}

} // namespace
