// Hair tubes, flames and the item objects on the figures under the
// fixed-function renderer, read back from the window.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>

#include <ode/ode.h>

#include <guichan/actionevent.hpp>
#include <guichan/widgets/container.hpp>

#include "BoolFuncDisable.h"
#include "BoolFuncEnable.h"
#include "camera.h"
#include "custom_params.h"
#include "drawstuff.h"
#include "drawstuff_slots.h"
#include "gl_fixture.h"
#include "gui/flameforge.h"
#include "gui/hairmaker.h"
#include "hair.h"
#include "kv_custom.h"
#include "kv_draw.h"
#include "kv_game.h"
#include "kv_particle.h"
#include "match_fixture.h"
#include "options.h"
#include "palette.h"
#include "rules.h"
#include "player_customs.h"
#include "sdl.h"
#include "string_util.h"
#include "struct.h"
#include "test_util.h"
#include "texture.h"
#include "tga.h"
#include "TinyOBJ.h"
#include "world.h"
#include "ZudiColor.h"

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

class EffectsDrawTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(gl.open("effects drawing test", W, H, true));
        saved_options.keep({OPT_WIDTH, OPT_HEIGHT, OPT_SHADERS, OPT_GLEEINIT, OPT_BUMPMAPPING,
                            OPT_KAVO, OPT_UKE, OPT_P3, OPT_P4, OPT_OBJ, OPT_HAIR, OPT_PARTICLES,
                            OPT_REFLECTION, OPT_EFFECTS, OPT_TRAILS});
        for (int id : {OPT_BUMPMAPPING, OPT_REFLECTION})
            options[id].value = 0;
        for (int id : {OPT_KAVO, OPT_UKE, OPT_P3, OPT_P4, OPT_OBJ, OPT_HAIR, OPT_PARTICLES})
            options[id].value = 1;
        saved_sky = zudiColor;
        zudiColor.background_color[0] = 0.2f;
        zudiColor.background_color[1] = 0.2f;
        zudiColor.background_color[2] = 0.8f;
        ASSERT_NO_FATAL_FAILURE(kvtest::start_fixed_renderer(W, H));
        init_world();
        game_rules_t rules;
        memset(&rules, 0, sizeof rules);
        init_game_rules(0, &rules);
        rules.dojosize = 500;
        new_game(0, 0, &rules, 0);
        // The new game's item loaders finish before the tests set items.
        ASSERT_NO_FATAL_FAILURE(finish_loaders());
        for (int i = 0; i < MAX_PLAYERS; i++)
            memset(&get_player(i)->custom, 0, sizeof(custom_t));
        n_strncpyz(get_player(0)->nick, "kavo", sizeof get_player(0)->nick);
        n_strncpyz(get_player(1)->nick, "uke", sizeof get_player(1)->nick);
        saved_hairs = hairs;
        hairs = new Hair[4];
        BoolFuncs[0] = new BoolFuncDisable();
        BoolFuncs[1] = new BoolFuncEnable();
    }
    void TearDown() override
    {
        frame_body = nullptr;
        delete[] hairs;
        hairs = saved_hairs;
        for (BoolFunc *&b : BoolFuncs) {
            delete b;
            b = nullptr;
        }
        particle_enable();
        destroy_ode_world();
        dsStopGraphics();
        saved_options.restore();
        zudiColor = saved_sky;
        for (int i = 0; i < 3; i++)
            lookat[i] = lookfrom[i] = 0.0f;
        gl.close();
    }

    // What the frames do once item loaders have started: the workers end,
    // every queued model and texture is handed over (a frame hands over
    // what its time budget allows) and the jobs' findings are applied.
    void finish_loaders()
    {
        join_customs_threads();
        for (int i = 0; i < 200 && (dsObjQueueSize() || texture_queue_size()); i++)
            dsLoadAsyncGraphics();
        dsLoadAsyncGraphics();
        ASSERT_EQ(dsObjQueueSize(), 0);
    }
    // One frame of the scene bracket seen from eye towards target.
    void scene(const float *eye, const float *target, std::function<void()> draw)
    {
        for (int i = 0; i < 3; i++) {
            lookfrom[i] = eye[i];
            lookat[i] = target[i];
        }
        frame_body = [&draw]() {
            render->BeginAll();
            draw();
            render->EndAll();
        };
        dsFunctions fns = {};
        fns.step = step;
        dsDrawFrame(W, H, &fns, 0);
        frame_body = nullptr;
    }
    // The whole window as RGB rows.
    std::vector<unsigned char> grab()
    {
        std::vector<unsigned char> px(W * H * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, px.data());
        return px;
    }
    // The pixel of a world point in the frame just drawn (same camera).
    Pixel at(const float *p)
    {
        double out[3];
        dsScreenCoords(p[0], p[1], p[2], out);
        return kvtest::window_pixel((int)out[0], (int)out[1], H);
    }
    static Pixel sky() { return {51, 51, 204}; }
    void body_pos(int player, int part, float out[3])
    {
        const dReal *p = dBodyGetPosition(get_player(player)->body_ids[part]);
        for (int i = 0; i < 3; i++)
            out[i] = (float)p[i];
    }

    kvtest::GlWindow gl;
    kvtest::SavedOptions saved_options;
    ZudiColor saved_sky;
    Hair *saved_hairs = nullptr;
};

