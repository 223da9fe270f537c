// The scene drawing under the fixed-function renderer, read back from the
// window: a selected joint in the colour of each joint state, the ghost
// where the ghost rows stand, and a new game drawn by the frame.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "beatdown.h"
#include "camera.h"
#include "drawstuff.h"
#include "gl_fixture.h"
#include "kv_displays_gui.h"
#include "kv_draw.h"
#include "kv_game.h"
#include "kv_game_camera.h"
#include "kv_math.h"
#include "options.h"
#include "palette.h"
#include "player_cache.h"
#include "rules.h"
#include "sdl.h"
#include "string_util.h"
#include "struct.h"
#include "world.h"
#include "ZudiColor.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace
{

const int W = 400, H = 300;

using kvtest::Pixel;

bool same(Pixel a, Pixel b, int tolerance = 3)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

std::function<void()> frame_body;
void step(int)
{
    if (frame_body)
        frame_body();
}

// A new game of two fighters in the built-in world, seen by the
// fixed-function renderer in a small window.
class SceneDrawTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(gl.open("scene drawing test", W, H, true));

        saved_options.keep({OPT_WIDTH,       OPT_HEIGHT,       OPT_SHADERS, OPT_GLEEINIT,
                            OPT_BUMPMAPPING, OPT_BODYTEXTURES, OPT_KAVO,    OPT_UKE,
                            OPT_P3,          OPT_P4,           OPT_BRUISE,  OPT_OBJ,
                            OPT_JOINTFLASH,  OPT_GRIP,         OPT_BLOOD,   OPT_FLUID,
                            OPT_KEYFRAMES,   OPT_PARTICLES,    OPT_TRAILS,  OPT_GHOSTENVOBJ});
        for (int id :
             {OPT_BUMPMAPPING, OPT_BODYTEXTURES, OPT_OBJ, OPT_JOINTFLASH, OPT_GRIP, OPT_BLOOD,
              OPT_FLUID, OPT_KEYFRAMES, OPT_PARTICLES, OPT_TRAILS, OPT_GHOSTENVOBJ})
            options[id].value = 0;
        for (int id : {OPT_KAVO, OPT_UKE, OPT_P3, OPT_P4, OPT_BRUISE})
            options[id].value = 1;
        saved_sky = zudiColor;
        zudiColor.background_color[0] = 0.2f;
        zudiColor.background_color[1] = 0.8f;
        zudiColor.background_color[2] = 0.3f;
        ASSERT_NO_FATAL_FAILURE(kvtest::start_fixed_renderer(W, H));

        saved_history = get_num_history();
        set_num_history(512);
        init_world();
        game_rules_t rules;
        memset(&rules, 0, sizeof rules);
        init_game_rules(0, &rules);
        rules.dojotype = 0;
        rules.dojosize = 500;
        n_strncpyz(cur_mod, rules.mod, sizeof cur_mod);
        new_game(0, 0, &rules, 0);
        for (int i = 0; i < MAX_PLAYERS; i++)
            memset(&get_player(i)->custom, 0, sizeof(custom_t));
        saved_gs = *get_gamestate();
        camera_mode = 0;
    }
    void TearDown() override
    {
        frame_body = nullptr;
        *get_gamestate() = saved_gs;
        get_worldstate()->ghost_mode = 0;
        destroy_ode_world();
        set_num_history(saved_history);
        dsStopGraphics();
        saved_options.restore();
        zudiColor = saved_sky;
        for (int i = 0; i < 3; i++)
            lookat[i] = lookfrom[i] = 0.0f;
        gl.close();
    }

    // One displayed frame seen from eye towards target; draw runs inside it.
    void frame(const float *eye, const float *target, std::function<void()> draw)
    {
        for (int i = 0; i < 3; i++) {
            lookfrom[i] = eye[i];
            lookat[i] = target[i];
        }
        frame_body = std::move(draw);
        dsFunctions fns = {};
        fns.step = step;
        dsDrawFrame(W, H, &fns, 0);
        frame_body = nullptr;
    }
    // A frame of the scene bracket alone.
    void scene(const float *eye, const float *target, std::function<void()> draw)
    {
        frame(eye, target, [&draw]() {
            render->BeginAll();
            draw();
            render->EndAll();
        });
    }
    static Pixel pixel(int x, int y_from_top) { return kvtest::window_pixel(x, y_from_top, H); }
    // Window position of a world point, through the renderer's conversion
    // (valid while the frame's camera is set).
    static void window_point(const float *p, int *x, int *y)
    {
        double out[3];
        dsScreenCoords(p[0], p[1], p[2], out);
        *x = (int)out[0];
        *y = (int)out[1];
    }
    static Pixel sky()
    {
        const float *c = zudiColor.background_color;
        return {(int)(c[0] * 255 + 0.5f), (int)(c[1] * 255 + 0.5f), (int)(c[2] * 255 + 0.5f)};
    }

    kvtest::GlWindow gl;
    kvtest::SavedOptions saved_options;
    ZudiColor saved_sky;
    gamestate_t saved_gs;
    int saved_history = 0;
};

