// The match clock, the turn-time rings and the physics meters as they land
// in the window: where each read-out sits, in which colour, and what it
// shows as the match, the mouse and the replay cache change.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "beatdown.h"
#include "font.h"
#include "gl_fixture.h"
#include "gui/coregui.h"
#include "kv_draw_hud_parts.h"
#include "kv_game.h"
#include "options.h"
#include "palette.h"
#include "player_cache.h"
#include "rules.h"
#include "sdl.h"
#include "struct.h"

namespace
{

const int W = 640, H = 480;

struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    int count = 0;
    bool empty() const { return x1 < 0; }
};

struct Shot {
    std::vector<unsigned char> px;
    Shot() : px((size_t)W * H * 4)
    {
        glFinish();
        glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    }
    const unsigned char *at(int x, int y) const { return &px[((size_t)(H - 1 - y) * W + x) * 4]; }
    Box find(const std::function<bool(const unsigned char *)> &want, int x0 = 0, int y0 = 0,
             int x1 = W - 1, int y1 = H - 1) const
    {
        Box b;
        for (int y = y0; y <= y1; y++)
            for (int x = x0; x <= x1; x++)
                if (want(at(x, y))) {
                    b.x0 = std::min(b.x0, x);
                    b.y0 = std::min(b.y0, y);
                    b.x1 = std::max(b.x1, x);
                    b.y1 = std::max(b.y1, y);
                    b.count++;
                }
        return b;
    }
    Box lit(int x0 = 0, int y0 = 0, int x1 = W - 1, int y1 = H - 1) const
    {
        return find([](const unsigned char *p) { return p[0] > 30 || p[1] > 30 || p[2] > 30; }, x0,
                    y0, x1, y1);
    }
};

// A pixel of the hue of palette colour id: text is drawn with the glyphs'
// partial alpha over black, so the channels keep their ratios.
std::function<bool(const unsigned char *)> hue(int id)
{
    const float *c = colors[id].rgba;
    return [c](const unsigned char *p) {
        float top = std::max({c[0], c[1], c[2]});
        float ptop = (float)std::max({p[0], p[1], p[2]});
        if (ptop < 100)
            return false;
        for (int i = 0; i < 3; i++)
            if (std::abs(p[i] / ptop - c[i] / top) > 0.06f)
                return false;
        return true;
    };
}

class HudMetersTest : public kvtest::WindowSuite<HudMetersTest>
{
  public:
    static kvtest::WindowSpec window() { return {"hud meters test", W, H, false}; }

  protected:
    void SetUp() override
    {
        saved.keep({OPT_WIDTH, OPT_HEIGHT, OPT_SHADERS, OPT_GLEEINIT, OPT_HIGHDPI, OPT_TIMER,
                    OPT_SPEEDOMETER, OPT_DAMAGEMETER, OPT_SCORINGMETER, OPT_ALTIMETER,
                    OPT_REPLAYCACHE});
        ASSERT_NO_FATAL_FAILURE(kvtest::start_fixed_renderer(W, H));
        saved_dpi = dpiScale;
        dpiScale = 1.0f;
        keep_ws = *get_worldstate();
        keep_gs = *get_gamestate();
        keep_rules = *get_gamerules();
        for (int i = 0; i < 4; i++)
            keep_players[i] = *get_player(i);
        keep_speed = speedrec;
        keep_ruler = ruler;
        memcpy(keep_damage, damagerec, sizeof damagerec);

        worldstate_t *w = get_worldstate();
        w->num_players = 2;
        w->match_frame = 0;
        w->turn_frame = 0;
        w->match_turn = 0;
        w->game_over = 0;
        gamestate_t *gs = get_gamestate();
        gs->replay_mode = 0;
        gs->game_type = 0;
        gs->selected_player = -1;
        gs->hover_limb = -1;
        game_rules_t *r = get_gamerules();
        r->matchframes = 500;
        r->numturnframes = 1;
        r->turnframes[0] = 10;
        r->reactiontime = 10;
        r->pointthreshold = 100;
        for (int i = 0; i < 4; i++) {
            player_t *p = get_player(i);
            p->custom.timer_color = 0;
            p->custom.timex_color = 0;
            p->custom.text_color = 0;
            p->default_color = 1;
            p->ready = 0;
            p->score_meter = 0;
        }
        for (int o : {OPT_TIMER, OPT_SPEEDOMETER, OPT_DAMAGEMETER, OPT_SCORINGMETER, OPT_ALTIMETER})
            options[o].value = 0;
    }
    void TearDown() override
    {
        if (own_cache) {
            delete_player_cache();
            set_num_cache(keep_num_cache);
        }
        *get_worldstate() = keep_ws;
        *get_gamestate() = keep_gs;
        *get_gamerules() = keep_rules;
        for (int i = 0; i < 4; i++)
            *get_player(i) = keep_players[i];
        speedrec = keep_speed;
        ruler = keep_ruler;
        memcpy(damagerec, keep_damage, sizeof damagerec);
        dpiScale = saved_dpi;
        dsStopGraphics();
        saved.restore();
    }