TEST_F(EffectsDrawTest, HairTubesShowAboveTheHeadAndGoWithTheHairOption)
{
    custom_t &c = get_player(0)->custom;
    custom_hair_t &h = c.hair_slots[0];
    for (int i = 0; i < HAIR_SETTINGS; i++)
        set_hair_setting(&h, i, (int)hair_settings[i].def);
    set_hair_setting(&h, 1, 1);  // rigid: it stands where the head says
    set_hair_setting(&h, 3, 90); // straight up from the crown
    set_hair_setting(&h, 13, 0); // plain colour
    set_hair_setting(&h, 7, 60);
    set_hair_setting(&h, 8, 50);
    c.hair_color = 3; // dark red
    hairs[0].startup(0, 5, 26);
    hairs[0].step(false);
    const HairPoint *pt = hairs[0].getHairPoints();
    float head[3];
    body_pos(0, 0, head);
    // The root lies on the head's surface and the tube runs up from it.
    const float mid[3] = {(pt[2].pos[0] + pt[3].pos[0]) / 2, (pt[2].pos[1] + pt[3].pos[1]) / 2,
                          (pt[2].pos[2] + pt[3].pos[2]) / 2};
    ASSERT_GT(mid[2], head[2]);
    const float eye[3] = {head[0] + 4.0f, head[1], head[2] + 0.5f};
    Pixel p;
    scene(eye, head, [&] { draw_player_items(true, true); });
    p = at(mid);
    EXPECT_FALSE(same(p, sky(), 20)) << p;
    EXPECT_GT(p.r, p.b) << p;

    // Objects only: no hair, and the option is as it was.
    scene(eye, head, [&] { draw_player_items(true, false); });
    p = at(mid);
    EXPECT_TRUE(same(p, sky())) << p;
    EXPECT_EQ(options[OPT_HAIR].value, 1);
    options[OPT_HAIR].value = 0;
    scene(eye, head, [&] { draw_player_items(true, true); });
    p = at(mid);
    EXPECT_TRUE(same(p, sky())) << p;
    EXPECT_EQ(options[OPT_HAIR].value, 0);
}

TEST_F(EffectsDrawTest, WithoutEitherHairTextureTheLoaderSaysSoAndTheHairStillDraws)
{
    kvtest::TempDir dir;
    kvtest::ChangeDir cd(dir.path());
    custom_hair_t &h = get_player(0)->custom.hair_slots[0];
    set_hair_setting(&h, 0, 1);
    set_hair_setting(&h, 1, 8);
    testing::internal::CaptureStderr();
    hairs[0].startup(0, 5, 26);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("failed to load custom/kavo/hair.tga\n"), std::string::npos) << err;
    EXPECT_EQ(hairs[0].mode, 5);
}

