// The item effects as they land in the window: limb trails behind the
// figures, comic words at their places, and the comic pictures a group
// shares.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>

#include "blood.h"
#include "camera.h"
#include "drawstuff.h"
#include "drawstuff_slots.h"
#include "gl_fixture.h"
#include "kv_comicfx.h"
#include "kv_custom.h"
#include "kv_draw.h"
#include "kv_game.h"
#include "kv_game_camera.h"
#include "options.h"
#include "player_cache.h"
#include "player_customs.h"
#include "rules.h"
#include "sdl.h"
#include "string_util.h"
#include "struct.h"
#include "test_util.h"
#include "texture.h"
#include "tga.h"
#include "tga_fixture.h"
#include "trail_emitter.h"
#include "world.h"
#include "ZudiColor.h"

namespace
{

const int W = 400, H = 300;
using kvtest::Pixel;

// Channels are compared one by one and a difference equal to the tolerance still matches: with the
// default 3, red 54 equals red 51 and 55 does not.
bool same(Pixel a, Pixel b, int tolerance = 3)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

// The step callback in dsFunctions is a plain function pointer and cannot carry captures, so
// frame() parks the closure to draw here and step() runs it. Empty means the step draws nothing.
std::function<void()> frame_body;
void step(int)
{
    if (frame_body)
        frame_body();
}

// Runs each test in a real window against a freshly started game with a fixed camera. Draw through
// scene() or frame(), then read the window back with pixel(). Options, sky colour, history length
// and game state are globals, so SetUp keeps the old values and TearDown puts them back.
class ItemsDrawTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(gl.open("items drawing test", W, H, true));
        saved_options.keep({OPT_WIDTH, OPT_HEIGHT, OPT_SHADERS, OPT_GLEEINIT, OPT_BUMPMAPPING,
                            OPT_BODYTEXTURES, OPT_OBJ, OPT_BLOOD, OPT_PARTICLES, OPT_TRAILS,
                            OPT_COMICFX, OPT_HAIR, OPT_FLUID});
        for (int id :
             {OPT_BUMPMAPPING, OPT_BODYTEXTURES, OPT_OBJ, OPT_BLOOD, OPT_PARTICLES, OPT_HAIR})
            options[id].value = 0;
        options[OPT_TRAILS].value = 1;
        options[OPT_COMICFX].value = 1;
        saved_sky = zudiColor;
        // A mostly green sky, (51, 204, 77) in bytes, so that the red and blue marks the tests
        // look for cannot be mistaken for it.
        zudiColor.background_color[0] = 0.2f;
        zudiColor.background_color[1] = 0.8f;
        zudiColor.background_color[2] = 0.3f;
        ASSERT_NO_FATAL_FAILURE(kvtest::start_fixed_renderer(W, H));
        saved_history = get_num_history();
        set_num_history(64);
        init_world();
        game_rules_t rules;
        memset(&rules, 0, sizeof rules);
        init_game_rules(0, &rules);
        rules.dojotype = 0;
        rules.dojosize = 500;
        n_strncpyz(cur_mod, rules.mod, sizeof cur_mod);
        new_game(0, 0, &rules, 0);
        // The workers are joined first and what they queued is applied next; only then are the
        // customs zeroed, so that no late load writes into a cleared struct.
        join_customs_threads();
        dsLoadAsyncGraphics();
        for (int i = 0; i < MAX_PLAYERS; i++)
            memset(&get_player(i)->custom, 0, sizeof(custom_t));
        saved_gs = *get_gamestate();
        camera_mode = 0;
        clear_comicfx();
        reset_trails();
        // Every emitter starts disabled, so a trail seen in a test comes from that test's own
        // player_load_trails() call.
        for (TrailEmitter *t : trail_emitters)
            t->enabled = false;
    }
    void TearDown() override
    {
        frame_body = nullptr;
        clear_comicfx();
        *get_gamestate() = saved_gs;
        destroy_ode_world();
        set_num_history(saved_history);
        // The renderer is stopped while the window and its GL context still exist; gl.close() has
        // to stay last.
        dsStopGraphics();
        saved_options.restore();
        zudiColor = saved_sky;
        for (int i = 0; i < 3; i++)
            lookat[i] = lookfrom[i] = 0.0f;
        gl.close();
    }

    // Draws one frame with draw as its step. The camera is set anew each time, so positions found
    // in one frame hold for the next. The closure is dropped afterwards, because callers capture
    // locals by reference.
    void frame(std::function<void()> draw)
    {
        for (int i = 0; i < 3; i++) {
            lookfrom[i] = EYE[i];
            lookat[i] = TARGET[i];
        }
        frame_body = std::move(draw);
        dsFunctions fns = {};
        fns.step = step;
        dsDrawFrame(W, H, &fns, 0);
        frame_body = nullptr;
    }
    void scene()
    {
        frame([]() { draw_all(&game_rules, &net_gameinfo); });
    }
    // Window position of p in the last frame's camera.
    void window_point(const float *p, int *x, int *y)
    {
        // The projection is asked for inside an otherwise empty frame, where the camera is set up.
        // That frame replaces the window's picture, so call this before the scene() whose pixels
        // are to be read. The row counts from the bottom: callers turn it into the row pixel()
        // takes with H - 1 - y, so 150 becomes 149.
        frame([&]() {
            double out[3];
            dsScreenCoords(p[0], p[1], p[2], out);
            *x = (int)out[0];
            *y = (int)out[1];
        });
    }
    static Pixel pixel(int x, int y) { return kvtest::window_pixel(x, y, H); }
    static Pixel sky()
    {
        const float *c = zudiColor.background_color;
        // Adding a half before the cut rounds to the nearest byte: 0.8 * 255 + 0.5 is 204.5,
        // giving 204.
        return {(int)(c[0] * 255 + 0.5f), (int)(c[1] * 255 + 0.5f), (int)(c[2] * 255 + 0.5f)};
    }
    // Pixels within r of (x, y) that differ from the sky.
    static int marked(int x, int y, int r)
    {
        // Counts over a square of (2r + 1) by (2r + 1) pixels, 3721 for r = 30. The tolerance of
        // 12 keeps slight colour differences from counting as marks.
        int n = 0;
        for (int dy = -r; dy <= r; dy++)
            for (int dx = -r; dx <= r; dx++)
                n += !same(pixel(x + dx, y + dy), sky(), 12);
        return n;
    }

    // The eye looks along +x at height 4, so TARGET, and any point straight ahead of the eye,
    // falls at the middle of the window.
    static constexpr float EYE[3] = {-6.0f, 0.0f, 4.0f};
    static constexpr float TARGET[3] = {0.0f, 0.0f, 4.0f};
    kvtest::GlWindow gl;
    kvtest::SavedOptions saved_options;
    ZudiColor saved_sky;
    gamestate_t saved_gs;
    int saved_history = 0;
};

