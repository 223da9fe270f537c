#include <gtest/gtest.h>

#include <lua.hpp>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "beatdown.h"
#include "blood.h"
#include "camera_keyframe.h"
#include "collide.h"
#include "damage.h"
#include "dirfiles.h"
#include "game.h"
#include "ghost.h"
#include "history.h"
#include "kv_game.h"
#include "lua_wrapper.h"
#include "match_fixture.h"
#include "options.h"
#include "player_cache.h"
#include "protocol.h"
#include "replay.h"
#include "replay_play.h"
#include "rules.h"
#include "struct.h"
#include "test_util.h"
#include "world.h"

namespace
{

// A short two-player match of the built-in world (60 frames, turns of
// 20), the replay caches on, the directory lists and the main replay
// folder as the start-up makes them, in a fresh folder with replay/.
class Playback : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        cd = std::make_unique<kvtest::ChangeDir>(tmp.path());
        mkdir("replay", 0777);
        saved_speed_option = options[OPT_REPLAYSPEED].value;
        world.set_sizes(64, 300);
        options[OPT_REPLAYSPEED].value = 1;
        gamestate.replay_mode = 0;
        gamestate.replay_version = 13;
        gamestate.game_type = 0;
        ws->gameover_timelimit = 0;
        memset(&game_rules, 0, sizeof game_rules);
        memset(preset_gamerules, 0, sizeof preset_gamerules);
        memset(preset_replay_gamerules, 0, sizeof preset_replay_gamerules);
        world.build();
        ASSERT_NE(player_cache, nullptr);
        replay_speed = prev_replay_speed = 1.0;
        sub_frame = 0;
        start_match();
    }
    void TearDown() override
    {
        for (size_t i = 1; i < replayFolders.size(); i++) {
            delete dirfiles.back();
            dirfiles.pop_back();
            delete replayFolders[i];
        }
        world.tear_down();
        options[OPT_REPLAYSPEED].value = saved_speed_option;
        gamestate.replay_mode = 0;
        replay_speed = prev_replay_speed = 1.0;
        sub_frame = 0;
        camera_keyframe_clear();
    }

    void start_match(int frames = 60)
    {
        game_rules_t rules;
        memset(&rules, 0, sizeof rules);
        init_game_rules(0, &rules);
        rules.numplayers = 2;
        rules.matchframes = frames;
        parse_turn_frames("20", &rules);
        // As after an earlier match in the built-in world, which keeps
        // the rules given.
        strcpy(cur_mod, "classic");
        new_game(0, 0, &rules, 0);
        set_player_name(0, "A");
        set_player_name(1, "B");
    }

    // Four turns headless, the last one cut by the end of the match; the
    // positions after every played frame. A calm match only holds joints
    // and grips nothing: its bodies touch nothing but the floor. A bloody
    // one loses player 0's neck and a shoulder at its start, draws the
    // blood after every frame as the game shows it, and runs on after the
    // end until just before the game would replay it.
    std::vector<std::vector<double>> play_match(bool calm = false, bool bloody = false)
    {
        std::vector<std::vector<double>> played;
        const int turns[4][4] = {{4, 1, 7, 3}, {4, 2, 7, 4}, {14, 1, 15, 1}, {3, 2, 3, 2}};
        for (int turn = 0; turn < 4; turn++) {
            const int *t = turns[turn];
            set_mussle_state(0, t[0], calm ? 3 : t[1]);
            set_mussle_state(1, t[2], calm ? 3 : t[3]);
            if (!calm)
                set_grip(1, BODY_R_HAND, GRIP_GRIP);
            hit_button_step(20);
            for (int guard = 0; guard < 100 && !ws->game_over; guard++) {
                check_unfreeze();
                if (ws->ghost_mode != 0)
                    break;
                if (bloody && turn == 0 && guard == 0) {
                    crush_joint(0, 0, 1);
                    crush_joint(0, 5, 1);
                }
                step_game(0);
                if (bloody)
                    draw_blood();
                played.push_back(kvtest::body_positions());
            }
        }
        for (int f = 0; bloody && f < 90; f++) {
            step_game(0);
            draw_blood();
        }
        return played;
    }

    void write_replay(const char *path, const char *fight)
    {
        set_fight_name(fight);
        ASSERT_EQ(save_replay(path, false), 0);
    }

    // Positions of player 0's head in a cache frame.
    static const float *cached_head(int frame) { return player_cache[frame].body[0][0].pos; }
    static const dReal *head() { return dBodyGetPosition(get_player(0)->body_ids[0]); }

    kvtest::TempDir tmp;
    std::unique_ptr<kvtest::ChangeDir> cd;
    kvtest::CachedReplayWorld world;
    int saved_speed_option = 0;
};

