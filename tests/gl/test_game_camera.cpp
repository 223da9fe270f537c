// The director's smart zoom in a replay: figures reaching past the window's
// edges push the camera out, figures small in its centre pull it in, each
// frame by the speed the last frames built up.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "camera.h"
#include "drawstuff.h"
#include "gl_fixture.h"
#include "kv_game.h"
#include "kv_game_camera.h"
#include "options.h"
#include "rules.h"
#include "string_util.h"
#include "struct.h"
#include "world.h"

namespace
{

const int W = 640, H = 480;

// The frame as the scene drawing runs it: the director places the camera
// inside the renderer's frame.
void step(int)
{
    set_camera(get_worldstate(), 0.97f);
}

class SmartZoom : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(gl.open("camera test", W, H, false));

        saved_options.keep({OPT_WIDTH, OPT_HEIGHT, OPT_SHADERS, OPT_GLEEINIT, OPT_SMARTCAM,
                            OPT_SMOOTHCAM, OPT_FOCUSCAM});
        options[OPT_SMOOTHCAM].value = 0;
        options[OPT_FOCUSCAM].value = 0;
        options[OPT_SMARTCAM].value = 1;
        ASSERT_NO_FATAL_FAILURE(kvtest::start_fixed_renderer(W, H));

        saved_history = get_num_history();
        set_num_history(512);
        init_world();
        game_rules_t rules;
        memset(&rules, 0, sizeof rules);
        init_game_rules(0, &rules);
        n_strncpyz(cur_mod, rules.mod, sizeof cur_mod);
        new_game(0, 0, &rules, 0);
        camera_mode = 0;
        get_gamestate()->replay_mode = 1;
        get_gamestate()->selected_player = 0;
    }
    void TearDown() override
    {
        get_gamestate()->replay_mode = 0;
        destroy_ode_world();
        set_num_history(saved_history);
        dsStopGraphics();
        saved_options.restore();
        for (int i = 0; i < 3; i++)
            lookat[i] = lookfrom[i] = 0.0f;
        gl.close();
    }
    // The orbit distance after each of n frames.
    static std::vector<float> distances(int n)
    {
        std::vector<float> out;
        dsFunctions fns = {};
        fns.step = step;
        for (int i = 0; i < n; i++) {
            dsDrawFrame(W, H, &fns, 0);
            out.push_back(camera_hyp);
        }
        return out;
    }
    static void expect_distances(const std::vector<float> &got, const std::vector<float> &want)
    {
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); i++)
            EXPECT_NEAR(got[i], want[i], 1e-4) << "frame " << i + 1;
    }

    kvtest::GlWindow gl;
    kvtest::SavedOptions saved_options;
    int saved_history = 0;
};

TEST_F(SmartZoom, FiguresPastTheEdgesPushTheCameraOut)
{
    get_gamerules()->engagedistance = 100;
    init_camera(get_worldstate(), 45);
    ASSERT_FLOAT_EQ(camera_hyp, 5.0f);
    // A hand far to the side of the view: well past the window's edge.
    const double side = 6 * 0.7071067811865476;
    dBodySetPosition(get_player(1)->body_ids[11], lookat[0] - side, lookat[1] + side, 1.0);
    // The speed grows by 0.005 per frame.
    expect_distances(distances(3), {5.005f, 5.015f, 5.030f});
}

TEST_F(SmartZoom, SmallFiguresInTheCentrePullTheCameraIn)
{
    get_gamerules()->engagedistance = 4000; // starts at 4000 / 200 + 6.5
    init_camera(get_worldstate(), 45);
    ASSERT_FLOAT_EQ(camera_hyp, 26.5f);
    expect_distances(distances(3), {26.495f, 26.485f, 26.470f});
}

} // namespace