// A ribbon swept in the sky in front of the camera, above the figures.
TEST_F(ItemsDrawTest, ATrailShowsInItsColourWhileTheOptionIsOn)
{
    custom_t &c = get_player(0)->custom;
    c.trail_colors[0] = 2; // red
    player_load_trails(0);
    TrailEmitter *t = trail_emitters[0];
    ASSERT_TRUE(t->enabled);
    // Four upright pairs at y = -0.6, -0.2, 0.2 and 0.6, each from z 4.4 down to 3.6. Neighbouring
    // pairs bound one piece of ribbon, hence three drawn, and the probe at y = 0, z = 4.1 lies
    // inside the middle one.
    for (int i = 0; i < 4; i++) {
        const float a[3] = {0.0f, -0.6f + 0.4f * i, 4.4f}, b[3] = {0.0f, -0.6f + 0.4f * i, 3.6f};
        t->addParticle(a, b, 1.0f);
        t->update(1);
    }
    ASSERT_EQ(t->num_drawn, 3);
    const float mid[3] = {0.0f, 0.0f, 4.1f};
    int x, y;
    window_point(mid, &x, &y);
    y = H - 1 - y;
    scene();
    Pixel at = pixel(x, y);
    EXPECT_FALSE(same(at, sky(), 12)) << at;
    EXPECT_GT(at.r, sky().r + 40) << "red over the sky " << at;

    // The emitter keeps its particles here, so the option alone must hide the ribbon.
    options[OPT_TRAILS].value = 0;
    scene();
    EXPECT_TRUE(same(pixel(x, y), sky(), 3)) << pixel(x, y);

    options[OPT_TRAILS].value = 1;
    c.trail_colors[0] = 0;
    player_load_trails(0);
    scene();
    EXPECT_TRUE(same(pixel(x, y), sky(), 3)) << "colour 0: no trail " << pixel(x, y);
}

