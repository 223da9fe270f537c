// Drawing never touches the physics: the same turn played out and drawn
// through each renderer, with every drawn effect on, ends with every body
// where the other renderer's run left it.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <ode/ode.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "camera.h"
#include "drawstuff.h"
#include "ghost.h"
#include "gl_fixture.h"
#include "kv_draw.h"
#include "kv_game_camera.h"
#include "match_fixture.h"
#include "sdl.h"
#include "shader_fixture.h"

namespace
{

const int W = 320, H = 200;

void draw_step(int)
{
    draw_all(&game_rules, &net_gameinfo);
}

using Bodies = std::vector<std::array<double, 3>>;

// The positions are copied because ODE hands back a pointer into the body itself, which later
// steps overwrite and the end of the world frees. They run fighter by fighter, so body b of
// fighter p is at index p * NUM_BODIES + b.
Bodies bodies()
{
    Bodies where;
    for (int p = 0; p < 2; p++)
        for (int b = 0; b < NUM_BODIES; b++) {
            const dReal *x = dBodyGetPosition(get_player(p)->body_ids[b]);
            where.push_back({x[0], x[1], x[2]});
        }
    return where;
}

// Where each body of both fighters is after the turn; *start where they
// were before it.
Bodies play_and_draw(int shaders, Bodies *start)
{
    options[OPT_WIDTH].value = W;
    options[OPT_HEIGHT].value = H;
    options[OPT_GLEEINIT].value = 1;
    options[OPT_SHADERS].value = shaders;
    dsStartGraphics();
    dsInit();
    // A changed option here means that another renderer runs than the one asked for, so the two
    // runs could agree without comparing anything.
    EXPECT_EQ(options[OPT_SHADERS].value, shaders) << "the renderer fell back";

    const int saved_history = get_num_history();
    set_num_history(512);
    init_world();
    game_rules_t rules;
    kvtest::fresh_local_rules(&rules);
    rules.numplayers = 2;
    new_game(0, 0, &rules, 0);
    remove_ghost();
    get_worldstate()->game_paused = 0;
    game_display = 0;
    camera_mode = 0;
    const float eye[3] = {0, -4, 2}, target[3] = {0, 0, 1};
    for (int i = 0; i < 3; i++) {
        lookfrom[i] = eye[i];
        lookat[i] = target[i];
    }
    // Both fighters throw themselves at each other.
    set_all_mussle_state(0, 1);
    set_all_mussle_state(1, 2);
    *start = bodies();
    dsFunctions fns = {};
    fns.step = draw_step;
    // Each pass steps first and draws after, so whatever one frame disturbs is carried into the
    // next step. The last frame is also drawn before the positions are read, so its effect counts
    // too.
    for (int frame = 0; frame < 30; frame++) {
        step_game(0);
        dsDrawFrame(W, H, &fns, 0);
    }
    // Read while the world still exists; the bodies are gone after the next call.
    const Bodies where = bodies();
    destroy_ode_world();
    set_num_history(saved_history);
    dsStopGraphics();
    return where;
}

TEST(RenderersSameMatch, DrawingNeverMovesTheFigures)
{
    kvtest::GlWindow gl;
    ASSERT_NO_FATAL_FAILURE(gl.open("same match test", W, H, true));
    kvtest::SavedOptions saved;
    saved.keep({OPT_WIDTH, OPT_HEIGHT, OPT_SHADERS, OPT_GLEEINIT, OPT_RAYTRACING, OPT_FLUID,
                OPT_BLOOD, OPT_BLOODSTAINS, OPT_REFLECTION, OPT_DEPTHOFFIELD, OPT_TRAILS});
    for (int id : {OPT_RAYTRACING, OPT_FLUID, OPT_BLOOD, OPT_BLOODSTAINS, OPT_REFLECTION,
                   OPT_DEPTHOFFIELD, OPT_TRAILS})
        options[id].value = 1;
    kvtest::ResourcesView view;
    kvtest::ChangeDir in_view{view.path()};

    Bodies start;
    const Bodies fixed = play_and_draw(0, &start);
    const Bodies shader = play_and_draw(1, &start);
    ASSERT_EQ(fixed.size(), shader.size());
    double moved = 0;
    for (size_t i = 0; i < fixed.size(); i++) {
        // The comparison is exact, with no tolerance: a difference in the last bit of one
        // coordinate fails the test.
        for (int a = 0; a < 3; a++)
            EXPECT_EQ(fixed[i][a], shader[i][a]) << "body " << i << " axis " << a;
        // Only height counts here, axis 2: the largest rise or fall among the bodies. Figures that
        // stayed in their starting pose would match in both runs, so a change above 0.05 is
        // required below.
        moved = std::max(moved, std::abs(fixed[i][2] - start[i][2]));
    }
    EXPECT_GT(moved, 0.05) << "the turn moved nothing: the comparison shows nothing";
    saved.restore();
    gl.close();
}

} // namespace
