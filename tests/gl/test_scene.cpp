// A new game drawn by the fixed-function renderer: the dojo, both figures
// and their shadows under the sky colour, checked at the window positions
// of known bodies, with a screenshot left in the build's test output.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "camera.h"
#include "drawstuff.h"
#include "gl_fixture.h"
#include "kv_game.h"
#include "kv_math.h"
#include "options.h"
#include "palette.h"
#include "rules.h"
#include "screenshot.h"
#include "string_util.h"
#include "struct.h"
#include "world.h"
#include "ZudiColor.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace
{

const int W = 640, H = 480;

using kvtest::Pixel;

// The figures of the match as the scene drawing will draw them: every body
// and joint sphere in the player's colour, then their planar shadows.
void draw_figures(int type)
{
    for (int i = 0; i < get_worldstate()->num_players; i++) {
        player_t *p = get_player(i);
        set_color(p->color);
        for (int b = 0; b < NUM_BODIES; b++) {
            dGeomID g = p->body_geoms[b];
            const dReal *pos = dGeomGetPosition(g);
            const dReal *R = dGeomGetRotation(g);
            const double zero[3] = {0, 0, 0};
            switch (dGeomGetClass(g)) {
            case dBoxClass: {
                dVector3 sides;
                dGeomBoxGetLengths(g, sides);
                dsDrawBoxD(pos, zero, zero, R, sides, type, nullptr, nullptr, nullptr, false);
                break;
            }
            case dSphereClass:
                dsDrawSphereD(pos, zero, zero, R, (float)dGeomSphereGetRadius(g), type, nullptr,
                              nullptr, nullptr);
                break;
            case dCapsuleClass: {
                dReal radius, length;
                dGeomCapsuleGetParams(g, &radius, &length);
                dsDrawCappedCylinderD(pos, zero, zero, R, (float)length, (float)radius, type,
                                      nullptr, nullptr, nullptr);
                break;
            }
            }
        }
        for (int j = 0; j < NUM_JOINTS; j++) {
            double pos[3], R[12];
            dGeomID sphere = dGeomTransGet(p->joint_geoms[j], pos, R);
            const double zero[3] = {0, 0, 0};
            dsDrawSphereD(pos, zero, zero, R, (float)dGeomSphereGetRadius(sphere), type, nullptr,
                          nullptr, nullptr);
        }
    }
}

// The square dojo outline, as the scene drawing puts it on the floor.
void draw_dojo_outline()
{
    set_gamecolor(0);
    dsDrawSquare(1.0f, -0.1f, 0.01f, 45.0f, 1.0f, game_rules.dojosize * 0.01f);
}

void step(int)
{
    render->BeginAll();
    draw_dojo_outline();
    draw_figures(0);
    draw_figures(1);
    render->EndAll();
}

class SceneTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(gl.open("scene test", W, H, true));

        saved_options.keep({OPT_WIDTH, OPT_HEIGHT, OPT_SHADERS, OPT_GLEEINIT, OPT_BUMPMAPPING});
        ASSERT_NO_FATAL_FAILURE(kvtest::start_fixed_renderer(W, H));

        saved_history = get_num_history();
        set_num_history(512);
        init_world();
        game_rules_t rules;
        memset(&rules, 0, sizeof rules);
        init_game_rules(0, &rules);
        rules.dojotype = 0;
        rules.dojosize = 500;
        // As after an earlier match in the built-in world, so that the
        // rules given stand.
        n_strncpyz(cur_mod, rules.mod, sizeof cur_mod);
        new_game(0, 0, &rules, 0);
    }
    void TearDown() override
    {
        destroy_ode_world();
        set_num_history(saved_history);
        dsStopGraphics();
        saved_options.restore();
        for (int i = 0; i < 3; i++)
            lookat[i] = lookfrom[i] = 0.0f;
        gl.close();
    }

    static Pixel pixel(int x, int y_from_top) { return kvtest::window_pixel(x, y_from_top, H); }
    // The pixel under a world point, through the renderer's conversion.
    static Pixel pixel_at(const double *p)
    {
        double out[3];
        dsScreenCoords((float)p[0], (float)p[1], (float)p[2], out);
        return pixel((int)out[0], (int)out[1]);
    }
    static bool near_colour(Pixel p, const float *rgb, int tolerance = 3)
    {
        return std::abs(p.r - (int)(rgb[0] * 255 + 0.5f)) <= tolerance &&
               std::abs(p.g - (int)(rgb[1] * 255 + 0.5f)) <= tolerance &&
               std::abs(p.b - (int)(rgb[2] * 255 + 0.5f)) <= tolerance;
    }
    // A lit surface of colour c shows k c + s (1, 1, 1): the same hue, so
    // the pixel less its smallest channel points the way c does.
    static bool has_hue(Pixel p, const float *c)
    {
        float cm = std::min(c[0], std::min(c[1], c[2]));
        float pm = (float)std::min(p.r, std::min(p.g, p.b));
        float a[3] = {c[0] - cm, c[1] - cm, c[2] - cm};
        float b[3] = {p.r - pm, p.g - pm, p.b - pm};
        float la = sqrtf(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        float lb = sqrtf(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
        if (la == 0 || lb < 20)
            return false;
        return (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / (la * lb) > 0.95f;
    }
    static void shadow_point(const dReal *p, double *out)
    {
        out[0] = p[0] - p[2];
        out[1] = p[1] - 0.4 * p[2];
        out[2] = 0.0;
    }

    kvtest::GlWindow gl;
    kvtest::SavedOptions saved_options;
    int saved_history = 0;
};

TEST_F(SceneTest, NewGameShowsTheDojoBothFiguresAndTheirShadowsUnderTheSky)
{
    ASSERT_EQ(get_worldstate()->num_players, 2);
    // From the front left, above the figures: the shadows fall towards the
    // eye, in front of the figures.
    const float target[3] = {0.7f, -0.1f, 0.9f}, eye[3] = {-7.0f, -2.0f, 5.5f};
    for (int i = 0; i < 3; i++) {
        lookat[i] = target[i];
        lookfrom[i] = eye[i];
    }
    dsFunctions fns = {};
    fns.step = step;
    dsDrawFrame(W, H, &fns, 0);

    std::filesystem::path dir =
        std::filesystem::path(KV_TEST_RESOURCES).parent_path() / "test_output";
    std::filesystem::create_directories(dir);
    std::string shot = (dir / "new_game.bmp").string();
    EXPECT_EQ(screenshot_bmp(shot.c_str()), 0) << shot;

    const float *sky = zudiColor.background_color;
    const int bodies[] = {0, 4, 19, 20}; // head, groin, feet
    for (int i = 0; i < 2; i++) {
        player_t *p = get_player(i);
        const float *colour = get_color3f(p->color);
        for (int b : bodies) {
            Pixel at = pixel_at(dGeomGetPosition(p->body_geoms[b]));
            EXPECT_TRUE(has_hue(at, colour)) << "player " << i << " body " << b << " " << at;
            EXPECT_FALSE(near_colour(at, sky));
        }
        // The head's shadow on the floor along the light.
        double s[3];
        shadow_point(dGeomGetPosition(p->body_geoms[0]), s);
        const float shade[3] = {0.8f * background_color[0], 0.8f * background_color[1],
                                0.8f * background_color[2]};
        Pixel under = pixel_at(s);
        EXPECT_TRUE(near_colour(under, shade)) << "shadow of player " << i << " " << under;
    }
    // The figures' colours differ, so each body shows its own figure.
    EXPECT_FALSE(has_hue(pixel_at(dGeomGetPosition(get_player(0)->body_geoms[0])),
                         get_color3f(get_player(1)->color)));

    // Nothing stands above the figures, nor on the floor beyond them.
    EXPECT_TRUE(near_colour(pixel(W / 2, 2), sky)) << pixel(W / 2, 2);
    const double floor_point[3] = {3.0, 1.8, 0.0};
    EXPECT_TRUE(near_colour(pixel_at(floor_point), sky)) << pixel_at(floor_point);

    // The dojo's near edge, 2.5 from its centre, in the text colour.
    double edge[3] = {1.0 - 2.5, 1.5, 0.01}, out[3];
    dsScreenCoords((float)edge[0], (float)edge[1], (float)edge[2], out);
    const float *text = gamecolors[0].rgba;
    bool found = false;
    for (int dy = -2; dy <= 2 && !found; dy++)
        for (int dx = -2; dx <= 2 && !found; dx++)
            found = near_colour(pixel((int)out[0] + dx, (int)out[1] + dy), text, 6);
    EXPECT_TRUE(found) << "dojo edge near " << out[0] << ", " << out[1];
    const double centre[3] = {2.5, 1.5, 0.01};
    EXPECT_TRUE(near_colour(pixel_at(centre), sky)) << "an outline, not a floor";
}

} // namespace