TEST_F(ItemsDrawTest, AComicWordPopsAtItsPlaceWhileTheOptionIsOn)
{
    get_gamestate()->frame_tick = 5000;
    // The settings that count are those of player 1, although the event below names player 0:
    // switching this row off must remove the word.
    custom_comicfx_t &owner = get_player(1)->custom.comicfx[12];
    owner = {1, 2, 0}; // on, red text
    comicfx_t &e = comicfxs[0];
    e.id = 12;
    n_strncpyz(e.word, "thwack", sizeof e.word);
    e.position[0] = 0.0f;
    e.position[1] = 0.0f;
    e.position[2] = 4.0f;
    // Equal to frame_tick, so the word has age 0. At tick 6000 its age is 1000, just past the
    // limit.
    e.time = 5000;
    e.player = 0;
    e.part = 5;
    int x, y;
    window_point(e.position, &x, &y);
    y = H - 1 - y;
    scene();
    EXPECT_GT(marked(x, y, 30), 20) << "the word is drawn about " << x << "," << y;

    owner.enabled = 0;
    scene();
    EXPECT_EQ(marked(x, y, 30), 0) << "the owner has the word off";
    owner.enabled = 1;
    get_gamestate()->frame_tick = 6000;
    scene();
    EXPECT_EQ(marked(x, y, 30), 0) << "a word older than 999 ticks";
    // The tick goes back so that the word is young again and only the option can be what hides it.
    get_gamestate()->frame_tick = 5000;
    options[OPT_COMICFX].value = 0;
    scene();
    EXPECT_EQ(marked(x, y, 30), 0);

    // Drawn as the owner's picture: a camera-facing square of it.
    options[OPT_COMICFX].value = 1;
    {
        kvtest::TempDir tmp;
        kvtest::ChangeDir cd(tmp.path());
        std::filesystem::create_directories("pics");
        kvtest::write_solid_tga("pics/body_hit2.tga", 4, 4, 0, 0, 255, 255);
        ASSERT_EQ(dsLoadComicfxTexture(1, 12, "pics"), 0);
        // Uploads the queued picture before the scene below asks for it, and while the temporary
        // folder is still the working one.
        LoadQueuedTextures();
    }
    owner.custom_texture = 1;
    scene();
    int blue = 0;
    for (int dy = -10; dy <= 10; dy++)
        for (int dx = -10; dx <= 10; dx++) {
            Pixel p = pixel(x + dx, y + dy);
            // The sky's green of 204 fails the g < 100 test, so only the picture can count. More
            // than 100 of the 441 pixels must pass.
            blue += p.b > 150 && p.r < 100 && p.g < 100;
        }
    EXPECT_GT(blue, 100) << "the blue picture about " << x << "," << y;
    // The texture slots are global and outlive the test, so the slot is emptied here.
    dsUnloadComicfxTexture(1, 12);
}

