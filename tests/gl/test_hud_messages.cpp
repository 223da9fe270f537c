// Centre messages, the replay title, emotes and name tags as they land in
// the window: where the lines start, how they fade and expire, what a bad
// font, colour or shadow from a script falls back to, and the pause a
// message may ask for.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "camera.h"
#include "drawstuff.h"
#include "font.h"
#include "gl_fixture.h"
#include "gui/coregui.h"
#include "kv_draw_hud_parts.h"
#include "kv_shout.h"
#include "options.h"
#include "palette.h"
#include "render.h"
#include "struct.h"

namespace
{

// Draws HUD elements into a real GL window and checks the pixels they leave. A test sets message,
// player, bout or shout state, draws one element and copies the frame buffer into a Shot; a colour
// predicate then reduces the Shot to a Box, whose edges, count and peak the expectations compare.
// Time is faked by writing frame_tick, which SetUp puts at 100000, so fades and expiry need no
// waiting. The state under test is global, so the fixture copies world, game, player and bout
// state in SetUp and writes it back in TearDown, while the shout test saves shouts and camera
// itself.
const int W = 640, H = 720;

// Bounds of the matching pixels, with both edges inclusive. The starting corners are inverted
// (huge minimum, -1 maximum), so the first match sets all four through min and max, and x1 stays
// negative exactly when nothing matched. Check empty() before relying on the edges.
struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    int count = 0;
    int peak = 0; // brightest channel seen
    bool empty() const { return x1 < 0; }
};

// The constructor itself reads the window, so a Shot holds what was drawn up to the moment it is
// created. Four bytes a pixel keep the rows aligned without padding, which at() relies on.
struct Shot {
    std::vector<unsigned char> px;
    Shot() : px((size_t)W * H * 4)
    {
        glFinish();
        glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    }
    // glReadPixels returns the bottom row first, so y is flipped to make 0 the top of the window:
    // at(0, 0) reads row 719. Coordinates are not range checked.
    const unsigned char *at(int x, int y) const { return &px[((size_t)(H - 1 - y) * W + x) * 4]; }
    // Both y0 and y1 are searched, and they must lie within 0 to H - 1.
    Box find(const std::function<bool(const unsigned char *)> &want, int y0 = 0,
             int y1 = H - 1) const
    {
        Box b;
        for (int y = y0; y <= y1; y++)
            for (int x = 0; x < W; x++) {
                const unsigned char *p = at(x, y);
                if (!want(p))
                    continue;
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x);
                b.y1 = std::max(b.y1, y);
                b.count++;
                b.peak = std::max({b.peak, (int)p[0], (int)p[1], (int)p[2]});
            }
        return b;
    }
    // The threshold of 20 decides what counts as gone: text faded to 20 or below in each channel
    // gives an empty box.
    Box lit(int y0 = 0, int y1 = H - 1) const
    {
        return find([](const unsigned char *p) { return p[0] > 20 || p[1] > 20 || p[2] > 20; }, y0,
                    y1);
    }
};

// dsFunctions takes a plain function for its step, so scene_step forwards to whatever callable is
// stored here. An empty one draws nothing.
std::function<void()> scene_body;
void scene_step(int)
{
    if (scene_body)
        scene_body();
}

// The low limits on green and blue reject white and grey text, so a match also proves the colour.
// Edge pixels dimmed to 60 or less are missed.
bool redish(const unsigned char *p)
{
    return p[0] > 60 && p[1] < 25 && p[2] < 25;
}
// Compares red with blue instead of using a fixed limit, so half-transparent edges still match
// where blue stays above 60. Green is not looked at.
bool blueish(const unsigned char *p)
{
    return p[2] > 60 && p[0] < p[2] / 2;
}

class HudMessagesTest : public kvtest::WindowSuite<HudMessagesTest>
{
  public:
    static kvtest::WindowSpec window() { return {"hud messages test", W, H, false}; }