// The pixels at three points of a sphere seen from the side: its centre and
// half a radius to either side along y.
struct Samples {
    Pixel centre, minus, plus;
};

TEST_F(SceneDrawTest, SelectedJointShowsTheColourOfEachJointState)
{
    // The abdomen joint splits its halves across y: from the side (+x) the
    // force half and the relax half lie left and right of its centre.
    const int j = 3;
    player_t *p = get_player(0);
    double pos[3], R[12];
    dGeomID sphere = dGeomTransGet(p->joint_geoms[j], pos, R);
    const float r = (float)dGeomSphereGetRadius(sphere);
    const float centre[3] = {(float)pos[0], (float)pos[1], (float)pos[2]};
    const float eye[3] = {centre[0] + 1.2f, centre[1], centre[2]};
    const float minus[3] = {centre[0], centre[1] - 0.5f * r, centre[2]};
    const float plus[3] = {centre[0], centre[1] + 0.5f * r, centre[2]};

    auto sample = [&]() {
        int x, y;
        Samples s;
        window_point(centre, &x, &y);
        s.centre = pixel(x, y);
        window_point(minus, &x, &y);
        s.minus = pixel(x, y);
        window_point(plus, &x, &y);
        s.plus = pixel(x, y);
        return s;
    };
    // The renderer's own shapes in the colours the joint must show, where
    // the joint is, turned as the body part that carries it: a sphere, or
    // two half spheres (force half of radius r, relax half of 0.8 r).
    const double zero[3] = {0, 0, 0};
    const dReal *body_R = dBodyGetRotation(p->body_ids[get_body_from_joint(j)]);
    auto reference = [&](const float *rgb, float radius) {
        scene(eye, centre, [&]() {
            dsSetColorAlpha(rgb[0], rgb[1], rgb[2], 1.0f);
            dsDrawSphereD(pos, zero, zero, body_R, radius, 0, nullptr, nullptr, nullptr);
        });
        return sample();
    };
    auto halves = [&](const float *force, int force_half, const float *relax, int relax_half) {
        scene(eye, centre, [&]() {
            dsSetColorAlpha(force[0], force[1], force[2], 1.0f);
            dsDrawSphereHalfD(pos, body_R, r, 0, force_half, nullptr, nullptr, nullptr);
            dsSetColorAlpha(relax[0], relax[1], relax[2], 1.0f);
            dsDrawSphereHalfD(pos, body_R, 0.8f * r, 0, relax_half, nullptr, nullptr, nullptr);
        });
        return sample();
    };
    auto joint = [&](int state, bool selected) {
        p->joint_states[j] = state;
        get_gamestate()->selected_player = selected ? 0 : -1;
        get_gamestate()->selected_joint = selected ? j : -1;
        scene(eye, centre, [&]() { draw_player_joints(get_worldstate(), p, 0, 0, 1.0f); });
        return sample();
    };
    float hold[3], relax[3], hold_sel[3], relax_sel[3];
    get_color(23, hold);
    get_color(21, relax);
    for (int k = 0; k < 3; k++) {
        hold_sel[k] = 0.7f + 0.3f * hold[k];
        relax_sel[k] = 0.7f + 0.3f * relax[k];
    }

    // Hold: one sphere in the lightened force colour; unselected it keeps
    // the plain colour, which the selection visibly changes.
    Samples held = joint(JOINT_STATE_HOLD, true);
    Samples held_ref = reference(hold_sel, r);
    EXPECT_TRUE(same(held.centre, held_ref.centre)) << held.centre << " " << held_ref.centre;
    EXPECT_FALSE(same(held.centre, sky(), 10));
    Samples plain = joint(JOINT_STATE_HOLD, false);
    Samples plain_ref = reference(hold, r);
    EXPECT_TRUE(same(plain.centre, plain_ref.centre)) << plain.centre << " " << plain_ref.centre;
    EXPECT_FALSE(same(plain_ref.centre, held_ref.centre, 10));

    // Relax: one smaller sphere in the lightened relax colour.
    Samples relaxed = joint(JOINT_STATE_RELAX, true);
    Samples relaxed_ref = reference(relax_sel, 0.9f * r);
    EXPECT_TRUE(same(relaxed.centre, relaxed_ref.centre))
        << relaxed.centre << " " << relaxed_ref.centre;
    EXPECT_FALSE(same(relaxed_ref.centre, held_ref.centre, 10));

    // Forward and back: the force half on one side, the relax half on the
    // other (halves 2 and 3 of the abdomen), swapped between the states.
    Samples forward = joint(JOINT_STATE_FORWARD, true);
    Samples forward_ref = halves(hold_sel, 2, relax_sel, 3);
    Samples back = joint(JOINT_STATE_BACK, true);
    Samples back_ref = halves(hold_sel, 3, relax_sel, 2);
    for (auto [got, want, name] : {std::make_tuple(forward, forward_ref, "forward"),
                                   std::make_tuple(back, back_ref, "back")}) {
        EXPECT_TRUE(same(got.minus, want.minus)) << name << " " << got.minus << " " << want.minus;
        EXPECT_TRUE(same(got.plus, want.plus)) << name << " " << got.plus << " " << want.plus;
    }
    EXPECT_FALSE(same(forward.minus, sky(), 10));
    EXPECT_FALSE(same(forward.plus, sky(), 10));
    // The two sides differ, and the states put them the other way round.
    EXPECT_FALSE(same(forward_ref.minus, forward_ref.plus, 6));
    EXPECT_FALSE(same(forward.minus, back.minus, 6));
    p->joint_states[j] = 0;
}

