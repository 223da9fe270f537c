#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>
#include <vector>

#include <ode/ode.h>

#include "beatdown.h"
#include "blood.h"
#include "ghost.h"
#include "kv_game.h"
#include "kv_sound.h"
#include "match_fixture.h"
#include "rules.h"
#include "sdl_sound.h"
#include "sound_test_util.h"
#include "struct.h"
#include "world.h"

using kvtest::male_frames;
using kvtest::Played;
using kvtest::played_log;

namespace
{

static_assert(std::is_trivially_copyable<player_t>::value, "the fixture copies player rows");
static_assert(std::is_trivially_copyable<worldstate_t>::value, "the fixture copies the world");

// Two fighters in a running match with the replay sound cache on; the
// player rows and the world state are put back afterwards.
class SoundEvents : public kvtest::SoundFolder
{
  protected:
    void SetUp() override
    {
        kvtest::SoundFolder::SetUp();
        memcpy(saved_players, get_player(0), sizeof saved_players);
        memcpy(&saved_world, get_worldstate(), sizeof saved_world);
        ws = get_worldstate();
        ws->num_players = 2;
        ws->ghost_mode = 0;
        for (int i = 0; i < 4; i++) {
            player_t *p = get_player(i);
            p->index = i;
            p->injury = p->pain_injury = p->hit_injury = 0;
            p->ground_impact = p->ground_impact_prev = 0;
            p->head_impact = p->head_impact_prev = 0;
            p->crush_count = p->crush_sounded = 0;
            p->crush_sound = 22;
            memset(p->swoosh, 0, sizeof p->swoosh);
            memset(p->body_ids, 0, sizeof p->body_ids);
        }
        init_sound_cache();
        clear_sound_cache();
        // A new match: the remembered rows start over at frame 1.
        ws->match_frame = 1;
        play_sounds(ws);
        play_impact_sounds(ws, 0, 0, 1);
        played_log().clear();
    }
    void TearDown() override
    {
        memcpy(get_player(0), saved_players, sizeof saved_players);
        memcpy(get_worldstate(), &saved_world, sizeof saved_world);
        kvtest::SoundFolder::TearDown();
    }
    // The effects handed to the mixer during one physics frame, which
    // starts with quiet channels.
    std::vector<Played> frame(int n)
    {
        Mix_HaltChannel(-1);
        played_log().clear();
        ws->match_frame = n;
        play_sounds(ws);
        return played_log();
    }

    worldstate_t *ws = nullptr;
    player_t saved_players[4];
    worldstate_t saved_world;
};

const std::vector<Played> none;

TEST_F(SoundEvents, HitsByThresholdOnTheFightersChannels)
{
    struct Case {
        float rise;
        std::vector<Played> want;
    };
    const Case cases[] = {
        {500.0f, none}, // thresholds are strict
        {500.5f, {{0, 11, 0, 64}}},
        {2500.0f, {{0, 13, 0, 128}}},
        {4000.5f, {{0, 14, 0, 128}}},
        {9000.0f, {{0, 15, 0, 128}}},
    };
    int n = 3;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rise);
        get_player(0)->injury += c.rise;
        EXPECT_EQ(frame(n - 1), none) << "hits are checked on multiples of 3";
        EXPECT_EQ(frame(n), c.want);
        n += 3;
    }
    get_player(1)->injury += 1500;
    EXPECT_EQ(frame(n), (std::vector<Played>{{1, 12, 1, 128}}));
}

TEST_F(SoundEvents, TheSamePainRowOnceForBothFighters)
{
    // Above 3200: pain4 at half volume; player 1's pain is the same row in
    // the same window and stays silent.
    get_player(0)->injury = 4000;
    get_player(1)->injury = 4000;
    EXPECT_EQ(frame(20), (std::vector<Played>{{0, 3, 2, 64}}));
}