  protected:
    void SetUp() override
    {
        // Must come before the option writes below, since restore() at the end of TearDown brings
        // back the values held here.
        saved.keep({OPT_WIDTH, OPT_HEIGHT, OPT_SHADERS, OPT_GLEEINIT, OPT_HIGHDPI, OPT_MESSAGE,
                    OPT_INFO, OPT_EMOTE, OPT_SHOUT});
        // A fatal failure inside a helper only leaves the helper; the wrapper makes it end SetUp
        // as well.
        ASSERT_NO_FATAL_FAILURE(kvtest::start_fixed_renderer(W, H));
        saved_dpi = dpiScale;
        // The expected positions are written in plain window pixels, so the scale is pinned to 1.
        dpiScale = 1.0f;
        keep_ws = *get_worldstate();
        keep_gs = *get_gamestate();
        for (int i = 0; i < 4; i++) {
            keep_players[i] = *get_player(i);
            keep_bouts[i] = *get_bout(i);
        }
        keep_text = cur_color_text;
        options[OPT_MESSAGE].value = 1;
        options[OPT_INFO].value = 1;
        options[OPT_EMOTE].value = 1;
        get_worldstate()->game_paused = 0;
        get_worldstate()->num_players = 2;
        gamestate_t *gs = get_gamestate();
        gs->frame_tick = 100000;
        gs->replay_mode = 0;
        gs->game_type = 0;
        // Clears what players may carry over. A nametag_tick of 0 is 100 seconds old at tick
        // 100000, well past the three seconds a tag lasts.
        for (int i = 0; i < 4; i++) {
            player_t *p = get_player(i);
            p->emote[0] = 0;
            p->nametag_tick = 0;
            p->custom.item_color_14 = 0;
            p->custom.text_color = 0;
        }
        cur_color_text = 12; // msg_ingame: dark red, seen on black
        // The message lives in its own globals, outside the saved world and game state, so it is
        // cleared here and again in TearDown.
        clear_center_print();
    }
    void TearDown() override
    {
        clear_center_print();
        *get_worldstate() = keep_ws;
        *get_gamestate() = keep_gs;
        for (int i = 0; i < 4; i++) {
            *get_player(i) = keep_players[i];
            *get_bout(i) = keep_bouts[i];
        }
        cur_color_text = keep_text;
        dpiScale = saved_dpi;
        dsStopGraphics();
        saved.restore();
    }

    // Clears to black first, so any lit pixel comes from fn. The Shot is built in the return
    // statement, after Exit2d.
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
    static Shot centre()
    {
        return draw([] { draw_center_print(get_worldstate()); });
    }
    // A font of -2 selects the MEDIUM slot. It cannot be -1, because a test passes that as a bad
    // font. The message lasts 5 seconds and asks for no pause.
    static void say(const char *a, const char *b, const char *c, int colour = 12, int shadow = 0,
                    int font = -2)
    {
        center_print(get_worldstate(), font == -2 ? KV_FONTS->slot[MEDIUM] : font, colour, 5, a, b,
                     c, 0, shadow);
    }
    static void tick(int ms) { get_gamestate()->frame_tick = ms; }

    kvtest::SavedOptions saved;
    float saved_dpi = 1.0f;
    worldstate_t keep_ws;
    gamestate_t keep_gs;
    player_t keep_players[4];
    bout_t keep_bouts[4];
    int keep_text = 0;
};

TEST_F(HudMessagesTest, LinesStartWhereTheirCountSaysAndFollow35PixelsApart)
{
    // Base y at height 720: 376 for one or two lines, 357 for three.
    say("HHHH", "", "");
    Box one = centre().find(redish);
    ASSERT_FALSE(one.empty());
    EXPECT_GE(one.y0, 376);
    EXPECT_LT(one.y0, 376 + 20);
    EXPECT_NEAR((one.x0 + one.x1) / 2.0, W / 2.0, 3.0);
    // Measured once from the single line, then added to each base, so the later checks do not
    // depend on the font's exact margin.
    const int lead = one.y0 - 376; // the glyphs' own top margin

    say("HHHH", "HHHH", "");
    Box two = centre().find(redish);
    EXPECT_EQ(two.y0, 376 + lead);
    EXPECT_EQ(two.y1, one.y1 + 35);

    say("HHHH", "HHHH", "HHHH");
    Box three = centre().find(redish);
    EXPECT_EQ(three.y0, 357 + lead);
    // Three lines start 19 pixels higher (376 - 357) and the last sits two steps of 35 lower, so
    // the bottom edge moves by 51.
    EXPECT_EQ(three.y1, one.y1 - 19 + 70);

    // An empty second line ends the message, even with a third line; the
    // third line still moves the first up.
    say("HHHH", "", "HHHH");
    Box first = centre().find(redish);
    EXPECT_EQ(first.y0, 357 + lead);
    EXPECT_EQ(first.y1, one.y1 - 19);
}