    // A cache of n frames, each valid.
    void make_cache(int n)
    {
        keep_num_cache = get_num_cache();
        set_num_cache(n);
        options[OPT_REPLAYCACHE].value = 1;
        init_player_cache();
        own_cache = true;
        for (int f = 0; f < n; f++)
            get_player_cache_frame(f)->valid = 1;
    }

    static Shot draw(const std::function<void()> &fn)
    {
        glViewport(0, 0, W, H);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Go2d();
        fn();
        Exit2d();
        return Shot();
    }
    static Shot clock()
    {
        return draw([] { draw_timex(get_worldstate(), get_gamerules()); });
    }

    kvtest::SavedOptions saved;
    float saved_dpi = 1.0f;
    worldstate_t keep_ws;
    gamestate_t keep_gs;
    game_rules_t keep_rules;
    player_t keep_players[4];
    ruler_t keep_speed, keep_ruler;
    int keep_damage[8];
    bool own_cache = false;
    int keep_num_cache = 0;
};

TEST_F(HudMetersTest, ClockShowsFramesLeftCentredAtTheTopInOrange)
{
    EXPECT_TRUE(clock().lit().empty()) << "option timer off";
    options[OPT_TIMER].value = 1;
    Shot s = clock();
    Box b = s.find(hue(16));
    ASSERT_FALSE(b.empty());
    EXPECT_LT(b.y1, 56);
    EXPECT_NEAR((b.x0 + b.x1) / 2.0, W / 2.0, 3.0);
    // Nothing but the clock: orange only, no turn frames under it.
    EXPECT_EQ(s.lit().count, s.find([](const unsigned char *p) {
                                  return p[0] > 30 || p[1] > 30 || p[2] > 30;
                              }).count);
    EXPECT_TRUE(s.lit(0, 56, W - 1, H - 1).empty());
    const int wide = b.x1 - b.x0;

    // Player 0's timer colour item replaces the orange.
    get_player(0)->custom.timer_color = 5;
    EXPECT_FALSE(clock().find(hue(5)).empty());
    get_player(0)->custom.timer_color = 400; // not a palette id: orange
    EXPECT_FALSE(clock().find(hue(16)).empty());

    // Fewer frames left prints fewer digits; at the end, or once the game
    // is over, "0".
    get_worldstate()->match_frame = 450; // "50"
    Box fifty = clock().find(hue(16));
    EXPECT_LT(fifty.x1 - fifty.x0, wide);
    get_worldstate()->match_frame = 500;
    Box zero = clock().find(hue(16));
    EXPECT_LT(zero.x1 - zero.x0, fifty.x1 - fifty.x0);
    get_worldstate()->match_frame = 100;
    get_worldstate()->game_over = 1;
    Box over = clock().find(hue(16));
    EXPECT_EQ(over.x1 - over.x0, zero.x1 - zero.x0);
}

TEST_F(HudMetersTest, TurnFramesShowUnderTheClockOnlyWithTwoEntries)
{
    options[OPT_TIMER].value = 1;
    game_rules_t *r = get_gamerules();
    r->numturnframes = 2;
    r->turnframes[0] = 10;
    r->turnframes[1] = 250;
    get_worldstate()->match_turn = 1; // entry 1: "250"
    Box under = clock().lit(0, 56, W - 1, 75);
    ASSERT_FALSE(under.empty());
    EXPECT_NEAR((under.x0 + under.x1) / 2.0, W / 2.0, 3.0);
    get_worldstate()->match_turn = 2; // entry 0: "10", narrower
    Box ten = clock().lit(0, 56, W - 1, 75);
    EXPECT_LT(ten.x1 - ten.x0, under.x1 - under.x0);
    // Not in a replay, nor once the game is over.
    get_gamestate()->replay_mode = 1;
    EXPECT_TRUE(clock().lit(0, 56, W - 1, H - 1).empty());
    get_gamestate()->replay_mode = 0;
    get_worldstate()->game_over = 1;
    EXPECT_TRUE(clock().lit(0, 56, W - 1, H - 1).empty());
}

