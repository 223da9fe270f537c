// The controls with a renderer: the camera keys, and a click at the window
// position where a joint is drawn.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstring>
#include <vector>

#include "beatdown.h"
#include "camera.h"
#include "camera_keyframe.h"
#include "drawstuff.h"
#include "game.h"
#include "gl_fixture.h"
#include "kv_game.h"
#include "kv_game_camera.h"
#include "kv_math.h"
#include "options.h"
#include "render.h"
#include "rules.h"
#include "sdl.h"
#include "struct.h"
#include "test_util.h"
#include "world.h"

namespace
{

const int W = 640, H = 480;

class ControlsGl : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(gl.open("controls test", W, H, false));
        saved_options.keep({OPT_WIDTH, OPT_HEIGHT, OPT_SHADERS, OPT_GLEEINIT, OPT_BUMPMAPPING});
        ASSERT_NO_FATAL_FAILURE(kvtest::start_fixed_renderer(W, H));

        saved_history = get_num_history();
        set_num_history(512);
        init_world();
        gamestate.replay_mode = 0;
        gamestate.game_type = 0;
        cur_mod[0] = 0;
        init_game_rules(0, &cfg_game_rules);
        game_display = 0;
        camera_mode = 0;
        camera_cache_mode = 0;
        hit_button_newgame();
    }
    void TearDown() override
    {
        destroy_ode_world();
        set_num_history(saved_history);
        dsStopGraphics();
        saved_options.restore();
        for (int i = 0; i < 3; i++)
            lookat[i] = lookfrom[i] = 0.0f;
        camera_mode = 0;
        camera_cache_mode = 0;
        SDL_SetModState(KMOD_NONE);
        gl.close();
    }
    static void key(int sym, int scancode, int mod = 0)
    {
        client_command(ws, sym, scancode, mod, 1);
        client_command(ws, sym, scancode, mod, 0);
    }
    static float fov() { return render->fov; }

    kvtest::GlWindow gl;
    kvtest::SavedOptions saved_options;
    int saved_history = 0;
};

TEST_F(ControlsGl, CameraKeysSwitchTheCameraModeAndTheFieldOfView)
{
    struct Case {
        int key;
        bool shift;
        int mode;
        float fov;
    };
    const Case cases[] = {
        {SDLK_3, false, 1, 90}, {SDLK_4, false, 2, 90}, {SDLK_2, false, 3, 50},
        {SDLK_2, true, 4, 50},  {SDLK_2, true, 5, 50},  {SDLK_2, true, 4, 50},
        {SDLK_1, false, 0, 50}, {SDLK_4, false, 2, 90}, {SDLK_2, true, 4, 50},
    };
    for (const Case &c : cases) {
        // Shift of these keys is asked of the live state.
        SDL_SetModState(c.shift ? KMOD_LSHIFT : KMOD_NONE);
        key(c.key, SDL_SCANCODE_1 + (c.key - SDLK_1), c.shift ? KMOD_LSHIFT : 0);
        EXPECT_EQ(camera_mode, c.mode) << (char)c.key << (c.shift ? " with Shift" : "");
        EXPECT_EQ(fov(), c.fov) << (char)c.key << (c.shift ? " with Shift" : "");
    }
    SDL_SetModState(KMOD_NONE);

    // 5 plays the keyframe path and stops it; a camera key leaves it.
    key(SDLK_5, SDL_SCANCODE_5);
    EXPECT_EQ(camera_cache_mode, 3);
    EXPECT_EQ(camera_mode, 0);
    key(SDLK_5, SDL_SCANCODE_5);
    EXPECT_EQ(camera_cache_mode, 0);
    key(SDLK_5, SDL_SCANCODE_5);
    key(SDLK_3, SDL_SCANCODE_3);
    EXPECT_EQ(camera_cache_mode, 0);
    EXPECT_EQ(camera_mode, 1);
    // i arms the recording for the next rewind.
    key(SDLK_i, SDL_SCANCODE_I);
    EXPECT_EQ(camera_cache_mode, 1);

    // 7 and 6 watch players 1 and 0, which become the selected player.
    key(SDLK_7, SDL_SCANCODE_7);
    EXPECT_EQ(camera_mode, 7);
    EXPECT_EQ(gamestate.selected_player, 1);
    key(SDLK_6, SDL_SCANCODE_6);
    EXPECT_EQ(camera_mode, 7);
    EXPECT_EQ(gamestate.selected_player, 0);
}

TEST_F(ControlsGl, AClickWhereAJointIsDrawnChangesThatJoint)
{
    // From the front left, above the figures.
    const float target[3] = {0.7f, -0.1f, 0.9f}, eye[3] = {-7.0f, -2.0f, 5.5f};
    for (int i = 0; i < 3; i++) {
        lookat[i] = target[i];
        lookfrom[i] = eye[i];
    }
    dsFunctions fns = {};
    dsDrawFrame(W, H, &fns, 0);

    // The neck of player 0, where the renderer puts it on the screen.
    double pos[3], R[12], screen[3];
    dGeomTransGet(get_player(0)->joint_geoms[0], pos, R);
    dsScreenCoords((float)pos[0], (float)pos[1], (float)pos[2], screen);
    int x = (int)screen[0], y = (int)screen[1];
    ASSERT_GT(x, 0);
    ASSERT_LT(x, W);
    ASSERT_GT(y, 0);
    ASSERT_LT(y, H);

    double from[3], to[3];
    dsWorldCoords((float)x, (float)y, from, to);
    pick(0, 0, from, to, x, y);
    EXPECT_EQ(gamestate.selected_joint, 0);
    pick(0, 1, from, to, x, y);
    EXPECT_EQ(get_player(0)->joint_states[0], JOINT_STATE_FORWARD);
    // A step beside the figures finds nothing and clears the selection.
    dsWorldCoords(2.0f, 2.0f, from, to);
    pick(0, 1, from, to, 2, 2);
    EXPECT_EQ(gamestate.selected_player, -1);
}

} // namespace