TEST_F(HudMessagesTest, ShadowAndBadFontColourAndShadowFallBack)
{
    // A blue shadow one pixel right of and above the red line, measured
    // against the line printed alone. The shadow's smoothed last column may
    // pass the blue test one pixel further out, as the red's may fail its.
    say("HHHH", "", "", 12, 0);
    Box plain = centre().find(redish);
    say("HHHH", "", "", 12, 5);
    Shot s = centre();
    Box red = s.find(redish), blue = s.find(blueish);
    ASSERT_FALSE(red.empty());
    ASSERT_FALSE(blue.empty());
    EXPECT_GE(blue.x1, plain.x1 + 1);
    EXPECT_LE(blue.x1, plain.x1 + 2);
    // Shot counts y downwards, so one pixel above is y0 - 1.
    EXPECT_EQ(blue.y0, plain.y0 - 1);

    // Out of range: font 25 is MEDIUM, colour row 18 the text colour row,
    // shadow 140 none.
    say("HHHH", "", "", 18, 140, 25);
    EXPECT_EQ(center_print_fontid, KV_FONTS->slot[MEDIUM]);
    // SetUp makes the text colour row 12, the colour of the plain line, so the fallback can be
    // compared with it pixel for pixel.
    EXPECT_EQ(center_print_color, cur_color_text);
    EXPECT_EQ(center_print_shadow, 0);
    Shot bad = centre();
    Box fallback = bad.find(redish);
    EXPECT_EQ(fallback.x0, plain.x0);
    EXPECT_EQ(fallback.x1, plain.x1);
    EXPECT_EQ(fallback.y0, plain.y0);
    EXPECT_TRUE(bad.find(blueish).empty());
    // The same three fallbacks from below the range.
    say("HHHH", "", "", -1, -3, -1);
    EXPECT_EQ(center_print_fontid, KV_FONTS->slot[MEDIUM]);
    EXPECT_EQ(center_print_color, cur_color_text);
    EXPECT_EQ(center_print_shadow, 0);
}

TEST_F(HudMessagesTest, MessageFadesInItsLastSecondThenEmpties)
{
    tick(100000);
    center_print(get_worldstate(), KV_FONTS->slot[MEDIUM], 1, 2, "HHHH", "", "", 0, 0);
    EXPECT_EQ(center_print_time, 2000);
    EXPECT_EQ(center_print_timeout, 102000);
    cur_color_text = 1;
    const int full = centre().lit().peak;
    // Makes sure the full peak is bright enough for the half-alpha check, with its tolerance of
    // 12, to mean something.
    EXPECT_GT(full, 150);
    tick(101500); // half a second left: half the alpha
    EXPECT_NEAR(centre().lit().peak, full / 2.0, 12.0);
    // Option off: neither drawn nor expired.
    options[OPT_MESSAGE].value = 0;
    // One second past the timeout of 102000. Expiry happens inside draw_center_print, so with the
    // option off the text stays stored.
    tick(103000);
    EXPECT_TRUE(centre().lit().empty());
    EXPECT_STREQ(center_print_msg[0], "HHHH");
    options[OPT_MESSAGE].value = 1;
    // This draw is what empties the message; the check after it depends on it having run.
    EXPECT_TRUE(centre().lit().empty());
    EXPECT_STREQ(center_print_msg[0], "");
}

TEST_F(HudMessagesTest, PauseOnlyWhenTheMessageDidIt)
{
    worldstate_t *w = get_worldstate();
    center_print(w, KV_FONTS->slot[MEDIUM], 12, 3, "Wait", "", "", 1, 0);
    EXPECT_EQ(w->game_paused, 1);
    // center_print_pause records whether this very message switched the pause on, not whether the
    // game is paused.
    EXPECT_EQ(center_print_pause, 1);
    // Already paused: no second toggle, not this message's pause.
    center_print(w, KV_FONTS->slot[MEDIUM], 12, 3, "Wait", "", "", 1, 0);
    EXPECT_EQ(w->game_paused, 1);
    EXPECT_EQ(center_print_pause, 0);
    // Unpaused by hand, so the next call shows that a message without a pause request leaves the
    // game running.
    w->game_paused = 0;
    center_print(w, KV_FONTS->slot[MEDIUM], 12, 3, "Go", "", "", 0, 0);
    EXPECT_EQ(w->game_paused, 0);
    EXPECT_EQ(center_print_pause, 0);
}