TEST_F(HudMetersTest, TurnRingsShrinkWithTheTimeLeftAndSkipReadyPlayers)
{
    options[OPT_TIMER].value = 1;
    gamestate_t *gs = get_gamestate();
    gs->game_type = 1;
    gs->num_bouts = 2;
    gs->frame_tick = 100000;
    // Pixels of the dark red (player 0) or dark blue (player 1) ring in
    // its band around (W / 2, 42); the clock's orange is neither.
    auto ring = [&](int player) {
        Shot s = clock();
        return s
            .find(
                [player](const unsigned char *p) {
                    return player == 0 ? p[0] > 30 && p[0] > 2 * p[1] && p[0] > 2 * p[2]
                                       : p[2] > 30 && p[2] > 2 * p[0];
                },
                W / 2 - 41, 0, W / 2 + 41, 83)
            .count;
    };
    // f = 0.3 of the reaction time left, then 0.1: the rings get shorter.
    gs->turn_timeout = gs->frame_tick + 3000;
    const int long0 = ring(0), long1 = ring(1);
    gs->turn_timeout = gs->frame_tick + 1000;
    const int short0 = ring(0), short1 = ring(1);
    EXPECT_GT(short0, 20);
    EXPECT_GT(short1, 20);
    EXPECT_GT(long0, 2 * short0);
    EXPECT_GT(long1, 2 * short1);
    // A player whose turn is in has no ring; a timer colour item replaces
    // the default colour.
    get_player(0)->ready = 1;
    get_player(1)->custom.timex_color = 16;
    gs->turn_timeout = gs->frame_tick + 3000;
    EXPECT_EQ(ring(0), 0);
    EXPECT_EQ(ring(1), 0);
    EXPECT_GT(clock().find(hue(16), 0, 56, W - 1, 83).count, 20);
    // Time out, offline, or no opponent: no rings.
    get_player(0)->ready = 0;
    gs->turn_timeout = gs->frame_tick - 1;
    EXPECT_EQ(ring(0), 0);
    gs->turn_timeout = gs->frame_tick + 3000;
    gs->num_bouts = 1;
    EXPECT_EQ(ring(0), 0);
    gs->num_bouts = 2;
    gs->game_type = 0;
    EXPECT_EQ(ring(0), 0);
}

TEST_F(HudMetersTest, SpeedometerPrintsBothSpeedsAtTheRightEdgeInThePlayersColours)
{
    speedrec.best_player = 0;
    speedrec.best_value = 16.0; // 4.00
    speedrec.player = 1;
    speedrec.value = 1.0;
    get_player(0)->custom.text_color = 3;
    get_player(1)->default_color = 5;
    EXPECT_TRUE(draw([] { draw_speedometer(); }).lit().empty());
    options[OPT_SPEEDOMETER].value = 1;
    Shot s = draw([] { draw_speedometer(); });
    Box best = s.find(hue(3));
    Box now = s.find(hue(5));
    ASSERT_FALSE(best.empty());
    ASSERT_FALSE(now.empty());
    EXPECT_GE(best.y0, H - 120);
    EXPECT_LT(best.y1, H - 95);
    EXPECT_GE(now.y0, H - 100);
    EXPECT_LT(now.y1, H - 75);
    EXPECT_GT(best.x1, W - 6);
    EXPECT_GT(now.x1, W - 6);
}

TEST_F(HudMetersTest, DamageMeterSumsTheLastTenFramesAndTheMatchAndKeepsItsValues)
{
    make_cache(40);
    for (int f = 0; f < 40; f++)
        save_player_injury(f, 1, 25, 1.0f, 0.0f);
    options[OPT_DAMAGEMETER].value = 1;
    gamestate_t *gs = get_gamestate();
    gs->selected_player = 1;
    gs->hover_limb = 25;
    worldstate_t *w = get_worldstate();
    float recent, match;
    auto sums = [&]() {
        draw([&] { draw_damagemeter(w); });
        memcpy(&recent, &damagerec[2], sizeof recent);
        memcpy(&match, &damagerec[5], sizeof match);
    };
    // Per match frame: the whole-match sum and the last ten frames' sum.
    const struct {
        int frame;
        float match, recent;
    } cases[] = {{0, 0, 0}, {5, 5, 5}, {10, 10, 10}, {11, 11, 10}, {30, 30, 10}};
    for (const auto &c : cases) {
        w->match_frame = c.frame;
        sums();
        EXPECT_FLOAT_EQ(match, c.match) << c.frame;
        EXPECT_FLOAT_EQ(recent, c.recent) << c.frame;
    }
    EXPECT_EQ(damagerec[0], 25);
    EXPECT_EQ(damagerec[1], 1);
    EXPECT_EQ(damagerec[3], 25);
    EXPECT_EQ(damagerec[4], 1);

    // An invalid frame adds nothing.
    get_player_cache_frame(29)->valid = 0;
    sums();
    EXPECT_FLOAT_EQ(match, 29);
    EXPECT_FLOAT_EQ(recent, 9);

    // The mouse leaves the figure: the last values stay on screen.
    gs->hover_limb = -1;
    get_player(1)->default_color = 5;
    Shot s = draw([&] { draw_damagemeter(w); });
    sums();
    EXPECT_FLOAT_EQ(match, 29);
    Box both = s.find(hue(5));
    ASSERT_FALSE(both.empty());
    EXPECT_GE(both.y0, H - 160);
    EXPECT_LT(both.y1, H - 115);
    EXPECT_GT(both.x1, W - 6);
}