TEST_F(SoundEvents, PainRowsAcrossFrames)
{
    player_t *p0 = get_player(0);
    auto pain_at = [&](int n, float rise) {
        p0->injury += rise;
        std::vector<Played> pains;
        for (const Played &p : frame(n))
            if (p.channel == 2)
                pains.push_back(p);
        return pains;
    };
    EXPECT_EQ(pain_at(20, 4000), (std::vector<Played>{{0, 3, 2, 64}}));
    EXPECT_EQ(pain_at(40, 4000), none) << "the same row twice in a row";
    EXPECT_EQ(pain_at(59, 3000), none) << "only multiples of 20";
    EXPECT_EQ(pain_at(60, 0), (std::vector<Played>{{0, 2, 2, 38}}));
    EXPECT_EQ(pain_at(80, 4000), (std::vector<Played>{{0, 3, 2, 64}}));
    EXPECT_EQ(pain_at(100, 100), none) << "below every row";
}

TEST_F(SoundEvents, ImpactsOnEverySixthFrameWithoutAHit)
{
    player_t *p0 = get_player(0);
    // Frame 9: a multiple of 3 but not of 6, no hit: the impact check
    // returns at once and the impact keeps accumulating.
    p0->ground_impact = 30;
    EXPECT_EQ(frame(9), none);
    EXPECT_EQ(p0->ground_impact, 30);
    // Row 0 (above 50) is remembered from the start: silent.
    p0->ground_impact = 120;
    EXPECT_EQ(frame(12), none);
    EXPECT_EQ(p0->ground_impact, 0);
    EXPECT_EQ(p0->ground_impact_prev, 120);
    // (150 - 120) x 0.5 = 15: above 10, effect 19.
    p0->ground_impact = 150;
    EXPECT_EQ(frame(18), (std::vector<Played>{{0, 19, 0, 128}}));
    // 0 - 150: nothing; then a hard impact once another row has sounded.
    EXPECT_EQ(frame(24), none);
    p0->ground_impact = 120;
    EXPECT_EQ(frame(30), (std::vector<Played>{{0, 17, 0, 128}}));
    // A hit in the same frame takes the channel's turn: no impact check.
    p0->ground_impact = 400;
    p0->injury += 600;
    EXPECT_EQ(frame(36), (std::vector<Played>{{0, 11, 0, 64}}));
    EXPECT_EQ(p0->ground_impact, 400);
}

TEST_F(SoundEvents, HeadHitsPlayerOneFirst)
{
    get_player(0)->head_impact = 120;
    get_player(1)->head_impact = 40;
    EXPECT_EQ(frame(3), (std::vector<Played>{{1, 9, 4, 128}}));
    EXPECT_EQ(get_player(0)->head_impact_prev, 0) << "player 0 was not checked";
    EXPECT_EQ(frame(6), (std::vector<Played>{{0, 10, 4, 128}}));
    get_player(0)->head_impact += 6;
    EXPECT_EQ(frame(9), (std::vector<Played>{{0, 8, 4, 128}}));
}

TEST_F(SoundEvents, DismembermentSoundsOncePerCheck)
{
    player_t *p1 = get_player(1);
    // Three crushes since the last check sound once, chosen by the frame.
    p1->crush_count = 3;
    EXPECT_EQ(frame(7), (std::vector<Played>{{1, 24, 6, 128}}));
    EXPECT_EQ(p1->crush_sounded, 3);
    EXPECT_EQ(frame(8), none);

    struct Case {
        int crush_sound;
        int want;
    };
    const Case cases[] = {{66, 66}, {57, 57}, {22, 22 + 13 % 5}};
    int n = 13;
    for (const Case &c : cases) {
        p1->crush_count++;
        p1->crush_sound = c.crush_sound;
        EXPECT_EQ(frame(n), (std::vector<Played>{{1, c.want, 6, 128}}));
    }

    // Paused or frozen, crushes still sound, for every fighter.
    ws->num_players = 4;
    get_player(3)->crush_count = 1;
    played_log().clear();
    play_pause_sounds(ws);
    EXPECT_EQ(played_log(), (std::vector<Played>{{3, 22 + 13 % 5, 6, 128}}));
}