TEST_F(Playback, PresimulatedReplayFillsTheCacheAsTheStepPlaysIt)
{
    play_match();
    ASSERT_TRUE(ws->game_over);
    write_replay("replay/m.rpl", "final");

    // Played through the physics step first: the pose after every frame.
    gamestate.replay_mode = 1;
    EXPECT_FALSE(load_replay_cache("m.rpl", 0, false, false));
    std::vector<std::vector<double>> stepped;
    for (int f = 0; f < 150; f++) {
        step_game(0);
        stepped.push_back(kvtest::body_positions());
    }

    options[OPT_SOUNDVOLUME].value = 64;
    ASSERT_TRUE(load_replay_cache("m.rpl", 1, false, false));
    EXPECT_EQ(player_cache_state, 1);
    EXPECT_EQ(gamestate.replay_mode, 1);
    EXPECT_EQ(options[OPT_SOUNDVOLUME].value, 64);
    EXPECT_STREQ(gamestate.fight_name, "final");
    // The match ends at frame 60 and the cache runs 100 frames past it.
    EXPECT_GE(get_last_active_frame(), 160);
    EXPECT_EQ(is_active_player_frame(get_last_active_frame() + 1), 0);
    // Back at the start, unpaused, the speed as it was.
    EXPECT_EQ(ws->match_frame, 0);
    EXPECT_EQ(ws->game_paused, 0);
    EXPECT_DOUBLE_EQ(replay_speed, 1.0);

    // The silent pre-simulation runs the frames the step runs: cache frame
    // f + 1 is the pose after stepped frame f, kept in single precision,
    // except in a recorded frame, whose states the cache holds applied.
    std::vector<bool> recorded(stepped.size() + 2, false);
    for (int r = 0; r < ws->history_frames; r++)
        if (get_history(r)->frame < (int)recorded.size())
            recorded[get_history(r)->frame] = true;
    double worst = 0;
    for (size_t f = 0; f < stepped.size(); f++)
        for (int p = 0; p < 2 && !recorded[f + 1]; p++)
            for (int b = 0; b < NUM_BODIES; b++)
                for (int k = 0; k < 3; k++)
                    worst = std::max(worst, std::fabs(player_cache[f + 1].body[p][b].pos[k] -
                                                      stepped[f][(p * NUM_BODIES + b) * 3 + k]));
    EXPECT_LT(worst, 1e-5);

    // Restoring a frame puts its pose back.
    setup_frame(30);
    for (int k = 0; k < 3; k++)
        EXPECT_FLOAT_EQ((float)head()[k], cached_head(30)[k]);
    // Halfway between two frames, a body lies halfway.
    load_player_frame_fwd(30, 0.5);
    for (int k = 0; k < 3; k++)
        EXPECT_NEAR(head()[k], (cached_head(30)[k] + cached_head(31)[k]) / 2, 1e-6);
}

// Each frame's floor stains: the drops that left one, in order, and the
// age of every drop.
struct StainFrame {
    std::vector<int> particles;
    std::vector<int> ages;
    bool operator==(const StainFrame &o) const
    {
        return particles == o.particles && ages == o.ages;
    }
};

static std::vector<StainFrame> stain_frames(int frames)
{
    std::vector<StainFrame> out;
    for (int f = 0; f < frames; f++) {
        const player_cache_frame *c = get_player_cache_frame(f);
        StainFrame s;
        s.particles.assign(c->stain_particle, c->stain_particle + c->stain_count);
        for (const cache_blood_t &b : c->blood)
            s.ages.push_back(b.age);
        out.push_back(s);
    }
    return out;
}

TEST_F(Playback, APresimulationLeavesThePlayedMatchsStains)
{
    const int saved_blood = options[OPT_BLOOD].value;
    options[OPT_BLOOD].value = 1;
    play_match(false, true);
    ASSERT_TRUE(ws->game_over);
    const int frames = ws->match_frame;
    std::vector<StainFrame> played = stain_frames(frames);
    int stains = 0, spent = 0;
    for (const StainFrame &s : played)
        stains += (int)s.particles.size();
    ASSERT_GT(stains, 0) << "the match bled onto the floor";
    write_replay("replay/m.rpl", "blood");

    gamestate.replay_mode = 1;
    ASSERT_TRUE(load_replay_cache("m.rpl", 1, false, false));
    std::vector<StainFrame> presimulated = stain_frames(frames);
    for (int f = 0; f < frames; f++)
        EXPECT_TRUE(played[f] == presimulated[f]) << "frame " << f;
    // Drops that touched the floor often enough were switched off by the
    // physics frame, headless too.
    for (int k = 0; k < MAX_BLOOD; k++)
        spent += presimulated[frames - 1].ages[k] < 0;
    EXPECT_GT(spent, 0);
    options[OPT_BLOOD].value = saved_blood;
}