TEST_F(HudMessagesTest, LongLinesAreCutOnWholeCharacters)
{
    const std::string e = "\xC3\xA9"; // two bytes
    const struct {
        std::string line;
        size_t kept;
    } cases[] = {
        {std::string(253, 'a') + e, 255},                    // ends on the limit: whole
        {std::string(254, 'a') + e, 254},                    // would split it: left out
        {std::string(300, 'a'), 255},                        // plain text: 255 bytes
        {std::string(252, 'a') + "\xE2\x82\xAC" + "b", 255}, // three bytes end on 255
        {std::string(253, 'a') + "\xE2\x82\xAC", 253},
    };
    // Stored lines hold at most 255 bytes. With 254 letters and a two-byte character, byte 255
    // would be half of it, so the cut moves back to 254. Null second and third lines are accepted,
    // and the second is stored as empty.
    for (const auto &c : cases) {
        center_print(get_worldstate(), 2, 12, 3, c.line.c_str(), nullptr, nullptr, 0, 0);
        EXPECT_EQ(strlen(center_print_msg[0]), c.kept) << c.line.size();
        EXPECT_EQ(std::string(center_print_msg[0]), c.line.substr(0, c.kept));
        EXPECT_STREQ(center_print_msg[1], "");
    }
}

TEST_F(HudMessagesTest, ReplayTitleNamesTheFightAndItsAuthor)
{
    gamestate_t *gs = get_gamestate();
    strcpy(gs->fight_name, "Long fight");
    strcpy(gs->author, "kavo");
    auto title = [] { return draw([] { draw_center_top(get_worldstate()); }).find(redish); };
    EXPECT_TRUE(title().empty()) << "not in a replay";
    gs->replay_mode = 1;
    Box both = title();
    ASSERT_FALSE(both.empty());
    EXPECT_GE(both.y0, 60);
    EXPECT_LT(both.y1, 80);
    EXPECT_NEAR((both.x0 + both.x1) / 2.0, W / 2.0, 3.0);
    gs->author[0] = 0;
    Box name = title();
    // Without the author the title must be more than 20 pixels narrower, which shows that both
    // names were printed before.
    EXPECT_LT(name.x1 - name.x0, both.x1 - both.x0 - 20);
    gs->fight_name[0] = 0;
    strcpy(gs->author, "kavo");
    EXPECT_TRUE(title().empty()) << "an author without a fight name";
    strcpy(gs->fight_name, "Long fight");
    options[OPT_INFO].value = 0;
    EXPECT_TRUE(title().empty());
}

TEST_F(HudMessagesTest, EmoteFadesOverItsDurationAtItsScreenPosition)
{
    player_t *p = get_player(1);
    strcpy(p->emote, "hello");
    p->emote_duration = 4000;
    // Holds the end tick, not the start: 4000 ms after the tick of the first draw.
    p->emote_end = 100000 + 4000;
    p->emote_color = 1;
    p->emote_screen_pos[0] = 200;
    p->emote_screen_pos[1] = 300;
    auto emote = [] { return draw([] { draw_emote(get_worldstate()); }).lit(); };
    tick(100000);
    Box start = emote();
    ASSERT_FALSE(start.empty());
    EXPECT_GE(start.x0, 200);
    EXPECT_LT(start.x0, 205);
    EXPECT_GE(start.y0, 300);
    EXPECT_LT(start.y1, 330);
    tick(102000); // half way: 0.4
    EXPECT_NEAR(emote().peak, start.peak / 2.0, 12.0);
    // The end tick itself already counts as expired.
    tick(104000);
    EXPECT_TRUE(emote().empty());
    // The emote colour item wins over the default colour.
    tick(100000);
    p->custom.item_color_14 = 3;
    // Looks for red because lit() would also accept the default colour.
    EXPECT_FALSE(draw([] { draw_emote(get_worldstate()); }).find(redish).empty());
    options[OPT_EMOTE].value = 0;
    EXPECT_TRUE(emote().empty());
}

