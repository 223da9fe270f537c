// A new match drawn by the shader renderer: the floor, both figures and the
// sky's gradient at chosen pixels, against the same view with no match
// objects drawn (llvmpipe's rounding allowed for).
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <ode/ode.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "camera.h"
#include "drawstuff.h"
#include "gl_fixture.h"
#include "kv_draw.h"
#include "kv_game.h"
#include "kv_game_camera.h"
#include "match_fixture.h"
#include "options.h"
#include "rules.h"
#include "sdl.h"
#include "shader_fixture.h"
#include "struct.h"
#include "world.h"
#include "ZudiColor.h"

namespace
{

const int W = 320, H = 240;
using kvtest::Pixel;

int distance(Pixel a, Pixel b)
{
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

std::function<void()> frame_body;
void step(int)
{
    if (frame_body)
        frame_body();
}

TEST(ShaderMatchPixels, FloorFiguresAndSkyOfANewMatch)
{
    kvtest::GlWindow gl;
    ASSERT_NO_FATAL_FAILURE(gl.open("shader match pixels", W, H, true));
    kvtest::SavedOptions saved;
    saved.keep({OPT_WIDTH, OPT_HEIGHT, OPT_SHADERS, OPT_GLEEINIT, OPT_BLOOD, OPT_FLUID,
                OPT_TRAILS, OPT_PARTICLES, OPT_DEPTHOFFIELD});
    for (int id : {OPT_BLOOD, OPT_FLUID, OPT_TRAILS, OPT_PARTICLES, OPT_DEPTHOFFIELD})
        options[id].value = 0;
    const ZudiColor saved_shader = zudiColor;
    kvtest::ResourcesView view;
    kvtest::ChangeDir in_view{view.path()};
    options[OPT_WIDTH].value = W;
    options[OPT_HEIGHT].value = H;
    options[OPT_GLEEINIT].value = 1;
    options[OPT_SHADERS].value = 1;
    dsStartGraphics();
    dsInit();
    ASSERT_EQ(options[OPT_SHADERS].value, 1) << "the renderer fell back";
    zudiColor.sky_on = true;
    render->InitSky();

    const int saved_history = get_num_history();
    set_num_history(512);
    init_world();
    game_rules_t rules;
    kvtest::fresh_local_rules(&rules);
    new_game(0, 0, &rules, 0);
    const int saved_display = game_display;
    game_display = 0;
    camera_mode = 0;

    // From the side, the fighters in the middle, the horizon above them.
    const float eye[3] = {-6.0f, -2.0f, 2.0f}, target[3] = {0.7f, -0.1f, 1.2f};
    const int torso = 1;
    int figure_x[2], figure_y[2];
    auto frame = [&](bool match) {
        for (int i = 0; i < 3; i++) {
            lookfrom[i] = eye[i];
            lookat[i] = target[i];
        }
        frame_body = [&]() {
            for (int p = 0; p < 2; p++) {
                const dReal *g = dGeomGetPosition(get_player(p)->body_geoms[torso]);
                double out[3];
                dsScreenCoords((float)g[0], (float)g[1], (float)g[2], out);
                figure_x[p] = (int)out[0];
                figure_y[p] = (int)out[1];
            }
            if (match) {
                draw_all(&game_rules, &net_gameinfo);
            } else {
                render->BeginAll();
                render->EndAll();
            }
        };
        dsFunctions fns = {};
        fns.step = step;
        dsDrawFrame(W, H, &fns, 0);
        frame_body = nullptr;
        glFinish();
    };
    auto px = [](int x, int y) { return kvtest::window_pixel(x, y, H); };
    // Floor near the bottom left, away from the figures, their shadows and
    // mirror images; sky at the top left (clear of the HUD's counter) and in
    // the light band over the horizon.
    struct Spot {
        const char *what;
        int x, y;
    } spots[] = {
        {"floor corner", 4, H - 4}, {"floor", W / 5, H - 4},
        {"sky top", 20, 4},         {"sky horizon", 20, 96},
    };
    frame(false);
    std::vector<Pixel> empty;
    for (const Spot &s : spots)
        empty.push_back(px(s.x, s.y));
    const Pixel empty_figure[2] = {px(figure_x[0], figure_y[0]), px(figure_x[1], figure_y[1])};
    frame(true);

    for (size_t k = 0; k < empty.size(); k++)
        EXPECT_LE(distance(px(spots[k].x, spots[k].y), empty[k]), 12)
            << spots[k].what << " " << px(spots[k].x, spots[k].y) << " empty " << empty[k];
    // The sky has a gradient and the floor is neither sky nor clear colour.
    EXPECT_GT(distance(empty[2], empty[3]), 12) << empty[2] << " " << empty[3];
    EXPECT_GT(distance(empty[0], empty[2]), 30) << empty[0] << " " << empty[2];
    const float *bg = zudiColor.background_color;
    const Pixel clear = {(int)(bg[0] * 255), (int)(bg[1] * 255), (int)(bg[2] * 255)};
    EXPECT_GT(distance(empty[0], clear), 9) << empty[0];
    EXPECT_GT(distance(empty[2], clear), 9) << "no sky drawn: " << empty[2];
    // Each fighter's torso stands where the empty view showed floor or sky.
    for (int p = 0; p < 2; p++) {
        ASSERT_TRUE(figure_x[p] >= 0 && figure_x[p] < W && figure_y[p] >= 0 && figure_y[p] < H)
            << "player " << p << " off the window";
        const Pixel at = px(figure_x[p], figure_y[p]);
        EXPECT_GT(distance(at, empty_figure[p]), 30)
            << "player " << p << " " << at << " empty " << empty_figure[p];
    }
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);

    game_display = saved_display;
    destroy_ode_world();
    set_num_history(saved_history);
    dsStopGraphics();
    zudiColor = saved_shader;
    saved.restore();
    for (int i = 0; i < 3; i++)
        lookat[i] = lookfrom[i] = 0.0f;
    gl.close();
}

} // namespace