// What the cache holds of the frames' motion: every fighter part's place
// and every drop's place, speed and age.
static std::vector<float> cached_motion(int frames)
{
    std::vector<float> out;
    for (int f = 0; f < frames; f++) {
        const player_cache_frame *c = get_player_cache_frame(f);
        for (int p = 0; p < 2; p++)
            for (const limb_t &l : c->body[p])
                out.insert(out.end(), l.pos, l.pos + 3);
        for (const cache_blood_t &b : c->blood) {
            out.insert(out.end(), b.pos, b.pos + 3);
            out.insert(out.end(), b.vel, b.vel + 3);
            out.push_back((float)b.age);
        }
    }
    return out;
}

// A match and its replay move and bleed the same to the last bit whatever
// the world went through before: the drops start each match as a pool
// just built, not with what the last match left in them.
TEST_F(Playback, WhatCameBeforeChangesNoFrameOfAMatchOrOfItsReplay)
{
    const int saved_blood = options[OPT_BLOOD].value;
    options[OPT_BLOOD].value = 1;
    play_match(false, true);
    const int frames = ws->match_frame;
    const std::vector<float> played = cached_motion(frames);
    write_replay("replay/m.rpl", "blood");
    gamestate.replay_mode = 1;
    ASSERT_TRUE(load_replay_cache("m.rpl", 1, false, false));
    const std::vector<float> replayed = cached_motion(frames);
    gamestate.replay_mode = 0;
    start_match(50);
    play_match(false, true);
    write_replay("replay/other.rpl", "other rules");

    const char *befores[] = {"the same match", "a match of other rules",
                             "a replay of other rules", "the same replay"};
    for (int k = 0; k < 4; k++) {
        SCOPED_TRACE(befores[k]);
        auto before = [&] {
            gamestate.replay_mode = k >= 2;
            if (k <= 1) {
                start_match(k == 0 ? 60 : 50);
                play_match(false, true);
            } else {
                ASSERT_TRUE(load_replay_cache(k == 2 ? "other.rpl" : "m.rpl", 1, false, false));
            }
        };
        before();
        gamestate.replay_mode = 0;
        start_match();
        play_match(false, true);
        ASSERT_EQ(ws->match_frame, frames);
        EXPECT_TRUE(cached_motion(frames) == played) << "played again";
        before();
        gamestate.replay_mode = 1;
        ASSERT_TRUE(load_replay_cache("m.rpl", 1, false, false));
        EXPECT_TRUE(cached_motion(frames) == replayed) << "its replay";
    }
    gamestate.replay_mode = 0;
    options[OPT_BLOOD].value = saved_blood;
}

TEST_F(Playback, BloodLeavesTheFightersPathsToTheLastBit)
{
    const int saved_blood = options[OPT_BLOOD].value;
    std::vector<std::vector<double>> states;
    for (int blood_on : {1, 0}) {
        options[OPT_BLOOD].value = blood_on;
        start_match();
        play_match(false, true);
        states.push_back(kvtest::body_state());
        if (blood_on) {
            int live = 0;
            for (int k = 0; k < MAX_BLOOD; k++)
                live += get_blood(k)->age != 0;
            EXPECT_GT(live, 0) << "the match bled";
        }
    }
    EXPECT_TRUE(states[0] == states[1]);
    options[OPT_BLOOD].value = saved_blood;
}

TEST_F(Playback, AWrittenMatchReadsBackRecordForRecord)
{
    play_match();
    // A break of each kind for player 1, in a record of its own.
    history_event *extra = get_history(ws->history_frames);
    memcpy(extra, get_history(ws->history_frames - 1), sizeof *extra);
    extra->frame += 1;
    extra->joint_break[1][3] = 1;
    extra->joint_break[1][8] = 2;
    extra->event_mask[1] |= HISTORY_CRUSH | HISTORY_FRACT;
    extra->grip_left[0] = 2;
    ws->history_frames++;
    int frames = ws->history_frames;
    ASSERT_GE(frames, 4);
    std::vector<history_event> before(history, history + frames);
    write_replay("replay/m.rpl", "x");

    gamestate.replay_mode = 1;
    ASSERT_EQ(file_load_history_full("replay/m.rpl"), 0);
    ASSERT_EQ(ws->history_frames, frames);
    for (int r = 0; r < frames; r++) {
        const history_event &a = before[r], &b = *get_history(r);
        EXPECT_EQ(a.frame, b.frame) << "record " << r;
        for (int p = 0; p < 2; p++) {
            SCOPED_TRACE(testing::Message() << "record " << r << " player " << p);
            EXPECT_EQ(a.change_count[p] != 0, b.change_count[p] != 0);
            EXPECT_EQ(a.event_mask[p], b.event_mask[p]);
            EXPECT_EQ(a.grip_left[p], b.grip_left[p]);
            EXPECT_EQ(a.grip_right[p], b.grip_right[p]);
            EXPECT_EQ(0, memcmp(a.joint_state[p], b.joint_state[p], sizeof a.joint_state[p]));
            EXPECT_EQ(0, memcmp(a.joint_break[p], b.joint_break[p], sizeof a.joint_break[p]));
            EXPECT_EQ((int)a.injury[p], (int)b.injury[p]);
            // Positions keep eight decimals, the rest six.
            for (int k = 0; k < NUM_BODIES; k++) {
                for (int c = 0; c < 3; c++) {
                    EXPECT_NEAR(a.body_pos[p][k][c], b.body_pos[p][k][c], 1e-8);
                    EXPECT_NEAR(a.body_linvel[p][k][c], b.body_linvel[p][k][c], 1e-6);
                    EXPECT_NEAR(a.body_angvel[p][k][c], b.body_angvel[p][k][c], 1e-6);
                }
                for (int c = 0; c < 4; c++)
                    EXPECT_NEAR(a.body_quat[p][k][c], b.body_quat[p][k][c], 1e-6);
            }
        }
    }
}