TEST_F(EffectsDrawTest, FlamesShowTheirColourAtTheirBodyPartAndNothingWhenSwitchedOff)
{
    ASSERT_TRUE(particle_textures[0]);
    ASSERT_TRUE(particle_textures[0]->loadTexture("custom/uke", "flame", 0, 0, -1));
    dsLoadAsyncGraphics();
    custom_flame_t &f = get_player(0)->custom.flame_items[0];
    for (int i = 0; i < FLAME_PARAMS; i++)
        set_flame(&f, i, flames[i].def);
    const std::pair<int, float> red[] = {{0, 0},    {3, 1},  {4, 0},  {5, 255},  {6, 0},  {7, 0},
                                         {10, 255}, {11, 0}, {12, 0}, {20, 100}, {33, 0}, {21, 20}};
    for (auto &kv : red)
        set_flame(&f, kv.first, kv.second);
    for (int i = 0; i < 10; i++)
        particle_update();
    ASSERT_EQ(have_active_particles, 1);
    ASSERT_GT(particles[0].GetGroupCount(), 50u);
    float head[3];
    body_pos(0, 0, head);
    const float eye[3] = {head[0] + 4.0f, head[1], head[2] + 0.5f};
    scene(eye, head, [] { particle_draw(); });
    Pixel p = at(head);
    EXPECT_GT(p.r, sky().r + 60) << p;
    // Another player's part shows none of it.
    float other[3];
    body_pos(1, 0, other);
    scene(eye, head, [] { particle_draw(); });
    EXPECT_TRUE(same(at(other), sky(), 3)) << at(other);

    // Switched off: neither stepped nor drawn.
    particle_disable();
    particle_update();
    EXPECT_EQ(have_active_particles, 0);
    scene(eye, head, [] { particle_draw(); });
    EXPECT_TRUE(same(at(head), sky())) << at(head);
}

// The flame editor's sliders drive the flame the figure shows.
TEST_F(EffectsDrawTest, MovingAFlameEditorSliderChangesTheFlameDrawn)
{
    ASSERT_TRUE(particle_textures[0]);
    ASSERT_TRUE(particle_textures[0]->loadTexture("custom/uke", "flame", 0, 0, -1));
    dsLoadAsyncGraphics();
    gcn::Container top;
    FlameForge forge(&top);
    forge.open();
    auto slide = [&](int param, double value) {
        forge.getSlider(param)->setValue(value);
        forge.action(gcn::ActionEvent(forge.getSlider(param), std::to_string(param)));
    };
    const std::pair<int, double> red[] = {{3, 1},  {4, 0},  {5, 255},  {6, 0},  {7, 0},  {10, 255},
                                          {11, 0}, {12, 0}, {20, 100}, {33, 0}, {21, 20}};
    for (auto &kv : red)
        slide(kv.first, kv.second);
    // The part farthest from the head, where the flame goes next.
    float head[3], part[3];
    body_pos(0, 0, head);
    int far_part = 1;
    float far_d = 0;
    for (int b = 1; b < 21; b++) {
        body_pos(0, b, part);
        const float d = std::hypot(part[0] - head[0], part[1] - head[1], part[2] - head[2]);
        if (d > far_d) {
            far_d = d;
            far_part = b;
        }
    }
    body_pos(0, far_part, part);
    auto look_at = [&](const float *p) {
        const float eye[3] = {p[0] + 4.0f, p[1], p[2] + 0.5f};
        scene(eye, p, [] { particle_draw(); });
        return at(p);
    };
    for (int i = 0; i < 10; i++)
        particle_update();
    EXPECT_GT(look_at(head).r, sky().r + 60) << look_at(head);
    EXPECT_TRUE(same(look_at(part), sky(), 3)) << look_at(part);

    slide(0, far_part);
    EXPECT_EQ(get_player(0)->custom.flame_items[0].raw[0], far_part);
    for (int i = 0; i < 10; i++)
        particle_update();
    Pixel p = look_at(part);
    EXPECT_GT(p.r, sky().r + 60) << p;
    EXPECT_LT(p.b, p.r) << p;
    forge.close();
}