TEST_F(ItemsDrawTest, ComicPicturesOfAGroupShareOneTexture)
{
    kvtest::TempDir tmp;
    // Texture names are lower-cased: a relative folder of our own.
    kvtest::ChangeDir cd(tmp.path());
    std::string dir = "pics";
    std::filesystem::create_directories(dir);
    // Group 2: rows 8 (its default), 11 and 12; only row 12's file exists.
    kvtest::write_solid_tga(dir + "/body_hit2.tga", 2, 2, 255, 0, 0, 255);
    custom_comicfx_t settings[COMICFX_ROWS];
    // Each row starts enabled, with colour 5 and a custom picture, so a row that the loader
    // changes on failure stands out from the rest.
    for (custom_comicfx_t &s : settings)
        s = {1, 5, 1};
    EXPECT_EQ(dsLoadComicfxTexture(0, 8, dir.c_str(), settings), 0);
    Texture2 *def = comicfx_textures[0][8];
    EXPECT_TRUE(def->isLoaded());
    EXPECT_FALSE(def->shared) << "the default slot holds the group's picture itself";
    EXPECT_EQ(dsLoadComicfxTexture(0, 11, dir.c_str(), settings), 0);
    EXPECT_TRUE(comicfx_textures[0][11]->shared);
    EXPECT_EQ(comicfx_textures[0][11]->id, def->id);
    // Group 5 has one row and no file.
    EXPECT_EQ(dsLoadComicfxTexture(0, 15, dir.c_str(), settings), 1);
    EXPECT_EQ(settings[15].color, 7);
    EXPECT_EQ(settings[15].custom_texture, 0);
    EXPECT_EQ(settings[11].color, 5) << "only the failed entry is marked";
    // While a slot borrows, id names the group's texture and own_id still holds the slot's own.
    // Unloading must bring id back to own_id and leave the default row's texture alone.
    const unsigned own = comicfx_textures[0][11]->own_id;
    EXPECT_EQ(dsUnloadComicfxTexture(0, 11), 0);
    EXPECT_EQ(comicfx_textures[0][11]->id, own) << "a borrowed texture is given back";
    LoadQueuedTextures();
}

// Eight corners of a cube two units wide and twelve triangles, two to a side; OBJ indices count
// from 1.
const char *CUBE = "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\n"
                   "v -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
                   "f 1 3 2\nf 1 4 3\nf 5 6 7\nf 5 7 8\nf 1 2 6\nf 1 6 5\n"
                   "f 4 7 3\nf 4 8 7\nf 1 5 8\nf 1 8 4\nf 2 3 7\nf 2 7 6\n";

// Four players' items load twice over on the workers while the main
// thread uploads and applies, as frames do; ThreadSanitizer runs this one
// too (tools/tsan_items.sh).
TEST_F(ItemsDrawTest, FourPlayersReloadedTwiceWhileTheFramesDrain)
{
    kvtest::TempDir tmp;
    kvtest::ChangeDir cd(tmp.path());
    const char *nicks[4] = {"kavo", "uke", "nage", "sensei"};
    for (const char *folder : custom_path) {
        std::filesystem::create_directories(folder);
        kvtest::write_solid_tga(std::string(folder) + "/head.tga", 4, 4, 200, 150, 120, 255);
    }
    for (int p = 0; p < 4; p++) {
        std::string dir = std::string("custom/") + nicks[p];
        std::filesystem::create_directories(dir);
        // Rows 0 and 1 of COMICFX both ask for a custom picture and pain1.tga is the one given, so
        // row 1 has to borrow it. Limb 0 has a trail picture on disk while limb 1 has none and
        // stays coloured.
        kvtest::write_file(dir + "/item.dat", std::string("#") + nicks[p] +
                                                  " 0\nTRAILCOL 0;0 48 1 48 2 22 3 22\n"
                                                  "COMICFX 0;1 3 1 1 3 1 1 3 1\n"
                                                  "OBJ0 0;1 0 4 255 1 0 0 0 0\n");
        kvtest::write_solid_tga(dir + "/trail_l_arm.tga", 4, 4, 255, 255, 255, 255);
        kvtest::write_solid_tga(dir + "/pain1.tga", 4, 4, 255, 0, 0, 255);
        kvtest::write_solid_tga(dir + "/icon.tga", 4, 4, 0, 0, 255, 255);
        kvtest::write_file(dir + "/head.obj", CUBE);
        kvtest::write_solid_tga(dir + "/head_obj.tga", 4, 4, 0, 255, 0, 255);
        get_player(p)->name[0] = 0;
        set_player_name(p, nicks[p]);
    }
    ws->num_players = 4;
    comicfx_t &e = comicfxs[0];
    // The inner assignment sets the game's tick and the word's time together, so the word stays at
    // age 0 through all the frames below.
    e = {0, {0.0f, 0.0f, 4.0f}, "hup", get_gamestate()->frame_tick = 5000, 1, 0, 0};
    // Each refresh is followed by one frame and one upload pass, not by a wait, so loads of
    // several players can overlap and the second round may start while the first is still running.
    for (int round = 0; round < 2; round++)
        for (int p = 0; p < 4; p++) {
            player_refresh_items(p);
            // Frames go on drawing the figures, trails and words meanwhile.
            scene();
            dsLoadAsyncGraphics();
        }
    // The limit of 200 passes makes a queue that never empties end in failed expectations instead
    // of a hang.
    for (int i = 0; i < 200 && (texture_queue_size() || dsObjQueueSize()); i++)
        dsLoadAsyncGraphics();
    // A worker may queue a result after the loop saw both queues empty, so the workers are joined
    // and the queues drained once more before anything is checked.
    join_customs_threads();
    dsLoadAsyncGraphics();
    for (int p = 0; p < 4; p++) {
        const custom_t &c = get_player(p)->custom;
        EXPECT_EQ(c.has_icon, 1) << p;
        EXPECT_EQ(c.objs[0].enabled, 1) << "the model loaded " << p;
        EXPECT_EQ(c.comicfx[0].custom_texture, 1) << p;
        EXPECT_TRUE(comicfx_textures[p][0]->isLoaded()) << p;
        EXPECT_TRUE(comicfx_textures[p][1]->shared) << "the group's picture is shared " << p;
        // Emitters and trail textures lie four to a player: limb 1 of player 2 is entry 9.
        EXPECT_EQ(trail_emitters[p * 4]->texture, trail_textures[p * 4]) << "textured trail " << p;
        EXPECT_TRUE(trail_emitters[p * 4 + 1]->enabled) << p;
        EXPECT_EQ(trail_emitters[p * 4 + 1]->texture, nullptr) << "coloured trail " << p;
        EXPECT_GT(get_player(p)->num_textures, 0) << "the head at least " << p;
    }
    ws->num_players = 2;
}