TEST_F(Playback, SlowMotionShowsFourQuarterPointsPerFrame)
{
    play_match();
    write_replay("replay/m.rpl", "x");
    gamestate.replay_mode = 1;
    ASSERT_TRUE(load_replay_cache("m.rpl", 1, false, false));
    replay_speed = 0.25;
    sub_frame = 0;
    ws->match_frame = 10;
    std::vector<double> shown;
    std::vector<int> frames;
    for (int i = 0; i < 9; i++) {
        frames.push_back(ws->match_frame);
        shown.push_back(sub_frame);
        step_game_cache();
    }
    EXPECT_EQ(frames, (std::vector<int>{10, 10, 10, 10, 10, 11, 11, 11, 11}));
    EXPECT_EQ(shown, (std::vector<double>{0, 0.25, 0.5, 0.75, 1.0, 0.25, 0.5, 0.75, 1.0}));
    // The shown point is the quarter between the two frames.
    ws->match_frame = 20;
    sub_frame = 0.25;
    step_game_cache();
    EXPECT_NEAR(head()[2], cached_head(20)[2] + (cached_head(21)[2] - cached_head(20)[2]) * 0.25,
                1e-6);
}

TEST_F(Playback, FastAndBackwardSpeedsMoveWholeFrames)
{
    play_match();
    write_replay("replay/m.rpl", "x");
    gamestate.replay_mode = 1;
    ASSERT_TRUE(load_replay_cache("m.rpl", 1, false, false));
    int last = get_last_active_frame();

    replay_speed = 1;
    ws->match_frame = 7;
    sub_frame = 0;
    step_game_cache();
    EXPECT_EQ(ws->match_frame, 8);
    for (int k = 0; k < 3; k++)
        EXPECT_FLOAT_EQ((float)head()[k], cached_head(7)[k]);

    replay_speed = 3;
    ws->match_frame = 0;
    step_game_cache();
    step_game_cache();
    EXPECT_EQ(ws->match_frame, 6);
    // Once frame + 3 is no longer below the last valid frame, it restarts.
    ws->match_frame = last - 3;
    step_game_cache();
    EXPECT_EQ(ws->match_frame, 0);

    replay_speed = -1;
    ws->match_frame = 2;
    sub_frame = 0;
    step_game_cache();
    EXPECT_EQ(ws->match_frame, 1);
    step_game_cache();
    EXPECT_EQ(ws->match_frame, 0);
    // Backwards past frame 0: the last valid frame.
    step_game_cache();
    EXPECT_EQ(ws->match_frame, last);
    for (int k = 0; k < 3; k++)
        EXPECT_FLOAT_EQ((float)head()[k], cached_head(last)[k]);

    // Paused: nothing moves.
    replay_speed = 0;
    ws->match_frame = 40;
    step_game_cache();
    EXPECT_EQ(ws->match_frame, 40);
}

// A replay opened while the last one plays backwards or fast, or is
// paused at such a speed, starts forwards at speed 1, pre-simulated or
// played through the step.
TEST_F(Playback, TheNextReplayStartsForwardsAtNormalSpeed)
{
    play_match();
    write_replay("replay/a.rpl", "first");
    write_replay("replay/b.rpl", "second");
    gamestate.replay_mode = 1;
    struct Case {
        double speed;
        bool paused;
        int use_cache;
    };
    const Case cases[] = {{-1, false, 1}, {3, false, 1}, {-1, true, 1}, {-1, false, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << (c.paused ? " paused" : "")
                                        << " use_cache " << c.use_cache);
        ASSERT_TRUE(load_replay_cache("a.rpl", 1, false, false));
        set_replay_speed(c.speed);
        ws->match_frame = 30;
        sub_frame = 0;
        step_game_cache();
        if (c.paused)
            hit_button_pause(0);

        load_replay_cache("b.rpl", c.use_cache, false, false);
        EXPECT_STREQ(gamestate.fight_name, "second");
        EXPECT_EQ(get_replay_speed(), 1.0);
        if (c.use_cache) {
            int frame = ws->match_frame;
            step_game_cache();
            EXPECT_EQ(ws->match_frame, frame + 1);
        }
        set_prev_replay_speed();
        EXPECT_EQ(get_replay_speed(), 1.0) << "the speed kept for after a pause";
        replay_speed = prev_replay_speed = 1.0;
    }
}