// What save_ghost_frame keeps of a geometry: position, quaternion, sizes.
void store_geom(dGeomID g, ghost_geom_t *out)
{
    const dReal *p = dGeomGetPosition(g);
    dQuaternion q;
    dGeomGetQuaternion(g, q);
    for (int k = 0; k < 3; k++)
        out->pos[k] = (float)p[k];
    for (int k = 0; k < 4; k++)
        out->quat[k] = (float)q[k];
    out->geom_class = dGeomGetClass(g);
    if (out->geom_class == dBoxClass) {
        dVector3 l;
        dGeomBoxGetLengths(g, l);
        for (int k = 0; k < 3; k++)
            out->sides[k] = (float)l[k];
    }
}

TEST_F(SceneDrawTest, GhostIsDrawnWhereTheGhostRowsStand)
{
    worldstate_t *ws = get_worldstate();
    const int n = ws->num_players;
    ASSERT_EQ(n, 2);
    // The ghost rows a turn ahead: two units further along x than their
    // fighters.
    for (int i = 0; i < n; i++) {
        player_t *g = get_player(n + i);
        for (int b = 0; b < NUM_BODIES; b++) {
            const dReal *p = dBodyGetPosition(g->body_ids[b]);
            dBodySetPosition(g->body_ids[b], p[0] + 2.0, p[1], p[2]);
        }
    }
    ghost_cache_frame saved[2] = {*get_ghost_cache(0), *get_ghost_cache(1)};
    for (int f = 0; f < 2; f++) {
        ghost_cache_frame *c = get_ghost_cache(f);
        for (int i = 0; i < n; i++) {
            player_t *g = get_player(n + i);
            for (int b = 0; b < NUM_BODIES; b++)
                store_geom(g->body_geoms[b], &c->body[i][b]);
            for (int j = 0; j < NUM_JOINTS; j++)
                store_geom(g->joint_geoms[j], &c->joint[i][j]);
        }
    }
    last_ghost_cache_frame = 1;
    ws->ghost_mode = 2;
    ws->ghost_length = 100;
    ws->ghost_position = 0;
    game_rules.ghostlength = 100;
    get_player(0)->custom.ghost_color = 2; // red
    get_player(1)->custom.ghost_color = 6;

    const float eye[3] = {3.0f, -6.0f, 1.5f}, target[3] = {3.0f, 0.0f, 1.0f};
    std::vector<Pixel> ghost_pixels, live_pixels;
    const int parts[] = {0, 2, 4, 17};
    scene(eye, target, [&]() {
        draw_player_ghosts(ws);
        for (int i = 0; i < n; i++) {
            for (int b : parts) {
                const dReal *g = dGeomGetPosition(get_player(n + i)->body_geoms[b]);
                const dReal *l = dGeomGetPosition(get_player(i)->body_geoms[b]);
                const float gp[3] = {(float)g[0], (float)g[1], (float)g[2]};
                const float lp[3] = {(float)l[0], (float)l[1], (float)l[2]};
                int x, y;
                window_point(gp, &x, &y);
                ghost_pixels.push_back(pixel(x, y));
                window_point(lp, &x, &y);
                live_pixels.push_back(pixel(x, y));
            }
        }
    });
    for (size_t k = 0; k < ghost_pixels.size(); k++) {
        // Half-transparent ghosts over the green sky, in their colours.
        EXPECT_FALSE(same(ghost_pixels[k], sky(), 20)) << k << " " << ghost_pixels[k];
        // Where the fighters stand the ghost pass drew nothing.
        EXPECT_TRUE(same(live_pixels[k], sky())) << k << " " << live_pixels[k];
    }
    // Player 0's ghost is red: red over the green sky.
    for (size_t k = 0; k < 4; k++)
        EXPECT_GT(ghost_pixels[k].r, ghost_pixels[k].g) << k << " " << ghost_pixels[k];

    // Ghost mode 0 shows none.
    ws->ghost_mode = 0;
    ghost_pixels.clear();
    live_pixels.clear();
    scene(eye, target, [&]() {
        draw_player_ghosts(ws);
        const dReal *g = dGeomGetPosition(get_player(n)->body_geoms[4]);
        const float gp[3] = {(float)g[0], (float)g[1], (float)g[2]};
        int x, y;
        window_point(gp, &x, &y);
        ghost_pixels.push_back(pixel(x, y));
    });
    EXPECT_TRUE(same(ghost_pixels[0], sky())) << ghost_pixels[0];
    *get_ghost_cache(0) = saved[0];
    *get_ghost_cache(1) = saved[1];
    last_ghost_cache_frame = 0;
}