TEST_F(SoundEvents, BloodSplashesByTheNewBloodContacts)
{
    // After a check that found none, 12 contacts count 112: below every row.
    set_blood_contacts(12);
    EXPECT_EQ(frame(4), none);
    EXPECT_EQ(get_blood_contacts(), 0) << "each check starts the count again";
    set_blood_contacts(2012);
    EXPECT_EQ(frame(7), none) << "only multiples of 4";
    // 2012 - 12 = 2000, not above 2000: the 1600 row at 0.4.
    EXPECT_EQ(frame(8), (std::vector<Played>{{0, 46, 6, 51}}));
    set_blood_contacts(5000);
    EXPECT_EQ(frame(16), (std::vector<Played>{{0, 48, 6, 64}}));
}

TEST_F(SoundEvents, NothingWhileTheGhostIsSimulated)
{
    ws->ghost_mode = 1;
    get_player(0)->injury = 9000;
    get_player(1)->crush_count = 1;
    get_player(1)->head_impact = 200;
    EXPECT_EQ(frame(3), none);
    EXPECT_EQ(frame(20), none);
}

TEST_F(SoundEvents, SwooshesOfFastHandsAndFeet)
{
    dInitODE2(0);
    dWorldID world = dWorldCreate();
    player_t *p0 = get_player(0);
    for (int b : {11, 12, 19, 20})
        p0->body_ids[b] = dBodyCreate(world);
    // A right hand at 13 m/s for a window of three frames: a rise of
    // 39 / 0.018 > 2000.
    dBodySetLinearVel(p0->body_ids[11], 13, 0, 0);
    EXPECT_EQ(frame(1), none);
    EXPECT_EQ(frame(2), none);
    EXPECT_EQ(frame(3), (std::vector<Played>{{0, 27, 2, 128}}));
    // The same speed in the next window rises by nothing.
    frame(4);
    frame(5);
    EXPECT_EQ(frame(6), none);
    // Feet need more than 2400.
    dBodySetLinearVel(p0->body_ids[11], 0, 0, 0);
    dBodySetLinearVel(p0->body_ids[19], 0, 14, 0);
    frame(7);
    frame(8);
    EXPECT_EQ(frame(9), none);
    dBodySetLinearVel(p0->body_ids[19], 0, 30, 0);
    frame(10);
    frame(11);
    EXPECT_EQ(frame(12), (std::vector<Played>{{0, 28, 2, 128}}));
    dWorldDestroy(world);
    dCloseODE();
}

TEST_F(SoundEvents, EndOfMatchByEndType)
{
    struct Case {
        int end_type;
        int winner;
        std::vector<Played> want;
    };
    const Case cases[] = {
        {0, 1, {{1, 37, 7, 128}}},
        {0, 0, {{0, 37, 7, 128}}},
        {1, 0, {{1, 39, 0, 128}, {0, 39, 1, 128}}},
        {2, 0, {{1, 38, 7, 128}, {0, 37, 5, 128}}},
        {2, 1, {{0, 38, 7, 128}, {1, 37, 5, 128}}},
        {3, 0, {{4, 58, 7, 128}}},
        {4, 0, none},
    };
    int n = 100;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.end_type);
        ws->end_type = c.end_type;
        ws->winners[0] = c.winner;
        ws->match_frame = n;
        played_log().clear();
        play_game_end_sounds(ws);
        EXPECT_EQ(played_log(), c.want);
        // Recorded: the replay plays them again. An effect is recorded once
        // per frame, so a replayed draw is heard once.
        std::vector<Played> replayed(c.want.begin(), c.want.begin() + (c.want.empty() ? 0 : 1));
        if (c.end_type != 1)
            replayed = c.want;
        played_log().clear();
        play_sound_frame(n);
        EXPECT_EQ(played_log(), replayed);
        n++;
    }
}