TEST_F(Playback, AttractModeStepsThroughTheFolderAndWraps)
{
    play_match();
    write_replay("replay/a.rpl", "first");
    write_replay("replay/b.rpl", "second");
    num_replays = dirfiles[8]->loadDir("replay", "rpl");
    ASSERT_EQ(num_replays, 2);
    options[OPT_REPLAYCACHE].value = 2;

    gamestate.replay_mode = 2;
    replay_auto_idx = 0;
    load_replay_idx(0);
    EXPECT_STREQ(gamestate.fight_name, "first");
    EXPECT_EQ(gamestate.replay_mode, 2);
    EXPECT_EQ(player_cache_state, 1);

    // The end of a forward replay loads the next one of the folder.
    replay_speed = 1;
    ws->match_frame = get_last_active_frame() - 1;
    step_game_cache();
    EXPECT_STREQ(gamestate.fight_name, "second");
    EXPECT_EQ(replay_auto_idx, 1);
    hit_button_next_replay();
    EXPECT_STREQ(gamestate.fight_name, "first");
    EXPECT_EQ(replay_auto_idx, 0);
}

TEST_F(Playback, AVerifiedLoadRefusesATamperedReplay)
{
    // The check allows 1 mm: a match without contacts between the figures
    // re-simulates well within it from what the file keeps.
    play_match(true);
    write_replay("replay/m.rpl", "x");
    gamestate.replay_mode = 1;
    EXPECT_TRUE(load_replay_cache("m.rpl", 1, false, true));

    // The second recorded position of player 0 moved by a metre.
    std::string text = kvtest::read_file("replay/m.rpl");
    size_t at = text.find("POS 0;", text.find("POS 0;") + 1);
    ASSERT_NE(at, std::string::npos);
    at += strlen("POS 0; ");
    text.replace(at, 1, std::to_string(text[at] - '0' + 1));
    kvtest::write_file("replay/bad.rpl", text);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(load_replay_cache("bad.rpl", 1, false, true));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Failed to securely load replay - physics discrepancy on frame"),
              std::string::npos);
    EXPECT_EQ(player_cache_state, 0);
}

TEST_F(Playback, WithoutTheCacheTheReplayPlaysThroughTheStep)
{
    play_match();
    write_replay("replay/m.rpl", "x");
    gamestate.replay_mode = 1;
    EXPECT_FALSE(load_replay_cache("m.rpl", 0, false, false));
    EXPECT_EQ(player_cache_state, 0);
    EXPECT_EQ(ws->match_frame, 0);
    EXPECT_EQ(ws->game_paused, 0);
    EXPECT_EQ(gamestate.replay_mode, 1);

    // Rules longer than the history: not pre-simulated, volume kept.
    options[OPT_SOUNDVOLUME].value = 77;
    set_num_history(40);
    EXPECT_FALSE(load_replay_cache("m.rpl", 1, false, false));
    EXPECT_EQ(options[OPT_SOUNDVOLUME].value, 77);
}

TEST_F(Playback, UnreadableReplaysKeepTheCurrentMatch)
{
    play_match();
    int frames = ws->history_frames;
    int frame = ws->match_frame;
    kvtest::write_file("replay/empty.rpl", "#!/usr/bin/kavoslam\nFIGHTNAME 0; nothing\n");
    kvtest::write_file("outside.rpl", "NEWGAME 0;500\n");
    // A NEWGAME line inside a binary block is no match.
    kvtest::write_file("replay/block.rpl", std::string("FIGHTNAME 0; x\nP_POS 0\0", 23) +
                                               std::string("\x05\0\0\0", 4) + "\nNEWGAME 0;500\n.");
    for (const char *name :
         {"missing.rpl", "../outside.rpl", "/etc/passwd", "empty.rpl", "block.rpl"}) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(load_replay_cache(name, 1, false, false)) << name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("Unable to load replay ") + name + "\n");
        EXPECT_EQ(ws->history_frames, frames);
        EXPECT_EQ(ws->match_frame, frame);
        EXPECT_EQ(gamestate.replay_mode, 0);
    }
}

TEST_F(Playback, ANamedFolderBecomesAReplayFolder)
{
    play_match();
    mkdir("replay/sub", 0777);
    write_replay("replay/sub/a.rpl", "one");
    write_replay("replay/sub/b.rpl", "two");
    gamestate.replay_mode = 1;
    ASSERT_TRUE(load_replay_cache("sub/b.rpl", 1, true, false));
    ASSERT_EQ(replayFolders.size(), 2u);
    EXPECT_STREQ(replayFolders[1]->name, "sub/");
    EXPECT_EQ(replayFolders[1]->list, 9);
    EXPECT_EQ(currentReplayFolder, 1);
    EXPECT_EQ(num_replays_custom, 2);
    EXPECT_EQ(replay_auto_idx, 1);
    hit_button_next_replay();
    EXPECT_STREQ(gamestate.fight_name, "one");
    EXPECT_EQ(replay_auto_idx, 0);
}