// A display screen standing in for a menu panel: a filled square.
void menu_panel()
{
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    glColor4f(0.1f, 0.1f, 0.9f, 1.0f);
    glRecti(10, 10, 60, 40);
}

TEST_F(SceneDrawTest, NewGameDrawnByTheFrameShowsBothFigures)
{
    const float eye[3] = {-6.0f, -2.0f, 4.0f}, target[3] = {0.7f, -0.1f, 0.9f};
    const int parts[] = {0, 1, 4, 9, 19, 20};
    std::vector<Pixel> figure_pixels;
    std::vector<std::pair<int, int>> points;
    int saved_display = game_display;
    auto draw_frame = [&]() {
        figure_pixels.clear();
        points.clear();
        frame(eye, target, [&]() {
            // The camera of this frame was set when it began.
            for (int i = 0; i < 2; i++) {
                for (int b : parts) {
                    const dReal *g = dGeomGetPosition(get_player(i)->body_geoms[b]);
                    const float gp[3] = {(float)g[0], (float)g[1], (float)g[2]};
                    int x, y;
                    window_point(gp, &x, &y);
                    points.push_back({x, y});
                }
            }
            draw_all(&game_rules, &net_gameinfo);
        });
        for (auto &pt : points)
            figure_pixels.push_back(pixel(pt.first, pt.second));
    };

    game_display = 0;
    draw_frame();
    for (size_t k = 0; k < figure_pixels.size(); k++)
        EXPECT_FALSE(same(figure_pixels[k], sky(), 10))
            << "player " << k / 6 << " body " << parts[k % 6] << " " << figure_pixels[k];
    // Nothing in the sky above the figures.
    EXPECT_TRUE(same(pixel(W / 2, 2), sky())) << pixel(W / 2, 2);

    // A display with a screen of its own still shows the world under it,
    // with its screen drawn over it.
    void (*saved_draw)() = displays[16].draw;
    displays[16].draw = menu_panel;
    game_display = 16;
    draw_frame();
    displays[16].draw = saved_draw;
    game_display = saved_display;
    for (size_t k = 0; k < figure_pixels.size(); k++)
        EXPECT_FALSE(same(figure_pixels[k], sky(), 10)) << k << " " << figure_pixels[k];
    Pixel panel = pixel(30, 25);
    EXPECT_TRUE(same(panel, Pixel{26, 26, 230}, 4)) << panel;

    // A display without the world: only its screen, not the figures.
    displays[2].draw = menu_panel;
    game_display = 2;
    draw_frame();
    displays[2].draw = nullptr;
    game_display = saved_display;
    for (size_t k = 0; k < figure_pixels.size(); k++)
        EXPECT_TRUE(same(figure_pixels[k], sky())) << k << " " << figure_pixels[k];
    EXPECT_TRUE(same(pixel(30, 25), Pixel{26, 26, 230}, 4)) << pixel(30, 25);
}