// "Update All" moves every slot's hair and the figure shows it at once.
TEST_F(EffectsDrawTest, HairEditorUpdateAllRedrawsTheHair)
{
    custom_t &c = get_player(0)->custom;
    for (int s = 0; s < 2; s++) {
        custom_hair_t &h = c.hair_slots[s];
        for (int i = 0; i < HAIR_SETTINGS; i++)
            set_hair_setting(&h, i, (int)hair_settings[i].def);
        set_hair_setting(&h, 3, 90); // straight up from the crown
        set_hair_setting(&h, 13, 0); // plain colour
        set_hair_setting(&h, 7, 60);
        set_hair_setting(&h, 8, 50);
    }
    c.hair_color = 3;
    // The strands stay where their start put them until the hair restarts.
    hairs[0].startup(0, 5, 26);
    auto middle = [](int slot, float out[3]) {
        const HairPoint *pt = hairs[0].getHairPoints() + slot * Hair::RES_X;
        for (int i = 0; i < 3; i++)
            out[i] = (pt[2].pos[i] + pt[3].pos[i]) / 2;
    };
    float head[3], up[3], side[3];
    body_pos(0, 0, head);
    middle(0, up);
    ASSERT_GT(up[2], head[2] + 0.2f);
    const float eye[3] = {head[0] + 4.0f, head[1], head[2] + 0.5f};
    scene(eye, head, [&] { draw_player_items(true, true); });
    EXPECT_FALSE(same(at(up), sky(), 20)) << at(up);

    gcn::Container top;
    HairMaker maker(&top);
    maker.open();
    ASSERT_TRUE(maker.getUpdateAll()->isSelected());
    maker.getSlider(0, 3)->setValue(0); // position_y: level with the head
    maker.action(
        gcn::ActionEvent(maker.getSlider(0, 3), maker.getSlider(0, 3)->getActionEventId()));
    EXPECT_EQ(c.hair_slots[1].raw[3], 0);
    middle(0, side);
    EXPECT_LT(side[2], up[2] - 0.1f);
    middle(1, side);
    EXPECT_LT(side[2], up[2] - 0.1f);
    scene(eye, head, [&] { draw_player_items(true, true); });
    EXPECT_TRUE(same(at(up), sky(), 3)) << at(up);
    maker.close();
}

// The shipped item files, read the way the game reads them: the floor
// pair and the belts show on the figures after a turn.
TEST_F(EffectsDrawTest, FloorPairAndBeltShowOnTheFiguresAndGoWithTheObjOption)
{
    for (int p = 0; p < 2; p++)
        player_refresh_items(p);
    ASSERT_NO_FATAL_FAILURE(finish_loaders());
    for (int p = 0; p < 2; p++) {
        const custom_t &c = get_player(p)->custom;
        ASSERT_TRUE(c.obj_floors[0].enabled && c.obj_belt.enabled) << p;
        ASSERT_EQ(c.obj_floors[0].partless, 7) << "both halves carry one pairing value " << p;
        ASSERT_EQ(c.obj_belt.extra, 3) << "on the stomach " << p;
    }
    const int frame = ws->match_frame;
    kvtest::run_turn();
    ASSERT_GT(ws->match_frame, frame);
    const float eye[3] = {1.0f, -6.0f, 5.0f}, target[3] = {1.0f, 0.0f, 0.5f};
    const float half0[3] = {1.0f, -1.2f, 0.02f}, half1[3] = {1.0f, 1.0f, 0.02f};
    float stomach[3];
    body_pos(0, 3, stomach);
    // The belt's front band, toward the camera side of the stomach.
    const dReal *R = dBodyGetRotation(get_player(0)->body_ids[3]);
    const float band[3] = {stomach[0] - (float)R[1] * 0.09f, stomach[1] - (float)R[5] * 0.09f,
                           stomach[2] - (float)R[9] * 0.09f};
    auto draw = [&] { draw_player_items(true, false); };

    scene(eye, target, draw);
    Pixel a = at(half0), b = at(half1), c = at(band);
    EXPECT_FALSE(same(a, sky(), 20)) << a;
    EXPECT_FALSE(same(b, sky(), 20)) << b;
    EXPECT_FALSE(same(c, sky(), 20)) << c;

    // Different pairing values: player 1's half stays away.
    get_player(1)->custom.obj_floors[0].partless = 8;
    scene(eye, target, draw);
    EXPECT_FALSE(same(at(half0), sky(), 20)) << at(half0);
    EXPECT_TRUE(same(at(half1), sky())) << at(half1);

    // A belt attached outside 0..40 is not drawn.
    get_player(0)->custom.obj_belt.extra = 41;
    scene(eye, target, draw);
    EXPECT_TRUE(same(at(band), sky())) << at(band);

    // Option obj off: no floor object at all, and the option is kept.
    options[OPT_OBJ].value = 0;
    scene(eye, target, [] { draw_player_items(true, true); });
    EXPECT_TRUE(same(at(half0), sky())) << at(half0);
    EXPECT_EQ(options[OPT_OBJ].value, 0);
}