// ---- The caches themselves

class Caches : public Playback
{
};

TEST_F(Caches, AFrameBeyondTheCacheTurnsItOff)
{
    clear_player_cache();
    ws->match_frame = 0;
    save_player_frame(0);
    EXPECT_EQ(have_player_cache(), 1);
    save_player_frame(num_cache);
    EXPECT_EQ(have_player_cache(), 0);
    EXPECT_EQ(is_active_player_frame(0), 0);
    clear_player_cache();
    save_player_frame(0);
    EXPECT_EQ(have_player_cache(), 1);
    // The ground impacts of players 0 and 1 read "none" after clearing.
    clear_player_cache();
    EXPECT_EQ(get_player_cache_frame(5)->ground_impact[1].frame, -1);
    EXPECT_FLOAT_EQ(get_player_cache_frame(5)->ground_impact[1].fade, -1.0f);
}

// Bytes of [p, p + size) that take memory (p on a page boundary).
static size_t resident_bytes(const void *p, size_t size)
{
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    std::vector<unsigned char> pages((size + page - 1) / page);
    if (mincore(const_cast<void *>(p), size, pages.data()) != 0)
        return (size_t)-1;
    size_t n = 0;
    for (unsigned char v : pages)
        n += v & 1;
    return n * page;
}

TEST_F(Playback, HistoryAndCacheTakeMemoryForTheFramesReached)
{
    const size_t frame = sizeof(player_cache_frame), record = sizeof(history_event);
    const size_t cache_size = frame * (size_t)num_cache;
    const size_t history_size = record * (size_t)get_num_history();
    // A new match touches neither beyond its first frames.
    EXPECT_LE(resident_bytes(player_cache, cache_size), 2 * frame);
    EXPECT_LE(resident_bytes(history, history_size), 2 * record + 8192);

    play_match();
    const int reached = ws->match_frame + 1;
    EXPECT_LE(resident_bytes(player_cache, cache_size), (size_t)reached * frame + 8192);
    EXPECT_LE(resident_bytes(history, history_size),
              (size_t)(ws->history_frames + 1) * record + 8192);

    // The frames the last match reached read as cleared in the next one.
    clear_player_cache();
    clear_history(0);
    EXPECT_EQ(get_last_active_frame(), 0);
    EXPECT_EQ(have_player_cache(), 0);
    EXPECT_EQ(is_active_player_frame(30), 0);
    const player_cache_frame *f = get_player_cache_frame(30);
    EXPECT_EQ(f->valid, 0);
    EXPECT_EQ(f->stain_count, 0);
    EXPECT_EQ(f->ground_impact[0].frame, -1);
    EXPECT_EQ(f->body[0][0].pos[2], 0.0f);
    EXPECT_EQ(get_history(3)->frame, 0);
    EXPECT_EQ(get_history(3)->change_count[0], 0);
    EXPECT_EQ(get_history(3)->body_pos[0][0][2], 0.0);
}

TEST_F(Caches, BloodThatJumpsIsNotInterpolated)
{
    clear_player_cache();
    blood_t *b = get_blood(7);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->body, nullptr);
    for (int f = 0; f < 6; f++) {
        b->age = 100;
        // Frame 3 lies several metres from frame 2.
        dBodySetPosition(b->body, f < 3 ? 0.1 * f : 5.0, 0, 1);
        save_player_frame(f);
    }
    load_player_frame_fwd(1, 0.5);
    EXPECT_NEAR(dBodyGetPosition(b->body)[0], 0.15, 1e-6);
    load_player_frame_fwd(2, 0.5);
    EXPECT_NEAR(dBodyGetPosition(b->body)[0], 0.2, 1e-6);
}