// Drops of a player with a blood colour item are drawn in that colour, a
// player without one bleeds the default blood.
TEST_F(ItemsDrawTest, DropsShowInTheirOwnersBloodColour)
{
    options[OPT_BLOOD].value = 1;
    options[OPT_FLUID].value = 1;
    get_player(0)->custom.blood_color = 4; // blue
    wipe_blood();
    auto drop = [](int player, const float *p, int i) {
        // Each drop is shifted by 0.002 in y, so forty of them spread over 0.078 instead of
        // landing on one spot.
        const double pos[3] = {p[0], p[1] + 0.002 * i, p[2]}, dir[3] = {0, 0, 1};
        player_bleed2(player, 0, pos, dir, 0.0, 2.0);
    };
    // Close to the eye: a drop is a few millimetres.
    const float at[3] = {-5.0f, 0.0f, 4.0f};
    for (int i = 0; i < 40; i++)
        drop(0, at, i);
    int x, y;
    window_point(at, &x, &y);
    y = H - 1 - y;
    scene();
    int blue = 0, red = 0;
    for (int dy = -8; dy <= 8; dy++)
        for (int dx = -8; dx <= 8; dx++) {
            Pixel p = pixel(x + dx, y + dy);
            // The margins leave the sky out of both counts: its blue is 26 above its red, short of
            // 60, and below its green, while its red is the lowest channel.
            blue += p.b > p.r + 60 && p.b > p.g + 40;
            red += p.r > p.b + 60 && p.r > p.g + 60;
        }
    EXPECT_GT(blue, 0) << "player 0's drops in blue about " << x << "," << y;
    EXPECT_EQ(red, 0);

    // Player 0's blue drops must be gone before player 1 bleeds at the same place. The camera has
    // not moved, so x and y still hold.
    wipe_blood();
    for (int i = 0; i < 40; i++)
        drop(1, at, i);
    scene();
    blue = red = 0;
    for (int dy = -8; dy <= 8; dy++)
        for (int dx = -8; dx <= 8; dx++) {
            Pixel p = pixel(x + dx, y + dy);
            blue += p.b > p.r + 60 && p.b > p.g + 40;
            red += p.r > p.b + 60 && p.r > p.g + 60;
        }
    EXPECT_GT(red, 0) << "player 1 bleeds the default blood";
    EXPECT_EQ(blue, 0);
    wipe_blood();
}

} // namespace