TEST_F(SoundEvents, DiscreteEvents)
{
    struct Case {
        const char *what;
        void (*play)();
        Played want;
        bool recorded;
    };
    const Case cases[] = {
        {"grip", [] { play_grip(1); }, {1, 56, 1, 128}, true},
        {"fight alert", play_fight_alert, {4, 36, 7, 128}, false},
        {"ready", play_ready, {4, 51, 7, 128}, false},
        {"shout", play_shout, {4, 53, 7, 128}, false},
        {"freeze enter", play_freeze_enter, {4, 54, 7, 128}, false},
        {"freeze exit", play_freeze_exit, {4, 55, 7, 128}, false},
        {"joint change", play_joint_change, {4, 35, 6, 128}, false},
        {"joint hold", play_joint_hold, {4, 33, 7, 128}, false},
        {"trigger 3", [] { play_trigger_action(3); }, {4, 61, 10, 128}, false},
        {"trigger 7", [] { play_trigger_action(7); }, {4, 65, 14, 128}, false},
    };
    int n = 200;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ws->match_frame = n;
        played_log().clear();
        c.play();
        EXPECT_EQ(played_log(), (std::vector<Played>{c.want}));
        played_log().clear();
        play_sound_frame(n);
        EXPECT_EQ(played_log().size(), c.recorded ? 1u : 0u);
        n++;
    }
    played_log().clear();
    play_trigger_action(0);
    play_trigger_action(9);
    play_trigger_action(0xffffffffu);
    EXPECT_EQ(played_log(), none);
}

TEST_F(SoundEvents, KiaiOfPlayerOneOnlyWithADifferentOwnRecording)
{
    play_kiai_sounds();
    EXPECT_EQ(played_log(), (std::vector<Played>{{0, 52, 2, 128}})) << "default voices";

    own_sound("a", "kiai.wav", 7000);
    own_sound("b", "kiai.wav", 7000);
    own_sound("c", "kiai.wav", 7100);
    load_custom_sounds(0, "a", 0);
    load_custom_sounds(1, "b", 0);
    played_log().clear();
    play_kiai_sounds();
    EXPECT_EQ(played_log().size(), 1u) << "recordings of the same length";

    load_custom_sounds(1, "c", 0);
    played_log().clear();
    play_kiai_sounds();
    EXPECT_EQ(played_log(), (std::vector<Played>{{0, 52, 2, 128}, {1, 52, 3, 128}}));
    EXPECT_EQ(chunk_bytes(3), kvtest::bytes(7100));
    EXPECT_NE(male_frames(52), 7100);
}

// A match frame by frame, then its replay from the sound cache: the
// recorded hits, dismemberments and the end of the match sound again, in
// their frames and order.
TEST_F(SoundEvents, AReplayPlaysTheMatchsSoundsAgain)
{
    std::vector<std::vector<Played>> live(40);
    for (int n = 2; n < 40; n++) {
        if (n == 9)
            get_player(0)->injury += 2500;
        if (n == 14) {
            get_player(1)->crush_count = 2;
            get_player(1)->crush_sound = 66;
        }
        if (n == 21)
            get_player(1)->injury += 900;
        live[n] = frame(n);
        if (n == 30) {
            ws->end_type = 0;
            ws->winners[0] = 0;
            play_game_end_sounds(ws);
            live[n] = played_log();
        }
    }
    EXPECT_EQ(live[9], (std::vector<Played>{{0, 13, 0, 128}}));
    EXPECT_EQ(live[14], (std::vector<Played>{{1, 66, 6, 128}}));
    EXPECT_EQ(live[21], (std::vector<Played>{{1, 11, 1, 64}}));
    EXPECT_EQ(live[30], (std::vector<Played>{{0, 37, 7, 128}}));

    for (int n = 2; n < 40; n++) {
        played_log().clear();
        Mix_HaltChannel(-1);
        play_sound_frame(n);
        EXPECT_EQ(played_log(), live[n]) << "frame " << n;
    }
}

} // namespace