// A floor object loaded at the console while the item file's models still
// wait for the hand-over stays on: the item loader's model for that slot
// is not handed over after it.
TEST_F(EffectsDrawTest, AFloorObjectLoadedAtTheConsoleOutlastsTheItemLoadersWaitingModel)
{
    player_refresh_items(0);
    join_customs_threads();
    ASSERT_GT(dsObjQueueSize(), 0);
    ASSERT_EQ(dsLoadFloorObjFile(0, 0, "custom/uke/floor0.obj"), 0);
    ASSERT_NO_FATAL_FAILURE(finish_loaders());
    ASSERT_TRUE(get_player(0)->custom.obj_floors[0].enabled);
    const float eye[3] = {1.0f, -6.0f, 5.0f}, target[3] = {1.0f, 0.0f, 0.5f};
    const float half0[3] = {1.0f, -1.2f, 0.02f};
    scene(eye, target, [] { draw_player_items(true, false); });
    EXPECT_FALSE(same(at(half0), sky(), 20)) << at(half0);
}

// The default figures in their shipped items, drawn by the frame: hair on
// the heads, flames at their parts, the floor pair and the belts; each goes
// with its option.
TEST_F(EffectsDrawTest, DefaultFiguresShowTheirShippedItemsAndEachGoesWithItsOption)
{
    options[OPT_EFFECTS].value = 3;
    options[OPT_TRAILS].value = 0;
    const char *names[2] = {"kavo", "uke"};
    for (int p = 0; p < 2; p++) {
        player_t *pl = get_player(p);
        n_strncpyz(pl->name, names[p], sizeof pl->name);
        ASSERT_EQ(load_customs(std::string("custom/") + names[p] + "/item.dat", &pl->custom), 0);
        dsPreloadObj(p, 0, OBJ_KIND_FLOOR);
        dsPreloadObj(p, 0, OBJ_KIND_BELT);
        ASSERT_TRUE(pl->custom.obj_floors[0].enabled && pl->custom.obj_belt.enabled) << p;
        particle_textures[p]->loadTexture("custom/uke", "flame", 0, p, -1);
        hairs[p].startup(p, 5, 26);
    }
    for (int i = 0; i < 10; i++)
        dsLoadAsyncGraphics();
    const float eye[3] = {4.5f, -4.5f, 3.2f}, target[3] = {1.0f, -0.1f, 1.4f};
    auto draw = [] { draw_all(&game_rules, &net_gameinfo); };
    for (int i = 0; i < 30; i++)
        scene(eye, target, draw);
    ASSERT_EQ(have_active_particles, 1);
    const std::vector<unsigned char> all = grab();
    auto differing = [&](int option) {
        options[option].value = 0;
        scene(eye, target, [] { draw_all(&game_rules, &net_gameinfo); });
        std::vector<unsigned char> without = grab();
        options[option].value = 1;
        int n = 0;
        for (size_t i = 0; i < all.size(); i += 3)
            n += std::abs(all[i] - without[i]) + std::abs(all[i + 1] - without[i + 1]) +
                     std::abs(all[i + 2] - without[i + 2]) >
                 24;
        return n;
    };
    // Three strands on each head, a flame on each, a mat and two belts:
    // each is a patch of the window of its own.
    EXPECT_GT(differing(OPT_HAIR), 40);
    EXPECT_GT(differing(OPT_PARTICLES), 40);
    EXPECT_GT(differing(OPT_OBJ), 400);
}

// A player name from a server or a replay that climbs out of custom/ is
// not followed: the fallback folder's hair and flame textures load.
TEST_F(EffectsDrawTest, NamesThatLeaveTheCustomFolderLoadTheFallbackTextures)
{
    player_t *p = get_player(0);
    n_strncpyz(p->name, "../custom/kavo", sizeof p->name);
    set_hair_setting(&p->custom.hair_slots[0], 0, 1);
    hairs[0].startup(0, 5, 26);
    EXPECT_STREQ(hair_texture[0]->name, "custom/kavo/hair");
    p->custom.tex_flame = 1;
    n_strncpyz(p->name, "../custom/uke", sizeof p->name);
    player_load_particles(0);
    EXPECT_STREQ(particle_textures[0]->name, "custom/uke/flame");
    EXPECT_TRUE(particle_textures[0]->isLoaded());
}

} // namespace