TEST_F(HudMessagesTest, NameTagShowsTwoSecondsFadesInTheThirdAndIsGone)
{
    player_t *p = get_player(0);
    strcpy(get_bout(0)->name, "kavo");
    p->custom.text_color = 1;
    p->nametag_x = 100;
    p->nametag_y = 150;
    auto tag = [] { return draw([] { draw_nametag(); }).lit(); };
    // The tag's age is set by moving its tick back while the clock stays at 100000.
    p->nametag_tick = 100000 - 1000;
    EXPECT_TRUE(tag().empty()) << "not in a network game";
    get_gamestate()->game_type = 1;
    Box full = tag();
    ASSERT_FALSE(full.empty());
    EXPECT_GE(full.x0, 100);
    EXPECT_GE(full.y0, 150);
    EXPECT_LT(full.y1, 180);
    p->nametag_tick = 100000 - 1999; // still opaque
    EXPECT_EQ(tag().peak, full.peak);
    p->nametag_tick = 100000 - 2100; // exp(-0.6) of it
    // The fade has run for 100 ms here; exp(-0.6) is 0.549, hence the 0.55.
    EXPECT_NEAR(tag().peak, full.peak * 0.55, 15.0);
    p->nametag_tick = 100000 - 3000;
    EXPECT_TRUE(tag().empty());
}

TEST_F(HudMessagesTest, ShoutPopsUpAtItsPointAndIsGoneAfterFiveSeconds)
{
    // Names four slots one by one, so it has to follow NUM_SHOUTS: with a larger count the rest
    // would be zeroed here and written back as zeros.
    const shout_t keep[NUM_SHOUTS] = {shouts[0], shouts[1], shouts[2], shouts[3]};
    float eye[3], target[3];
    for (int i = 0; i < 3; i++) {
        eye[i] = lookfrom[i];
        target[i] = lookat[i];
    }
    // Looks level along the x axis at the point where the shout is placed, which puts the text
    // near the middle of the window.
    const float from[3] = {5, 0, 1}, at[3] = {0, 0, 1};
    for (int i = 0; i < 3; i++) {
        lookfrom[i] = from[i];
        lookat[i] = at[i];
    }
    // Empties the other slots, so the ink found can only come from slot 2.
    memset(shouts, 0, sizeof shouts);
    shout_t &s = shouts[2];
    s.point[2] = 1;
    s.direction[1] = 1; // the text runs across the view
    strcpy(s.text, "HELLO");
    s.time = 100000;
    // Dark text pixels on a white scene.
    auto ink = [] {
        scene_body = [] {
            glClearColor(1, 1, 1, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            render->BeginAll();
            draw_shout();
            render->EndAll();
        };
        dsFunctions fns = {};
        fns.step = scene_step;
        dsDrawFrame(W, H, &fns, 0);
        scene_body = nullptr;
        return Shot().find([](const unsigned char *p) { return p[0] < 140 && p[2] < 140; });
    };
    options[OPT_SHOUT].value = 1;
    tick(100000);
    Box start = ink();
    ASSERT_FALSE(start.empty());
    // Near the middle of the view, where the camera looks at its point.
    EXPECT_NEAR((start.x0 + start.x1) / 2.0, W / 2.0, W / 4.0);
    EXPECT_NEAR((start.y0 + start.y1) / 2.0, H / 2.0, H / 4.0);
    tick(100080); // 1 + sin(1.6) exp(-0.32): about 1.7 times the size
    Box pop = ink();
    // sin(1.6) exp(-0.32) is about 0.73, a scale of 1.73; asking for more than 1.5 leaves room for
    // perspective and glyph edges.
    EXPECT_GT(pop.x1 - pop.x0, (start.x1 - start.x0) * 3 / 2);
    tick(104999);
    EXPECT_FALSE(ink().empty());
    tick(105000);
    EXPECT_TRUE(ink().empty());
    // Back to a tick at which the text did show, so the empty result tests the option and not the
    // expiry.
    tick(100000);
    options[OPT_SHOUT].value = 0;
    EXPECT_TRUE(ink().empty());

    for (int i = 0; i < NUM_SHOUTS; i++)
        shouts[i] = keep[i];
    for (int i = 0; i < 3; i++) {
        lookfrom[i] = eye[i];
        lookat[i] = target[i];
    }
}

} // namespace