// A spent drop is switched off where it came to rest; each cache frame
// records it there, also after a wipe or a cache frame put it elsewhere.
TEST_F(Caches, ASpentDropIsRecordedWhereItsBodyIs)
{
    clear_player_cache();
    const int saved_blood = options[OPT_BLOOD].value;
    options[OPT_BLOOD].value = 1;
    ws->ghost_mode = 0;
    ws->game_paused = 0;
    wipe_blood();
    const double at[3] = {0.4, -0.3, 0.2}, dir[3] = {0.6, 0, 0.8};
    player_bleed2(0, 1, at, dir, 2, 1);
    blood_t *b = get_blood(0);
    int frame = 0;
    auto recorded_where_its_body_is = [&](const char *after) {
        save_player_frame(frame);
        const cache_blood_t *c = &player_cache[frame].blood[0];
        const dReal *p = dBodyGetPosition(b->body), *v = dBodyGetLinearVel(b->body);
        for (int k = 0; k < 3; k++) {
            EXPECT_EQ(c->pos[k], (float)p[k]) << after << ", axis " << k;
            EXPECT_EQ(c->vel[k], (float)v[k]) << after << ", axis " << k;
        }
        EXPECT_EQ(c->age, b->age) << after;
        frame++;
    };
    blood_decrease_age(0, 210);
    age_blood();
    ASSERT_FALSE(dBodyIsEnabled(b->body));
    recorded_where_its_body_is("switched off");
    age_blood();
    recorded_where_its_body_is("a frame later");

    wipe_blood();
    age_blood();
    recorded_where_its_body_is("a wipe");

    // A cache frame of the drop in flight elsewhere, then spent there.
    const int flight = frame++;
    save_player_frame(flight);
    player_cache[flight].blood[0].age = 100;
    player_cache[flight].blood[0].pos[0] = 2.5f;
    player_cache[flight].blood[0].vel[2] = -1.5f;
    load_player_frame_fwd(flight, 0);
    ASSERT_EQ(b->age, 100);
    ASSERT_EQ(dBodyGetPosition(b->body)[0], 2.5);
    blood_decrease_age(0, 210);
    age_blood();
    recorded_where_its_body_is("a cache frame");
    options[OPT_BLOOD].value = saved_blood;
}

// The stains of a frame's collide reach its cache frame and the blood
// amount in the order of their contacts, as the contacts made one at a time
// leave them.
TEST_F(Caches, StainsOfACollideReachTheCacheFrameInTheOrderOfTheirContacts)
{
    const int saved_blood = options[OPT_BLOOD].value;
    options[OPT_BLOOD].value = 1;
    ws->match_frame = 5;
    const double speeds[3] = {2, 3.5, 1.25};
    auto drops_on_the_floor = [&] {
        clear_player_cache();
        set_blood_contacts(0);
        wipe_blood();
        for (int k = 0; k < 3; k++) {
            const double at[3] = {3.0 + k, 3, 0.05}, down[3] = {0, 0, -1};
            player_bleed2(0, 1, at, down, speeds[k], 1);
            dBodySetPosition(get_blood(k)->body, at[0], at[1], at[2]);
        }
    };
    drops_on_the_floor();
    collide_frame(get_space());
    dJointGroupEmpty(get_contactgroup());
    num_damages = 0;
    const player_cache_frame collided = player_cache[5];
    const double amount = get_blood_contacts();
    ASSERT_EQ(collided.stain_count, 3);
    for (int k = 0; k < 3; k++)
        EXPECT_EQ(get_blood(k)->age, 180);

    drops_on_the_floor();
    for (int s = 0; s < 3; s++)
        nearCallback(nullptr, get_blood(collided.stain_particle[s])->geom, kvtest::ground_geom());
    dJointGroupEmpty(get_contactgroup());
    EXPECT_EQ(get_blood_contacts(), amount);
    ASSERT_EQ(player_cache[5].stain_count, 3);
    for (int s = 0; s < 3; s++) {
        EXPECT_EQ(player_cache[5].stain_particle[s], collided.stain_particle[s]);
        EXPECT_EQ(player_cache[5].stain_contacts[s], collided.stain_contacts[s]) << s;
    }
    EXPECT_GT(collided.stain_contacts[2], collided.stain_contacts[0]) << "a running amount";
    wipe_blood();
    ws->match_frame = 0;
    options[OPT_BLOOD].value = saved_blood;
}

TEST_F(Caches, GameOverKeepsPlayersZeroAndOne)
{
    ws->match_frame = 12;
    ws->game_over = 1;
    ws->end_type = 2;
    ws->end_frame = 12;
    for (int i = 0; i < 4; i++) {
        ws->winners[i] = i;
        ws->losers[i] = 10 + i;
    }
    save_game_over(ws);
    memset(ws->winners, 0xff, sizeof ws->winners);
    memset(ws->losers, 0xff, sizeof ws->losers);
    ws->game_over = 0;
    load_game_over(ws);
    EXPECT_EQ(ws->game_over, 1);
    EXPECT_EQ(ws->end_type, 2);
    EXPECT_EQ(ws->winners[1], 1);
    EXPECT_EQ(ws->losers[0], 10);
    EXPECT_EQ(ws->winners[2], -1);
    EXPECT_EQ(ws->losers[3], -1);
}