// The emote of a fighter follows its head with the altimeter off (its
// default); a fighter without an emote keeps the position it had.
TEST_F(SceneDrawTest, EmotesFollowTheHeadsWithTheAltimeterOff)
{
    const float eye[3] = {-6.0f, -2.0f, 4.0f}, target[3] = {0.7f, -0.1f, 0.9f};
    saved_options.keep({OPT_ALTIMETER});
    options[OPT_ALTIMETER].value = 0;
    game_display = 0;
    player_t *talking = get_player(1), *silent = get_player(0);
    n_strncpyz(talking->emote, "hi", sizeof talking->emote);
    silent->emote[0] = 0;
    for (int k = 0; k < 3; k++)
        talking->emote_screen_pos[k] = silent->emote_screen_pos[k] = -7;
    double want[3] = {0, 0, 0};
    frame(eye, target, [&]() {
        draw_all(&game_rules, &net_gameinfo);
        const dReal *head = dBodyGetPosition(talking->body_ids[0]);
        dsScreenCoords((float)head[0], (float)head[1], (float)(head[2] + 0.5), want);
    });
    talking->emote[0] = 0;
    EXPECT_GT(want[0], 0);
    // The window position; the depth depends on the projection of the
    // moment, which the frame changes after the scene.
    for (int k = 0; k < 2; k++)
        EXPECT_NEAR(talking->emote_screen_pos[k], want[k], 1e-6) << k;
    for (int k = 0; k < 3; k++)
        EXPECT_EQ(silent->emote_screen_pos[k], -7) << k;
}

// A display id outside the table (a script may set any) draws the scene
// bracket as a display without the world, reading nothing past the table.
TEST_F(SceneDrawTest, DisplayIdsOutsideTheTableDrawTheSceneBracket)
{
    const float eye[3] = {-6.0f, -2.0f, 4.0f}, target[3] = {0.7f, -0.1f, 0.9f};
    int saved_display = game_display;
    for (int id : {-1, NUM_DISPLAYS, 100000}) {
        game_display = id;
        scene(eye, target, []() {});
        EXPECT_TRUE(same(pixel(W / 2, 2), sky())) << id << " " << pixel(W / 2, 2);
    }
    game_display = saved_display;
}

} // namespace