TEST_F(HudMetersTest, ScoringMeterBarsGrowFromTheEdgesAndDecayWhileTheMatchRuns)
{
    make_cache(10);
    options[OPT_SCORINGMETER].value = 1;
    worldstate_t *w = get_worldstate();
    w->match_frame = 3;
    get_player_cache_frame(3)->limb_last_hit[0][4] = 50.0f;  // half the threshold
    get_player_cache_frame(3)->limb_last_hit[1][7] = 500.0f; // over it: a full bar
    get_player(0)->custom.text_color = 3;
    get_player(1)->custom.text_color = 5;
    // Slots 2 and 3 are drawn over 0 and 1 in their own colour; give them
    // black so the bars of 0 and 1 show.
    get_player(2)->default_color = 7;
    get_player(3)->default_color = 7;
    get_player(2)->custom.text_color = 0;
    get_player(3)->custom.text_color = 0;
    render->SetPrevTimex(3); // the same frame again: no decay
    Shot s = draw([&] { draw_scoringmeter(w); });
    EXPECT_FLOAT_EQ(get_player(0)->score_meter, 50.0f);
    EXPECT_FLOAT_EQ(get_player(1)->score_meter, 100.0f);
    // Player 0's fill is the right half of its 200 pixels, player 1's all
    // of its 200 from the left edge; slots 2 and 3 (black, empty) draw
    // their outlines over those of 0 and 1.
    Box red = s.find(hue(3), 0, 0, W - 1, 10);
    Box blue = s.find(hue(5), 0, 0, W - 1, 10);
    ASSERT_FALSE(red.empty());
    ASSERT_FALSE(blue.empty());
    EXPECT_GE(red.x0, W - 101);
    EXPECT_LE(red.x0, W - 99);
    EXPECT_LE(blue.x1, 200);
    EXPECT_GE(blue.x1, 198);
    EXPECT_LE(blue.x0, 1);
    EXPECT_LE(red.y1, 5);

    // The next game frame (impacts of this frame are gone): 0.9 of it.
    get_player_cache_frame(4)->valid = 1;
    w->match_frame = 4;
    render->SetPrevTimex(3);
    draw([&] { draw_scoringmeter(w); });
    EXPECT_FLOAT_EQ(get_player(1)->score_meter, 90.0f);
    // The same frame redrawn (paused): unchanged.
    render->SetPrevTimex(4);
    draw([&] { draw_scoringmeter(w); });
    EXPECT_FLOAT_EQ(get_player(1)->score_meter, 90.0f);
    // Game over: decays on every draw.
    w->game_over = 1;
    draw([&] { draw_scoringmeter(w); });
    EXPECT_FLOAT_EQ(get_player(1)->score_meter, 81.0f);

    // No point threshold: nothing drawn, nothing changed.
    get_gamerules()->pointthreshold = 0;
    EXPECT_TRUE(draw([&] { draw_scoringmeter(w); }).lit().empty());
    EXPECT_FLOAT_EQ(get_player(1)->score_meter, 81.0f);
}

TEST_F(HudMetersTest, AltimeterPrintsBothHeightsAtTheHighestPart)
{
    ruler.value = 1.5;
    ruler.best_value = 2.25;
    sj_xyz[0] = 300;
    sj_xyz[1] = 200;
    cur_color_text = 12; // msg_ingame, dark red
    EXPECT_TRUE(draw([] { draw_altimeter(); }).lit().empty());
    options[OPT_ALTIMETER].value = 1;
    Shot s = draw([] { draw_altimeter(); });
    Box b = s.lit();
    ASSERT_FALSE(b.empty());
    EXPECT_GE(b.x0, 300);
    EXPECT_LE(b.x0, 304);
    EXPECT_GE(b.y0, 200);
    EXPECT_LT(b.y1, 230);
    EXPECT_GT(b.x1 - b.x0, 60); // "1.50 2.25"
    cur_color_text = 0;
}

} // namespace