TEST_F(Caches, StainsDrawOnceForwardAndAreRebuiltBackward)
{
    clear_player_cache();
    options[OPT_BLOODSTAINREMOVE].value = 1;
    for (int f = 0; f < 14; f++)
        save_player_frame(f);
    set_blood_contacts(0);
    save_blood_stain(10, 3);
    ASSERT_EQ(player_cache[10].has_stains, 1);

    replay_speed = 1;
    setup_frame(10);
    EXPECT_EQ(player_cache[10].stains_drawn, 1);
    EXPECT_EQ(player_cache[10].stains_redrawn, 0);
    replay_speed = -1;
    setup_frame(10);
    EXPECT_EQ(player_cache[10].stains_drawn, 0);
    EXPECT_EQ(player_cache[10].stains_redrawn, 1);
    // Once rebuilt, passing the frame again backward does not rebuild.
    setup_frame(10);
    EXPECT_EQ(player_cache[10].stains_redrawn, 1);
    // Frame 0 forgets what was drawn.
    replay_speed = 1;
    setup_frame(0);
    EXPECT_EQ(player_cache[10].stains_redrawn, 0);
    EXPECT_EQ(player_cache[10].stains_drawn, 0);
}

TEST_F(Caches, LimbMarksFadeOnlyWhileTheMatchRuns)
{
    player_t *p = get_player(0);
    p->limb_fade[3] = 1.0f;
    p->limb_fade[NUM_BODIES + 2] = 1.0f;
    ws->game_paused = 0;
    ws->ghost_mode = 0;
    fade_out_limb_damage(ws);
    EXPECT_FLOAT_EQ(p->limb_fade[3], 0.99f);
    EXPECT_FLOAT_EQ(p->limb_fade[NUM_BODIES + 2], 0.95f);
    ws->game_paused = 1;
    fade_out_limb_damage(ws);
    EXPECT_FLOAT_EQ(p->limb_fade[3], 0.99f);
    ws->game_paused = 0;
    player_cache_state = 1;
    fade_out_limb_damage(ws);
    EXPECT_FLOAT_EQ(p->limb_fade[3], 0.99f);
    player_cache_state = 0;
}

TEST_F(Caches, GhostFramesClampAndInterpolate)
{
    EXPECT_EQ(get_ghost_cache(700), get_ghost_cache(499));
    EXPECT_EQ(get_ghost_cache(-3), get_ghost_cache(0));
    ghost_geom_t a = {{0, 0, 0}, {1, 0, 0, 0}, {0.1f, 0, 0}, dSphereClass};
    ghost_geom_t b = {{2, 4, 6}, {1, 0, 0, 0}, {0.1f, 0, 0}, dSphereClass};
    float pos[3], rot[12];
    lerp_ghost_geom(&a, &b, 0.5f, pos, rot);
    EXPECT_FLOAT_EQ(pos[1], 2.0f);
    EXPECT_FLOAT_EQ(rot[0], 1.0f);
    EXPECT_FLOAT_EQ(rot[5], 1.0f);
    EXPECT_FLOAT_EQ(rot[1], 0.0f);

    // The ghost rows' bodies are what a ghost frame stores.
    ghost_both_player();
    save_ghost_frame(3);
    EXPECT_EQ(get_last_ghost_cache_frame(), 3);
    const dReal *g = dBodyGetPosition(get_player(ws->num_players + 1)->body_ids[4]);
    EXPECT_FLOAT_EQ(get_ghost_cache(3)->body[1][4].pos[0], (float)g[0]);
    EXPECT_FLOAT_EQ(get_ghost_cache(3)->body[1][0].sides[0],
                    (float)dGeomSphereGetRadius(get_player(ws->num_players + 1)->body_geoms[0]));
    remove_ghost();
}

} // namespace

// A script's silent open: nothing when the replay was pre-simulated into
// the cache, the name it gave when the option leaves the cache off.
TEST_F(Playback, ScriptSilentOpenPresimulatesIntoTheCache)
{
    play_match(true);
    write_replay("replay/m.rpl", "scripted");
    ASSERT_EQ(std::system("mkdir -p data/script && : > data/script/startup.lua"), 0);
    kvtest::write_file("data/script/open.lua", "A, B = sopen_replay('m.rpl')\n"
                                               "N = select('#', sopen_replay('m.rpl'))\n");
    auto host = std::make_unique<DIRodAvoruvo>();
    auto global = [&host](const char *name) {
        lua_State *L = host->getLuaState();
        lua_getglobal(L, name);
        std::string out = lua_isnil(L, -1) ? "<nil>" : lua_tostring(L, -1);
        lua_pop(L, 1);
        return out;
    };
    ASSERT_EQ(host->parse_file2("open.lua"), 0);
    EXPECT_EQ(global("A"), "<nil>");
    EXPECT_EQ(global("N"), "0");
    EXPECT_TRUE(is_replay_cache());

    options[OPT_REPLAYCACHE].value = 0;
    ASSERT_EQ(host->parse_file2("open.lua"), 0);
    EXPECT_EQ(global("A"), "m.rpl");
    EXPECT_EQ(global("N"), "1");
    options[OPT_REPLAYCACHE].value = 1;
}