namespace
{

// One effect handed to the mixer, with the match frame it was played in.
struct FramePlay {
    int frame, set, sound, channel;
    bool operator==(const FramePlay &o) const
    {
        return frame == o.frame && set == o.set && sound == o.sound && channel == o.channel;
    }
};

std::vector<FramePlay> frame_log;

void record_frame_play(int set, int sound, int channel, int volume)
{
    (void)volume;
    frame_log.push_back({get_worldstate()->match_frame, set, sound, channel});
}

// Interface sounds of the turn cycle, never recorded for replays.
bool interface_sound(const FramePlay &p)
{
    return p.set == 4 &&
           (p.sound == 32 || p.sound == 33 || p.sound == 35 || p.sound == 54 || p.sound == 55);
}

// Whole turns of an offline match from a new game, the fighters facing
// each other, with the sounds loaded and the replay sound cache on.
class MatchSounds : public kvtest::SoundFolder
{
  protected:
    void SetUp() override
    {
        kvtest::SoundFolder::SetUp();
        saved_history = get_num_history();
        set_num_history(512);
        num_cache = 614;
        init_sound_cache();
        init_world();
        gamestate_t *gs = get_gamestate();
        gs->replay_mode = 0;
        gs->game_type = 0;
        gs->freeze_state = 0;
        kvtest::fresh_local_rules(&rules);
        rules.numplayers = 2;
        selected_ghost_mode = 1;
        saved_autosave = options[OPT_AUTOSAVE].value;
        options[OPT_AUTOSAVE].value = 0;
        frame_log.clear();
        sound_play_hook = record_frame_play;
    }
    void TearDown() override
    {
        sound_play_hook = nullptr;
        options[OPT_AUTOSAVE].value = saved_autosave;
        destroy_ode_world();
        set_num_history(saved_history);
        get_worldstate()->num_players = 2;
        get_worldstate()->num_teams = 0;
        memset(preset_gamerules, 0, sizeof preset_gamerules);
        kvtest::SoundFolder::TearDown();
    }
    // Commits turns with player 0's opener line and runs them through the
    // per-frame step until the end of the match.
    static void play_match(const char *opener)
    {
        worldstate_t *ws = get_worldstate();
        for (int t = 0; t < 40 && !ws->game_over; t++) {
            mussle_run_opener(0, opener);
            kvtest::run_turn();
        }
    }
    static bool played(const std::vector<FramePlay> &log, int channel, int first, int last)
    {
        for (const FramePlay &p : log)
            if (p.channel == channel && p.sound >= first && p.sound <= last)
                return true;
        return false;
    }

    game_rules_t rules;
    int saved_history = 0;
    int saved_autosave = 0;
};

// Both pecs swing the arms forward into the other fighter.
const char *PUNCH = "hhhhbhhbhhhhhhhhhhhh";

TEST_F(MatchSounds, HitsDismembermentAndTheEndOfTheMatchSoundAndReplay)
{
    rules.flags = RULE_FLAG_DISMEMBER;
    rules.dismemberthreshold = 5;
    rules.matchframes = 90;
    new_game(0, 0, &rules, 0);
    frame_log.clear();
    play_match(PUNCH);
    worldstate_t *ws = get_worldstate();
    ASSERT_EQ(ws->game_over, 1);
    ASSERT_EQ(ws->end_type, 0);

    std::vector<FramePlay> live;
    for (const FramePlay &p : frame_log)
        if (!interface_sound(p))
            live.push_back(p);
    EXPECT_TRUE(played(live, 1, 11, 15)) << "player 1 is hit";
    EXPECT_TRUE(played(live, 6, 22, 26) || played(live, 6, 57, 57) || played(live, 6, 66, 66))
        << "a joint is torn off";
    int winner = ws->winners[0] == 0 ? 0 : 1;
    EXPECT_EQ(live.back(), (FramePlay{ws->match_frame, winner, 37, 7})) << "the cheer at the end";

    // The replay plays the match's sounds again, frame by frame: every
    // effect heard live sounds in its frame and order (effects a busy
    // channel refused live were recorded all the same).
    int last = ws->match_frame;
    frame_log.clear();
    for (int n = 0; n <= last; n++) {
        ws->match_frame = n;
        Mix_HaltChannel(-1);
        play_sound_frame(n);
    }
    size_t found = 0;
    for (const FramePlay &p : frame_log)
        if (found < live.size() && p == live[found])
            found++;
    EXPECT_EQ(found, live.size()) << "live effect " << found << " missing from the replay";

    // A new game starts with an empty sound cache.
    new_game(0, 0, &rules, 0);
    frame_log.clear();
    for (int n = 0; n <= last; n++)
        play_sound_frame(n);
    EXPECT_TRUE(frame_log.empty());
}

} // namespace
