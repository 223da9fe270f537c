// The scene drawing against a renderer that records what reaches it: the
// shapes, sizes, half-sphere kinds and colours of figures, ghosts,
// environment objects and markers, and what a frame draws per display.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "beatdown.h"
#include "blood.h"
#include "camera_keyframe.h"
#include "drawstuff.h"
#include "environment.h"
#include "events.h"
#include "kv_displays_gui.h"
#include "kv_draw.h"
#include "kv_game.h"
#include "kv_game_camera.h"
#include "kv_math.h"
#include "options.h"
#include "palette.h"
#include "player_cache.h"
#include "sdl.h"
#include "struct.h"
#include "texture.h"
#include "world.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace
{

// One recorded draw call. The fields are shared between primitives, so their meaning depends on
// name: size2 also holds the model index for the EnvModel calls, the body or joint number for
// BodyObj and JointObj, the end height for Line and sides[2] for AABB. half stays -1 except for
// SphereHalf.
struct Op {
    std::string name;
    float pos[3];
    float size;  // radius, length, inner radius or side
    float size2; // capsule radius, outer radius
    int type;
    int half;
    float colour[4];
    float highlight;
    int slices;
};

// Holds no GL resources; keeps the current colour and records every
// primitive with it.
class SceneRecorder : public Render
{
  public:
    // The base class is built with its NoResources tag, so a recorder can be a plain fixture
    // member and a test needs no window or context.
    SceneRecorder() : Render(NoResources()) {}
    std::vector<Op> ops;
    float colour[4] = {0, 0, 0, 1};
    float highlight = 1;

    // Appends one op stamped with the colour and highlight in force at the time of the call, which
    // is how a test can tell the colour of a shape although the renderer receives colour and shape
    // in separate calls. Without a position the op is stored at the origin, so a search at the
    // origin would also find BeginAll and the other frame marks.
    void rec(const char *name, const float *pos = nullptr, float size = 0, float size2 = 0,
             int type = 0, int half = -1, int slices = 0)
    {
        // The initialiser is positional, so it must follow the field order of Op. The colour is
        // left zero here and copied in below, because an array cannot be initialised from another
        // array.
        Op o{name, {0, 0, 0}, size, size2, type, half, {}, highlight, slices};
        if (pos)
            memcpy(o.pos, pos, sizeof o.pos);
        memcpy(o.colour, colour, sizeof o.colour);
        ops.push_back(o);
    }
    // Goes through SetColorAlpha with alpha 1, so a plain colour set after a translucent one is
    // recorded as opaque instead of inheriting the earlier alpha.
    void SetColor(float r, float g, float b) override { SetColorAlpha(r, g, b, 1); }
    void SetColorAlpha(float r, float g, float b, float a) override
    {
        colour[0] = r;
        colour[1] = g;
        colour[2] = b;
        colour[3] = a;
    }
    // Keeps the red component alone; the tests compare the highlight with 1, the value the
    // recorder starts with.
    void SetHighlightColor(float r, float, float) override { highlight = r; }
    void BeginAll() override { rec("BeginAll"); }
    void EndAll() override { rec("EndAll"); }
    void EnterOrtho() override { rec("EnterOrtho"); }
    void ExitOrtho() override { rec("ExitOrtho"); }
    void Sphere(const float *pos, const float *, const float *, const float *, float radius,
                int type, Texture2 *, Texture2 *, RENDEREFFECTS *) override
    {
        rec("Sphere", pos, radius, 0, type);
    }
    // The joint argument, which selects the half of the sphere, is stored in half. That is what
    // the joint test compares with its force and relax halves.
    void SphereHalf(const float *pos, const float *, float radius, int type, int joint, Texture2 *,
                    Texture2 *, RENDEREFFECTS *) override
    {
        rec("SphereHalf", pos, radius, 0, type, joint);
    }
    // Two of the three sides fit into the op, so a wrong sides[2] would go unnoticed by a test
    // that looks at size and size2.
    void Box(const float *pos, const float *, const float *, const float *, const float *sides,
             int type, Texture2 *, Texture2 *, RENDEREFFECTS *, bool) override
    {
        rec("Box", pos, sides[0], sides[1], type);
    }
    void CappedCylinder(const float *pos, const float *, const float *, const float *, float length,
                        float radius, int type, Texture2 *, Texture2 *, RENDEREFFECTS *) override
    {
        rec("CappedCylinder", pos, length, radius, type);
    }
    void SphereEnv(const float *pos, const float *, const float *, const float *, float radius,
                   int type, Texture2 *, Texture2 *, bool, RENDEREFFECTS *) override
    {
        rec("SphereEnv", pos, radius, 0, type);
    }
    void BoxEnv(const float *pos, const float *, const float *, const float *, const float *sides,
                int type, Texture2 *, Texture2 *, bool, RENDEREFFECTS *) override
    {
        rec("BoxEnv", pos, sides[0], sides[1], type);
    }
    void CappedCylinderEnv(const float *pos, const float *, const float *, const float *,
                           float length, float radius, int type, Texture2 *, Texture2 *, bool,
                           RENDEREFFECTS *) override
    {
        rec("CappedCylinderEnv", pos, length, radius, type);
    }
    // The model index takes the place of size2, stored as a float. The separate op name lets a
    // test see whether an object came out as a model or as its primitive.
    void SphereEnvModel(int index, const float *pos, const float *, const float *, const float *,
                        float radius, int type, Texture2 *, Texture2 *, bool) override
    {
        rec("SphereEnvModel", pos, radius, (float)index, type);
    }
    void BoxEnvModel(int index, const float *pos, const float *, const float *, const float *,
                     const float *sides, int type, Texture2 *, Texture2 *, bool) override
    {
        rec("BoxEnvModel", pos, sides[0], (float)index, type);
    }
    void CappedCylinderEnvModel(int index, const float *pos, const float *, const float *,
                                const float *, float length, float, int type, Texture2 *,
                                Texture2 *, bool) override
    {
        rec("CappedCylinderEnvModel", pos, length, (float)index, type);
    }
    void Disk3d(const float *pos, float inner, float outer, int slices, int, float, float, int,
                Texture2 *) override
    {
        rec("Disk3d", pos, inner, outer, 0, -1, slices);
    }
    void Square(float x, float y, float z, float, float, float size) override
    {
        const float p[3] = {x, y, z};
        rec("Square", p, size);
    }
    void Quad(float x, float y, float z, float size) override
    {
        const float p[3] = {x, y, z};
        rec("Quad", p, size);
    }
    // Records the start point, the width as size and the height of the end point as size2; the x
    // and y of the end are dropped.
    void Line(const float *from, const float *to, float width) override
    {
        rec("Line", from, width, to[2]);
    }
    // Unlike Box, this keeps sides[0] and sides[2], so size2 is the third side here.
    void AABB(const float *pos, const float *sides, const float *) override
    {
        rec("AABB", pos, sides[0], sides[2]);
    }
    // Blob and blood calls are accepted and leave no op, so they cannot disturb tests that count
    // ops or expect an empty list.
    void EnterBlob() override {}
    void PrepareBloodDrawing() override {}
    void UnprepareBloodDrawing() override {}
    void BlobD(const double *, const double *, float, int) override {}
    void DrawWorldModel(Texture2 *, bool) override { rec("WorldModel"); }
    void DrawBodyObj(int, int body, const float *pos, const float *, const float *scale, Texture2 *,
                     Texture2 *, bool, bool) override
    {
        rec("BodyObj", pos, scale[0], (float)body);
    }
    void DrawJointObj(int, int joint, const float *pos, const float *, const float *scale,
                      Texture2 *, Texture2 *, bool, bool) override
    {
        rec("JointObj", pos, scale[0], (float)joint);
    }
    // Writes zeros so that a caller reading the projected point gets defined values.
    void ScreenCoords(float, float, float, double *out) override { out[0] = out[1] = out[2] = 0; }
    void PrimitiveObjDump() override {}
};

// The options TearDown puts back. An option that SetUp or a test changes must be listed here, or
// its value leaks into the next test.
const int SAVED_OPTIONS[] = {OPT_KAVO,        OPT_UKE,        OPT_P3,           OPT_P4,
                             OPT_BRUISE,      OPT_OBJ,        OPT_BODYTEXTURES, OPT_BUMPMAPPING,
                             OPT_SHADERS,     OPT_JOINTFLASH, OPT_GRIP,         OPT_ALTIMETER,
                             OPT_BLOOD,       OPT_FLUID,      OPT_KEYFRAMES,    OPT_GHOSTENVOBJ,
                             OPT_TRAILS,      OPT_PARTICLES,  OPT_EFFECTS,      OPT_REFLECTION,
                             OPT_HAIRQUALITY, OPT_AVATAR,     OPT_ANIMATEDHEAD};

// The built-in world with two fighters, every player row's items empty
// and the recorder as the renderer.
class SceneDraw : public ::testing::Test
{
  protected:
    // Builds the world, snapshots the global state, then forces a quiet baseline: two players,
    // nothing selected, no teams, no items, no damage, and the optional effects off. A test
    // switches on just what it checks.
    void SetUp() override
    {
        saved_history = get_num_history();
        set_num_history(64);
        // The start-up layout, before any new game places the fighters:
        // the older replay versions build them apart.
        saved_version = get_gamestate()->replay_version;
        // Must be set before init_world, which builds the figures. The old value is kept
        // separately because the game state snapshot is taken later and already contains this 0.
        get_gamestate()->replay_version = 0;
        init_world();
        for (int id : SAVED_OPTIONS)
            saved_options.push_back({id, options[id].value});
        // The four figure options and the bruise tint are on, since the tests expect figures and
        // damage colours unless they switch one off themselves.
        for (int id : {OPT_KAVO, OPT_UKE, OPT_P3, OPT_P4, OPT_BRUISE})
            options[id].value = 1;
        for (int id :
             {OPT_OBJ, OPT_BODYTEXTURES, OPT_BUMPMAPPING, OPT_SHADERS, OPT_JOINTFLASH, OPT_GRIP,
              OPT_ALTIMETER, OPT_BLOOD, OPT_FLUID, OPT_KEYFRAMES, OPT_GHOSTENVOBJ, OPT_TRAILS,
              OPT_PARTICLES, OPT_EFFECTS, OPT_AVATAR, OPT_ANIMATEDHEAD})
            options[id].value = 0;
        // The snapshots are taken after init_world, so TearDown returns to the freshly initialised
        // state and not to whatever stood before it.
        saved_ws = *get_worldstate();
        saved_gs = *get_gamestate();
        saved_rules = game_rules;
        get_worldstate()->num_players = 2;
        get_worldstate()->ghost_mode = 0;
        // The current frame for the floor mark test, whose cases use 7 for "this frame" and 3 or 6
        // for an earlier one.
        get_worldstate()->match_frame = 7;
        get_worldstate()->rt_ghost = 0;
        gamestate_t *gs = get_gamestate();
        gs->selected_player = -1;
        gs->selected_joint = -1;
        gs->selected_object = -1;
        gs->selected_env_joint = -1;
        gs->replay_mode = 0;
        gs->game_type = 0;
        game_rules.teams = 0;
        camera_mode = 0;
        // Goes over all MAX_PLAYERS rows, not just the two in play. With custom zeroed the drawing
        // falls back to its default colours, which the tests name by palette row.
        for (int i = 0; i < MAX_PLAYERS; i++) {
            player_t *p = get_player(i);
            memset(&p->custom, 0, sizeof p->custom);
            memset(p->limb_fade, 0, sizeof p->limb_fade);
            memset(p->joint_states, 0, sizeof p->joint_states);
            memset(p->grips, 0, sizeof p->grips);
            for (auto &j : p->joint_info)
                j.status = 0;
        }
        saved_render = render;
        // From here on the drawing code writes into rec. The pointer refers to a member of the
        // fixture, so TearDown has to restore it before the fixture is destroyed.
        render = &rec;
    }
    // Undoes SetUp and also resets the camera mode, the drag distance and the modifier state,
    // which some tests change without restoring them.
    void TearDown() override
    {
        render = saved_render;
        for (auto &o : saved_options)
            options[o.first].value = o.second;
        *get_worldstate() = saved_ws;
        *get_gamestate() = saved_gs;
        // Has to follow the copy of saved_gs, which carries the replay_version of 0 set in SetUp
        // and would otherwise overwrite the real one.
        get_gamestate()->replay_version = saved_version;
        game_rules = saved_rules;
        camera_mode = 0;
        set_mouse_shift_drag_distance(-1);
        mod_state = 0;
        destroy_ode_world();
        set_num_history(saved_history);
    }

    // Reads the expected place and radius of a joint from its collision geometry. The expectation
    // thus comes from the physics world and not from the drawing under test.
    static void joint_centre(int player, int joint, float *out, float *radius)
    {
        double pos[3], R[12];
        dGeomID sphere = dGeomTransGet(get_player(player)->joint_geoms[joint], pos, R);
        for (int k = 0; k < 3; k++)
            out[k] = (float)pos[k];
        *radius = (float)dGeomSphereGetRadius(sphere);
    }
    // The same for a body part: the position is copied out of the geom and narrowed to float, the
    // precision in which ops are recorded.
    static void body_centre(int player, int body, float *out)
    {
        const dReal *p = dGeomGetPosition(get_player(player)->body_geoms[body]);
        for (int k = 0; k < 3; k++)
            out[k] = (float)p[k];
    }
    // The primitives drawn at a point.
    std::vector<Op> at(const float *pos) const
    {
        std::vector<Op> out;
        for (const Op &o : rec.ops) {
            // The tolerance applies to each axis separately and absorbs the narrowing from double
            // to float. Matches keep their drawing order, which the half-sphere checks rely on
            // when they treat the first op as the force half.
            if (std::fabs(o.pos[0] - pos[0]) < 1e-4f && std::fabs(o.pos[1] - pos[1]) < 1e-4f &&
                std::fabs(o.pos[2] - pos[2]) < 1e-4f)
                out.push_back(o);
        }
        return out;
    }
    int count(const char *name) const
    {
        int n = 0;
        for (const Op &o : rec.ops)
            n += o.name == name;
        return n;
    }
    static void palette(int id, float *rgb) { get_color(id, rgb); }
    // Uses EXPECT and not ASSERT, so one failure reports all wrong components together. rgb holds
    // three values; the alpha is passed apart because the palette rows read here carry none.
    static void expect_colour(const Op &o, const float *rgb, float alpha, const char *what)
    {
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(o.colour[k], rgb[k], 1e-5f) << what << " component " << k;
        EXPECT_NEAR(o.colour[3], alpha, 1e-5f) << what << " alpha";
    }

    // A member, so each test starts with its own recorder and an empty op list.
    SceneRecorder rec;
    Render *saved_render = nullptr;
    std::vector<std::pair<int, int>> saved_options;
    worldstate_t saved_ws;
    gamestate_t saved_gs;
    game_rules_t saved_rules;
    int saved_history = 0;
    int saved_version = 0;
};

// ---- Joints

TEST_F(SceneDraw, JointStatesGiveTheirShapesHalvesAndColours)
{
    // One joint in one state with the shape expected for it. radius_factor scales the full sphere
    // and is not read for the half-sphere rows.
    struct Case {
        int joint;
        int state;
        const char *shape;
        int force_half, relax_half; // -1: one full sphere
        bool relax_colour;          // the full sphere's colour
        float radius_factor;
    };
    // Forward and back swap the two halves. Joints 3 and 4 mirror each other: forward gives force
    // half 2 on joint 3 but 3 on joint 4. Joint 5 uses the other pair, 0 and 1. Hold and relax
    // draw one full sphere, the relaxed one at 0.9 of the radius.
    const Case cases[] = {
        {3, JOINT_STATE_FORWARD, "SphereHalf", 2, 3, false, 1.0f},
        {3, JOINT_STATE_BACK, "SphereHalf", 3, 2, false, 1.0f},
        {5, JOINT_STATE_FORWARD, "SphereHalf", 1, 0, false, 1.0f},
        {5, JOINT_STATE_BACK, "SphereHalf", 0, 1, false, 1.0f},
        {4, JOINT_STATE_FORWARD, "SphereHalf", 3, 2, false, 1.0f},
        {4, JOINT_STATE_BACK, "SphereHalf", 2, 3, false, 1.0f},
        {7, JOINT_STATE_HOLD, "Sphere", -1, -1, false, 1.0f},
        {7, JOINT_STATE_RELAX, "Sphere", -1, -1, true, 0.9f},
    };
    float hold[3], relax[3];
    palette(23, hold);
    palette(21, relax);
    // Runs the whole table twice, since selection may change the colours but must leave shapes,
    // halves and sizes as they are.
    for (bool selected : {false, true}) {
        for (const Case &c : cases) {
            std::string what = "joint " + std::to_string(c.joint) + " state " +
                               std::to_string(c.state) + (selected ? " selected" : "");
            rec.ops.clear();
            player_t *p = get_player(0);
            // Clears the state set by the previous case, so c.joint is the one joint with a chosen
            // state.
            memset(p->joint_states, 0, sizeof p->joint_states);
            p->joint_states[c.joint] = c.state;
            get_gamestate()->selected_player = selected ? 0 : -1;
            get_gamestate()->selected_joint = selected ? c.joint : -1;
            draw_player_joints(get_worldstate(), p, 0, 0, 0.75f);

            float force_c[3], relax_c[3];
            for (int k = 0; k < 3; k++) {
                // A selected joint is blended towards white: 0.7 of white plus 0.3 of its own
                // colour. A component of 0.5 becomes 0.7 + 0.15 = 0.85.
                force_c[k] = selected ? 0.7f + 0.3f * hold[k] : hold[k];
                relax_c[k] = selected ? 0.7f + 0.3f * relax[k] : relax[k];
            }
            float centre[3], r;
            joint_centre(0, c.joint, centre, &r);
            std::vector<Op> ops = at(centre);
            if (c.force_half < 0) {
                // ASSERT here, because the lines below index ops[0] and would read past the end of
                // an empty list.
                ASSERT_EQ(ops.size(), 1u) << what;
                EXPECT_EQ(ops[0].name, c.shape) << what;
                EXPECT_NEAR(ops[0].size, r * c.radius_factor, 1e-6f) << what;
                expect_colour(ops[0], c.relax_colour ? relax_c : force_c, 0.75f, what.c_str());
            } else {
                // Two ops share the centre: the force half first at full radius, then the relax
                // half at 0.8 of it. Swapping the two draws would fail this check even if the
                // picture looked the same.
                ASSERT_EQ(ops.size(), 2u) << what;
                EXPECT_EQ(ops[0].half, c.force_half) << what;
                EXPECT_EQ(ops[1].half, c.relax_half) << what;
                EXPECT_NEAR(ops[0].size, r, 1e-6f) << what;
                EXPECT_NEAR(ops[1].size, 0.8f * r, 1e-6f) << what;
                expect_colour(ops[0], force_c, 0.75f, what.c_str());
                expect_colour(ops[1], relax_c, 0.75f, what.c_str());
            }
            // The highlight is back to none after every joint.
            EXPECT_EQ(rec.highlight, 1.0f) << what;
        }
    }
}

TEST_F(SceneDraw, JointColoursFromItemsWorldBruisesAndBreaks)
{
    player_t *p = get_player(1);
    const int j = 9;
    // Hold draws a single full sphere in the force colour, so the lambda below can expect exactly
    // one op.
    p->joint_states[j] = JOINT_STATE_HOLD;
    float centre[3], r;
    joint_centre(1, j, centre, &r);
    // Redraws player 1 and returns the op at the joint. ASSERT cannot be used in a lambda that
    // returns a value, so an empty result is reported by EXPECT and answered with a zeroed Op,
    // which then fails the colour check without an invalid access.
    auto draw = [&]() {
        rec.ops.clear();
        draw_player_joints(get_worldstate(), p, 1, 0, 1.0f);
        std::vector<Op> ops = at(centre);
        EXPECT_EQ(ops.size(), 1u);
        return ops.empty() ? Op{} : ops[0];
    };
    float c[3], expect[3];

    p->custom.force_colors[j] = 5;
    palette(5, c);
    expect_colour(draw(), c, 1.0f, "item force colour");

    // A world colour shown on the joint: 0.7 of it over the item colour.
    joint_t *def = &kv_world.joint_tables[1][j];
    // The trigger belongs to the shared world tables, so it is copied here and put back before the
    // damage check.
    trigger_t saved = def->trigger;
    def->trigger.color_active = 1;
    const float blue[4] = {0, 0, 1, 1};
    memcpy(def->trigger.trig_color, blue, sizeof blue);
    // c still holds palette row 5, the item colour. If that were 0.5 in each component, the blue
    // world colour would give 0.15, 0.15 and 0.7 + 0.15 = 0.85.
    for (int k = 0; k < 3; k++)
        expect[k] = 0.7f * blue[k] + 0.3f * c[k];
    expect_colour(draw(), expect, 1.0f, "world colour");
    // Restored before the next check; an active world colour would be mixed into the bruise
    // result.
    def->trigger = saved;

    // Damage tints towards red.
    p->limb_fade[NUM_BODIES + j] = 0.5f;
    // Joint damage lies behind the body entries in limb_fade. With damage 0.5 the item colour is
    // halved and 0.5 is added to red, so a red of 0.4 becomes 0.2 + 0.5 = 0.7.
    for (int k = 0; k < 3; k++)
        expect[k] = c[k] * 0.5f + (k == 0 ? 0.5f : 0.0f);
    expect_colour(draw(), expect, 1.0f, "bruise");
    p->limb_fade[NUM_BODIES + j] = 0;

    struct Break {
        int status;
        int blood;
        int colour;
    };
    // Status 2 gives palette row 25 and status 1 gives row 2, unless a blood colour is set, which
    // then wins. The item force colour 5 is still set, so these rows also show that a break
    // overrides it. The sphere keeps its full radius.
    for (const Break &b : {Break{2, 0, 25}, Break{1, 0, 2}, Break{1, 12, 12}}) {
        p->joint_info[j].status = b.status;
        p->custom.blood_color = b.blood;
        palette(b.colour, c);
        Op o = draw();
        EXPECT_EQ(o.name, "Sphere") << b.status;
        EXPECT_NEAR(o.size, r, 1e-6f) << b.status;
        expect_colour(o, c, 1.0f, "broken joint");
    }
}

TEST_F(SceneDraw, ReplayJointsAndGlowFlashes)
{
    player_t *p = get_player(0);
    const int j = 12;
    float centre[3], r, c[3];
    joint_centre(0, j, centre, &r);

    // No replay colour is set yet, and the pass falls back to palette row 1.
    draw_replay_joints(get_worldstate(), p, 0, 0.5f);
    palette(1, c);
    ASSERT_EQ(at(centre).size(), 1u);
    expect_colour(at(centre)[0], c, 0.5f, "replay joint without colour");

    rec.ops.clear();
    p->custom.replay_colors[j] = 30;
    draw_replay_joints(get_worldstate(), p, 0, 0.5f);
    palette(30, c);
    expect_colour(at(centre)[0], c, 0.5f, "replay colour");

    // A partless joint object replaces the joint while objects show.
    options[OPT_OBJ].value = 1;
    // Both flags and the object option are needed for this case. The check is that the replay pass
    // leaves nothing at the joint centre.
    p->custom.obj_joints[j].enabled = 1;
    p->custom.obj_joints[j].partless = 1;
    rec.ops.clear();
    draw_replay_joints(get_worldstate(), p, 0, 0.5f);
    EXPECT_TRUE(at(centre).empty());

    // Flashes: 1000 ms after the change still drawn (alpha 0), 1001 not.
    options[OPT_JOINTFLASH].value = 1;
    get_gamestate()->frame_tick = 50000;
    // Puts the other joints 150000 ms into the past, far beyond the 1000 ms limit, so that no
    // flash but that of joint j can appear.
    for (int i = 0; i < NUM_JOINTS; i++)
        p->joint_state_time[i] = -100000;
    struct Flash {
        int age;
        bool drawn;
        float alpha;
        float scale;
    };
    // Alpha falls linearly, 1 - age / 1000. The scale starts at 1.01 and eases out: at 500 ms it
    // is 1.01 + 0.3 * (1 - 1/32), about 1.3006. At 1000 ms the full 1.31 is expected and not the
    // 1.3097 that the same formula would give.
    for (const Flash &f :
         {Flash{0, true, 1.0f, 1.01f}, Flash{1000, true, 0.0f, 1.31f}, Flash{1001, false, 0, 0},
          Flash{500, true, 0.5f, 1.01f + 0.3f * (1 - powf(2, -5))}}) {
        p->joint_state_time[j] = 50000 - f.age;
        rec.ops.clear();
        // The partless joint object from above is still enabled here, so the flash is also shown
        // to appear on a joint whose own sphere is left out.
        draw_glow_joints(p);
        std::vector<Op> ops = at(centre);
        ASSERT_EQ(ops.size(), f.drawn ? 1u : 0u) << f.age;
        if (f.drawn) {
            EXPECT_NEAR(ops[0].colour[3], f.alpha, 1e-5f) << f.age;
            EXPECT_NEAR(ops[0].size, r * f.scale, 1e-5f) << f.age;
        }
    }
}

// ---- Bodies

TEST_F(SceneDraw, BodyColoursFromItemsTeamsTexturesDamageAndWorld)
{
    player_t *p = get_player(0);
    // A local object marked as loaded without any image behind it; the recorder ignores texture
    // arguments. body_textures must not keep pointing at it once the test returns.
    Texture2 torso_texture;
    torso_texture.loaded = true;
    Texture2 *saved_texture = body_textures[0][1];
    body_t *def = &kv_world.body_tables[0][4];
    trigger_t saved_trigger = def->trigger;

    // setup runs on top of a clean state, so a case lists just what differs from the baseline.
    // part is the body index whose op is examined.
    struct Case {
        const char *what;
        int part;
        std::function<void()> setup;
        int colour; // palette row, or -1: the expected colour below
        float expect[4];
    };
    const Case cases[] = {
        {"no colour, no teams", 1, [] {}, 0, {}},
        {"no colour, team colour",
         2,
         [&] {
             // p->color is not reset between the cases; setting teams back to 0 is what keeps row
             // 51 out of the later ones. The case after this one has the same settings and differs
             // in the part alone.
             game_rules.teams = 2;
             p->color = 51;
         },
         51,
         {}},
        {"team colour only on the torso",
         0,
         [&] {
             game_rules.teams = 2;
             p->color = 51;
         },
         0,
         {}},
        {"body colour", 5, [&] { p->custom.body_colors[5] = 10; }, 10, {}},
        {"loaded torso texture shows unmixed",
         1,
         [&] {
             // The item colour 10 is set on purpose: the expected row 0 proves that a loaded
             // texture suppresses it.
             p->custom.body_colors[1] = 10;
             options[OPT_BODYTEXTURES].value = 1;
             body_textures[0][1] = &torso_texture;
         },
         0,
         {}},
        {"damage above 1 is pure red", 3, [&] { p->limb_fade[3] = 2.0f; }, -1, {1, 0, 0, 1}},
        {"damage 0.001 shows none",
         3,
         [&] {
             // Row 2 must come back within 1e-5, so even a tint of a thousandth would normally
             // show up as a failure. Tiny damage has to be cut off, not blended in.
             p->custom.body_colors[3] = 2;
             p->limb_fade[3] = 0.001f;
         },
         2,
         {}},
        {"damage tint colour",
         3,
         [&] {
             // Damage 3.0 is capped at full strength, so the tint colour, row 2, replaces the base
             // completely where red would appear without bleed_color.
             p->custom.body_colors[3] = 0;
             p->custom.bleed_color = 2;
             p->limb_fade[3] = 3.0f;
         },
         2,
         {}},
        {"world colour over the unbruised base, with its alpha",
         4,
         [&] {
             // The damage of 0.7 is there to be ignored: the world colour is mixed with the
             // unbruised row 0. The check below derives the colour from the trigger, so the expect
             // values of this row are not compared.
             p->limb_fade[4] = 0.7f;
             def->trigger.color_active = 1;
             def->trigger.trig_color[0] = 0;
             def->trigger.trig_color[1] = 1;
             def->trigger.trig_color[2] = 0;
             def->trigger.trig_color[3] = 0.4f;
         },
         -1,
         {0, 0, 0, 0.4f}},
    };
    float base0[3];
    palette(0, base0);
    for (const Case &c : cases) {
        // Resets whatever a setup may have changed before the next one runs. Without this the
        // cases would depend on their order.
        memset(&p->custom, 0, sizeof p->custom);
        memset(p->limb_fade, 0, sizeof p->limb_fade);
        game_rules.teams = 0;
        options[OPT_BODYTEXTURES].value = 0;
        body_textures[0][1] = saved_texture;
        def->trigger = saved_trigger;
        c.setup();
        rec.ops.clear();
        draw_player_bodies(get_worldstate(), p, 0, 1.0f);
        float centre[3];
        body_centre(0, c.part, centre);
        std::vector<Op> ops = at(centre);
        ASSERT_EQ(ops.size(), 1u) << c.what;
        float want[3];
        float alpha = 1.0f;
        if (c.colour >= 0) {
            palette(c.colour, want);
        } else if (std::string(c.what).find("world") != std::string::npos) {
            // This branch is chosen by the word "world" in the case name, so renaming the case
            // changes what is compared. The trigger colour gets 0.7 and the base 0.3, which puts
            // green at 0.7 plus 0.3 of the base green.
            for (int k = 0; k < 3; k++)
                want[k] = 0.7f * def->trigger.trig_color[k] + 0.3f * base0[k];
            alpha = 0.4f;
        } else {
            memcpy(want, c.expect, sizeof want);
        }
        expect_colour(ops[0], want, alpha, c.what);
    }
    // Needed before torso_texture goes out of scope, and also to undo the last trigger change in
    // the shared world tables.
    body_textures[0][1] = saved_texture;
    def->trigger = saved_trigger;
}

TEST_F(SceneDraw, HeadViewHidesTheOwnHeadNeckAndItsShadow)
{
    // Body 0 is the head and joint 0 the neck. The positions are read once, as nothing in this
    // test steps the world.
    float head[3], neck[3], r;
    body_centre(0, 0, head);
    joint_centre(0, 0, neck, &r);
    float other_head[3];
    body_centre(1, 0, other_head);
    for (int mode : {0, 1}) {
        // Camera mode 1 is the view in which player 0's own head and neck vanish; mode 0 is the
        // control run.
        camera_mode = mode;
        rec.ops.clear();
        draw_player_bodies(get_worldstate(), get_player(0), 0, 1.0f);
        draw_player_joints(get_worldstate(), get_player(0), 0, 0, 1.0f);
        // The third argument is 0 for player 1 as well: unlike draw_player_joints, this call takes
        // no player index.
        draw_player_bodies(get_worldstate(), get_player(1), 0, 1.0f);
        EXPECT_EQ(at(head).size(), mode == 1 ? 0u : 1u) << mode;
        EXPECT_EQ(at(neck).size(), mode == 1 ? 0u : 1u) << mode;
        EXPECT_EQ(at(other_head).size(), 1u) << mode;
        rec.ops.clear();
        // Shadow primitives are recorded at the position of the part that casts them, so the same
        // head position finds them. They differ from the figure by type 1.
        draw_playershadows(get_worldstate(), 2);
        EXPECT_EQ(at(head).size(), mode == 1 ? 0u : 1u) << "shadow " << mode;
        for (const Op &o : rec.ops)
            EXPECT_EQ(o.type, 1) << o.name;
    }
}

TEST_F(SceneDraw, FigureOrderByGameType)
{
    // Counts the shadow primitives by their type 1, the mark that the head view test checks for
    // the shadow pass.
    auto shadows = [this]() {
        int n = 0;
        for (const Op &o : rec.ops)
            n += o.type == 1;
        return n;
    };
    // Collects the alpha of the figure primitives alone, leaving the shadows out.
    auto alphas = [this]() {
        std::vector<float> a;
        for (const Op &o : rec.ops)
            if (o.type == 0)
                a.push_back(o.colour[3]);
        return a;
    };
    // Nobody queued on a game server: everyone faded, no shadows.
    get_gamestate()->game_type = 1;
    get_gamestate()->num_bouts = 0;
    draw_players(get_worldstate());
    EXPECT_EQ(shadows(), 0);
    // Without this the loop below would pass on an empty list when nothing was drawn at all.
    ASSERT_FALSE(alphas().empty());
    for (float a : alphas())
        EXPECT_FLOAT_EQ(a, 0.15f);

    // One queued: its shadow and full alpha, the other faded.
    rec.ops.clear();
    get_gamestate()->num_bouts = 1;
    draw_players(get_worldstate());
    // One primitive per body part and per joint, which is exactly one figure's worth. A second
    // shadow would double the number.
    EXPECT_EQ(shadows(), NUM_BODIES + NUM_JOINTS);
    float head0[3], head1[3];
    body_centre(0, 0, head0);
    body_centre(1, 0, head1);
    // The shadow and the figure both have an op at this head, so the type must be checked before
    // the alpha. Player 1 casts no shadow here, and its loop needs no such test.
    for (const Op &o : at(head0)) {
        if (o.type == 0) {
            EXPECT_FLOAT_EQ(o.colour[3], 1.0f);
        }
    }
    for (const Op &o : at(head1))
        EXPECT_FLOAT_EQ(o.colour[3], 0.15f);

    // Offline: both figures with shadows; a figure option off hides one.
    rec.ops.clear();
    get_gamestate()->game_type = 0;
    // Hides player 1, so the shadow count has to drop to that of a single figure.
    options[OPT_UKE].value = 0;
    draw_players(get_worldstate());
    EXPECT_EQ(shadows(), NUM_BODIES + NUM_JOINTS);
    EXPECT_TRUE(at(head1).empty());
    EXPECT_FALSE(at(head0).empty());
}

// ---- Ghosts

TEST_F(SceneDraw, GhostFadeWindowAndPlaybackPosition)
{
    // One playback state and the position and alpha expected from it. A drag of -1 stands for no
    // drag in progress.
    struct Case {
        int length, rules_length;
        float position;
        int last_frame;
        float drag;
        int right_button;
        float want_position, want_alpha;
    };
    // Falls from 0.5 at e = 0 to 0 at e = 1 along a quarter sine. For e = 1 - 1/49 the result is
    // about 0.00026, so one frame before the end the ghost is almost gone.
    auto fade = [](float e) { return 0.5f + 0.5f * sinf(-(float)M_PI / 2 * e); };
    // With rules 100 and length 100 the window covers 50 frames, and position 99 is 1/49 away from
    // full fade. The divisor is one less than the window, hence 99 for the window of 100.
    const Case cases[] = {
        // Rules 100: the fade window is the last 50 frames.
        {100, 100, 49, 499, -1, 0, 49, 0.5f},
        {100, 100, 99, 499, -1, 0, 99, fade(1 - 1.0f / 49)},
        // Rules 300: capped to 100 frames.
        {100, 300, 99, 499, -1, 0, 99, fade(1 - 1.0f / 99)},
        // Rules 2: a window of one frame; the end shows no ghost.
        {100, 2, 99, 499, -1, 0, 99, 0.0f},
        {100, 2, 98, 499, -1, 0, 98, 0.5f},
        {100, 0, 10, 499, -1, 0, 10, 0.5f},
        {100, 1, 100, 499, -1, 0, 100, 0.0f},
        // Beyond the last cached frame: clamped to it.
        {100, 100, 30, 20, -1, 0, 20, 0.5f},
        // A shift-drag moves the playback, unless short or with the right
        // button held.
        {100, 100, 30, 499, 10, 0, 5, 0.5f},
        {100, 100, 30, 499, 2, 0, 30, 0.5f},
        {100, 100, 30, 499, 10, 1, 30, 0.5f},
    };
    for (const Case &c : cases) {
        get_worldstate()->ghost_length = c.length;
        game_rules.ghostlength = c.rules_length;
        get_worldstate()->ghost_position = c.position;
        last_ghost_cache_frame = c.last_frame;
        set_mouse_shift_drag_distance(c.drag);
        mod_state = c.right_button;
        update_ghost_playback();
        EXPECT_FLOAT_EQ(ghost_playback[0], c.want_position) << c.rules_length << " " << c.position;
        // A window of one frame has a divisor of 0, and rules lengths of 0 and 1 are just as
        // short. The alpha must stay a finite number in these cases, which a plain division would
        // not ensure.
        EXPECT_TRUE(std::isfinite(ghost_playback[1]));
        EXPECT_NEAR(ghost_playback[1], c.want_alpha, 1e-5f) << c.rules_length << " " << c.position;
    }
    last_ghost_cache_frame = 0;
}

TEST_F(SceneDraw, GhostPassDrawsTheCachedPosesOfTheChosenPlayers)
{
    // Frames 0 and 1 of the cache: player 1's parts one unit above their
    // place, then two units; position 0.5 lies between.
    ghost_cache_frame *a = get_ghost_cache(0);
    ghost_cache_frame *b = get_ghost_cache(1);
    // The cache is global, so both frames are copied whole and written back at the end.
    ghost_cache_frame saved_a = *a, saved_b = *b;
    for (int k = 0; k < NUM_BODIES; k++) {
        float centre[3];
        body_centre(1, k, centre);
        for (ghost_cache_frame *f : {a, b}) {
            ghost_geom_t &g = f->body[1][k];
            memcpy(g.pos, centre, sizeof g.pos);
            g.pos[2] += f == a ? 1.0f : 2.0f;
            // The identity rotation, with w first as ODE stores it. Both frames use it, so
            // interpolating between them has no turn to add.
            g.quat[0] = 1;
            g.quat[1] = g.quat[2] = g.quat[3] = 0;
            g.sides[0] = 0.2f;
            g.sides[1] = 0.3f;
            g.sides[2] = 0.4f;
        }
    }
    worldstate_t *ws = get_worldstate();
    ws->ghost_mode = 1;
    ws->ghost_length = 100;
    ws->ghost_position = 0.5f;
    game_rules.ghostlength = 100;
    // Keeps position 0.5 below the last cached frame; a last frame of 0 would clamp the playback
    // to frame 0.
    last_ghost_cache_frame = 2;
    // In ghost mode 1 the selected player's ghost is the one drawn, here player 1.
    get_gamestate()->selected_player = 1;
    get_player(1)->custom.ghost_color = 12;

    draw_player_ghosts(ws);
    float c[3];
    palette(12, c);
    // Body 0 of the default figure is a sphere, body 1 a box.
    for (int k : {0, 1}) {
        float centre[3];
        // Position 0.5 is halfway between the frames, which puts each part 1.5 units above its
        // real place and away from the figure itself.
        for (int n = 0; n < 3; n++)
            centre[n] = 0.5f * (a->body[1][k].pos[n] + b->body[1][k].pos[n]);
        std::vector<Op> ops = at(centre);
        ASSERT_EQ(ops.size(), 1u) << k;
        expect_colour(ops[0], c, 0.5f, "ghost");
        if (ops[0].name == "Box") {
            EXPECT_FLOAT_EQ(ops[0].size, 0.2f);
            EXPECT_FLOAT_EQ(ops[0].size2, 0.3f);
        }
    }

    // The other player's ghost shows only in mode 2; its figure option off
    // hides it there.
    float other[3];
    body_centre(0, 0, other);
    // Looks for the ghost alpha of 0.5 above or below player 0's head and leaves the height out,
    // because player 0's cached pose has not been filled in at the first call.
    auto drawn_for_player0 = [&]() {
        for (const Op &o : rec.ops)
            if (o.colour[3] == 0.5f && std::fabs(o.pos[0] - other[0]) < 1e-4f &&
                std::fabs(o.pos[1] - other[1]) < 1e-4f)
                return true;
        return false;
    };
    EXPECT_FALSE(drawn_for_player0());
    // Both frames get the same pose, so interpolation returns it unchanged and the ghost lies
    // exactly on the figure.
    for (int i = 0; i < NUM_BODIES; i++) {
        float centre[3];
        body_centre(0, i, centre);
        memcpy(a->body[0][i].pos, centre, sizeof centre);
        memcpy(b->body[0][i].pos, centre, sizeof centre);
        a->body[0][i].quat[0] = b->body[0][i].quat[0] = 1;
    }
    ws->ghost_mode = 2;
    rec.ops.clear();
    draw_player_ghosts(ws);
    EXPECT_TRUE(drawn_for_player0());
    options[OPT_KAVO].value = 0;
    rec.ops.clear();
    draw_player_ghosts(ws);
    EXPECT_FALSE(drawn_for_player0());

    // Ghost mode 0 draws no figure.
    ws->ghost_mode = 0;
    rec.ops.clear();
    draw_player_ghosts(ws);
    // Checks the whole op list and not just the figures, so in this mode the pass may not emit
    // anything.
    EXPECT_TRUE(rec.ops.empty());
    *a = saved_a;
    *b = saved_b;
    last_ghost_cache_frame = 0;
}

// ---- Environment

class SceneEnvironment : public SceneDraw
{
  protected:
    // Adds four objects to the default world and loads it in place of the one SceneDraw built. The
    // four differ in how they should be drawn, and the tests refer to them by slot.
    void SetUp() override
    {
        SceneDraw::SetUp();
        // Works on a copy, so default_world stays as it is for the other tests.
        world_t w = default_world;
        for (int k = 0; k < 4; k++) {
            envObj_data_t *o = &w.env_objects[k];
            o->defined = 1;
            o->shape = k == 1 ? SHAPE_SPHERE : SHAPE_BOX;
            // The objects stand at x = 3, 4, 5 and 6, far enough apart for a search by position to
            // tell them apart.
            o->pos[0] = 3.0 + k;
            o->pos[2] = 1.0;
            o->sides[0] = o->sides[1] = o->sides[2] = 0.5;
            o->mass = 1.0;
        }
        // The world built by SceneDraw::SetUp is torn down first, so its bodies do not remain
        // beside those of the new one.
        destroy_ode_world();
        load_world(&w);
        reset_environment();
        // 0 translucent, 1 opaque, 2 invisible with a model, 3 transparent.
        const float alphas[4] = {0.5f, 1.0f, 1.0f, 0.0f};
        // The appearance is written into the live objects after loading and resetting, so these
        // are the last values set before a test draws.
        for (int k = 0; k < 4; k++) {
            envObj[k]->data.visible = k != 2;
            envObj[k]->data.color[0] = 0.25f;
            envObj[k]->data.color[3] = alphas[k];
        }
        kv_world.env_objects[2].use_model = 1;
    }
    // Names of the ops at an object's geom, in drawing order. An empty result means the pass
    // skipped the object; two entries would mean it was drawn twice.
    std::vector<std::string> names_at(int slot)
    {
        const dReal *p = dGeomGetPosition(envObj[slot]->geom);
        const float pos[3] = {(float)p[0], (float)p[1], (float)p[2]};
        std::vector<std::string> out;
        for (const Op &o : at(pos))
            out.push_back(o.name);
        return out;
    }
};

using Names = std::vector<std::string>;

TEST_F(SceneEnvironment, WorldAndTranslucentPasses)
{
    draw_world();
    // The translucent object 0 is drawn by the world pass as well, not just by draw_envobj_alpha.
    EXPECT_EQ(names_at(0), Names{"BoxEnv"});
    EXPECT_EQ(names_at(1), Names{"SphereEnv"});
    // Invisible but with a model: its primitive while objects are off.
    EXPECT_EQ(names_at(2), Names{"BoxEnv"});
    // Object 3 is flagged visible, but its alpha of 0 keeps it out of the pass.
    EXPECT_EQ(names_at(3), Names{});

    rec.ops.clear();
    options[OPT_OBJ].value = 1;
    draw_world();
    // Once objects are shown the model takes the place of the primitive; a single name proves that
    // the box is not drawn underneath it.
    EXPECT_EQ(names_at(2), Names{"BoxEnvModel"});

    // Only alpha strictly between 0 and 1 is translucent.
    rec.ops.clear();
    options[OPT_OBJ].value = 0;
    draw_envobj_alpha();
    EXPECT_EQ(names_at(0), Names{"BoxEnv"});
    EXPECT_EQ(names_at(1), Names{});
    EXPECT_EQ(names_at(3), Names{});
    // A world colour with alpha 0.5 makes the invisible model object
    // translucent too.
    rec.ops.clear();
    kv_world.env_objects[2].trigger.color_active = 1;
    // The alpha of the active world colour decides here: the object's own alpha is 1, which by
    // itself would keep it out of this pass.
    kv_world.env_objects[2].trigger.trig_color[3] = 0.5f;
    draw_envobj_alpha();
    EXPECT_EQ(names_at(2), Names{"BoxEnv"});
    kv_world.env_objects[2].trigger.color_active = 0;

    // Shadows: the visible objects and the model object.
    rec.ops.clear();
    // A player count of 0 leaves the figures out, so the environment objects can be checked alone.
    draw_playershadows(get_worldstate(), 0);
    EXPECT_EQ(names_at(0), Names{"BoxEnv"});
    EXPECT_EQ(names_at(2), Names{"BoxEnv"});
    EXPECT_EQ(names_at(3), Names{});
}

TEST_F(SceneEnvironment, SelectionBoxOnlyOffline)
{
    // Slot 1 is the sphere, which the fixture places at x = 3 + 1 = 4.
    get_gamestate()->selected_object = 1;
    draw_env_aabb(get_worldstate());
    ASSERT_EQ(count("AABB"), 1);
    // A reference into the op list, valid until the clear below; o must not be used after that.
    const Op &o = rec.ops.back();
    EXPECT_FLOAT_EQ(o.pos[0], 4.0f);
    // A sphere of radius 0.5: the box sides are 1.0 x 0.51.
    EXPECT_NEAR(o.size, 0.51f, 1e-5f);
    rec.ops.clear();
    // A non-zero game type is enough to suppress the box, although the object is still selected.
    get_gamestate()->game_type = 1;
    draw_env_aabb(get_worldstate());
    EXPECT_EQ(count("AABB"), 0);
}

TEST_F(SceneDraw, FloorMarksAndDisqualificationRings)
{
    // A floor mark or a ring with the disk expected from it. inner, outer and alpha are not read
    // for rows where nothing is drawn.
    struct Case {
        const char *what;
        int impact_frame;
        float size;
        int dq_timeout, dq_frames, dq_frame;
        bool drawn;
        float inner, outer, alpha;
    };
    // With f = size / 100 the mark rows fit alpha f * f * f, inner 30 * (1 - f) and outer 40 * (1
    // - f): size 40 gives 0.064, 18 and 24, size 100 gives 1, 0 and 0. The ring keeps its radii,
    // and its alpha is the count over the time-out, 5 / 10 = 0.5.
    const Case cases[] = {
        {"size 40", 3, 40, 0, 0, 0, true, 18, 24, 0.064f},
        {"size 100 of an earlier frame", 3, 100, 0, 0, 0, false, 0, 0, 0},
        {"size 100 of this frame", 7, 100, 0, 0, 0, true, 0, 0, 1},
        {"none", 7, 0, 0, 0, 0, false, 0, 0, 0},
        {"ring while counting", 3, 0, 10, 5, 7, true, 0.3f, 0.4f, 0.5f},
        {"ring of an earlier count", 3, 0, 10, 5, 6, false, 0, 0, 0},
        {"no time-out, no ring", 3, 0, 0, 5, 7, false, 0, 0, 0},
    };
    ground_impact_t saved[MAX_GROUND_IMPACTS];
    memcpy(saved, ground_impacts, sizeof saved);
    for (const Case &c : cases) {
        // Zeroes all entries so that entry 1 is the single possible source of a mark. The ring
        // rows set its size to 0 and still expect x = 2, so player 1's ring takes its place from
        // the same entry.
        memset(ground_impacts, 0, sizeof ground_impacts);
        ground_impacts[1].frame = c.impact_frame;
        ground_impacts[1].fade = c.size;
        ground_impacts[1].pos[0] = 2.0;
        ground_impacts[1].pos[1] = 3.0;
        ground_impacts[1].color = 4;
        game_rules.dqtimeout = c.dq_timeout;
        player_t *p = get_player(1);
        p->dq_ground_frames = c.dq_frames;
        p->dq_last_frame = c.dq_frame;
        // Player 0 must not be counting, or a second ring would upset the disk count.
        get_player(0)->dq_ground_frames = 0;
        rec.ops.clear();
        draw_ground_impact(get_worldstate());
        ASSERT_EQ(count("Disk3d"), c.drawn ? 1 : 0) << c.what;
        if (!c.drawn)
            continue;
        const Op &o = rec.ops[0];
        EXPECT_FLOAT_EQ(o.pos[0], 2.0f) << c.what;
        // The disk lies slightly above the floor at height 0.
        EXPECT_FLOAT_EQ(o.pos[2], 0.01f) << c.what;
        EXPECT_NEAR(o.size, c.inner, 1e-4f) << c.what;
        EXPECT_NEAR(o.size2, c.outer, 1e-4f) << c.what;
        EXPECT_NEAR(o.colour[3], c.alpha, 1e-5f) << c.what;
        EXPECT_EQ(o.slices, 32) << c.what;
    }
    memcpy(ground_impacts, saved, sizeof saved);
}

TEST_F(SceneDraw, DojoOutlines)
{
    // A local copy is changed and passed in, so the global rules need no restoring.
    game_rules_t rules = game_rules;
    rules.dojosize = 600;
    rules.dojotype = 1;
    draw_dojo(&rules);
    ASSERT_EQ(count("Disk3d"), 1);
    EXPECT_FLOAT_EQ(rec.ops[0].pos[0], 1.0f);
    EXPECT_FLOAT_EQ(rec.ops[0].pos[1], -0.1f);
    // A size of 600 means an outer radius of 6.0, that is hundredths of a unit, and the ring is
    // 0.1 wide.
    EXPECT_NEAR(rec.ops[0].size, 5.9f, 1e-5f);
    EXPECT_NEAR(rec.ops[0].size2, 6.0f, 1e-5f);
    rec.ops.clear();
    rules.dojotype = 0;
    draw_dojo(&rules);
    ASSERT_EQ(count("Square"), 1);
    // For type 0 the same size of 600 becomes the side value handed to Square, again 6.0.
    EXPECT_NEAR(rec.ops[0].size, 6.0f, 1e-5f);
    rec.ops.clear();
    rules.dojotype = 2;
    draw_dojo(&rules);
    EXPECT_TRUE(rec.ops.empty());
}

TEST_F(SceneDraw, GrabPointsReadTheAnchorOfTheGrabMode)
{
    player_t *p = get_player(0);
    dJointID ball = dJointCreateBall(get_world(), nullptr);
    // A joint must be attached before its anchor is set, because ODE stores the anchor relative to
    // the attached bodies. The null second body ties the hand to the static world.
    dJointAttach(ball, p->body_ids[BODY_L_HAND], nullptr);
    dJointSetBallAnchor(ball, 1.5, 2.5, 0.5);
    dJointID hinge = dJointCreateHinge(get_world(), nullptr);
    dJointAttach(hinge, p->body_ids[BODY_R_HAND], nullptr);
    dJointSetHingeAnchor(hinge, -1.5, 0.5, 0.25);
    // One hand holds a ball joint and the other a hinge, with anchors at different places. The x
    // of the one sphere drawn then shows which of the two was read.
    p->locks[BODY_L_HAND] = ball;
    p->locks[BODY_R_HAND] = hinge;

    game_rules.grabmode = 1;
    draw_grip(get_worldstate());
    // Both locks are set, yet grab mode 1 draws the ball anchor alone; mode 0 below draws the
    // hinge anchor alone.
    ASSERT_EQ(count("Sphere"), 1);
    EXPECT_FLOAT_EQ(rec.ops[0].pos[0], 1.5f);
    EXPECT_FLOAT_EQ(rec.ops[0].size, 0.1f);
    // The default colour of a grab point, used while no item colour is set.
    const float green[3] = {0.5f, 1.0f, 0.5f};
    expect_colour(rec.ops[0], green, 0.5f, "grab point");

    rec.ops.clear();
    game_rules.grabmode = 0;
    p->custom.item_color_15 = 9;
    draw_grip(get_worldstate());
    ASSERT_EQ(count("Sphere"), 1);
    EXPECT_FLOAT_EQ(rec.ops[0].pos[0], -1.5f);
    float c[3];
    palette(9, c);
    expect_colour(rec.ops[0], c, 0.5f, "item grab colour");

    // The locks are cleared before the joints are destroyed, so that no player keeps a handle to a
    // freed joint.
    p->locks[BODY_L_HAND] = p->locks[BODY_R_HAND] = nullptr;
    dJointDestroy(ball);
    dJointDestroy(hinge);
}

TEST_F(SceneDraw, CameraKeyframeMarkers)
{
    camera_keyframe_t saved[3];
    memcpy(saved, camera_keyframes, sizeof saved);
    // Clears as many entries as were saved, the first three, which is as far as this test writes.
    memset(camera_keyframes, 0, sizeof saved);
    draw_camera_keyframes(get_worldstate());
    EXPECT_EQ(count("Quad"), 0);

    // With none stored the first entry still shows, at the origin.
    options[OPT_KEYFRAMES].value = 1;
    draw_camera_keyframes(get_worldstate());
    ASSERT_GE(count("Quad"), 1);
    EXPECT_FLOAT_EQ(rec.ops[0].size, 0.1f);
    EXPECT_FLOAT_EQ(rec.ops[0].pos[0], 0.0f);

    rec.ops.clear();
    camera_keyframes[0] = {1, 0, {0, 0, 0}, {1, 2, 3}};
    camera_keyframes[1] = {1, 20, {0, 0, 0}, {4, 5, 6}};
    draw_camera_keyframes(get_worldstate());
    // The pass may record further primitives, so the markers are picked out by their size. The
    // exact comparison with 0.1f works because the recorder stores the size unchanged.
    std::vector<Op> keyframes;
    for (const Op &o : rec.ops)
        if (o.size == 0.1f)
            keyframes.push_back(o);
    ASSERT_EQ(keyframes.size(), 2u);
    // The heights 3 and 6 come from the last triple of each keyframe, which identifies it as the
    // position and shows that the markers follow the storage order.
    EXPECT_FLOAT_EQ(keyframes[0].pos[2], 3.0f);
    EXPECT_FLOAT_EQ(keyframes[1].pos[2], 6.0f);
    memcpy(camera_keyframes, saved, sizeof saved);
}

// ---- The frame

TEST_F(SceneDraw, FramePerDisplay)
{
    // game_display is not part of what TearDown restores, so the test keeps and resets it itself.
    int saved_display = game_display;
    // Draws one complete frame for a display and reduces it to the three marks that outline its
    // passes. The full op list stays in rec, so the counts after a call refer to that frame.
    auto frame = [this](int display) {
        game_display = display;
        rec.ops.clear();
        draw_all(get_gamerules(), get_net_gameinfo());
        std::vector<std::string> names;
        for (const Op &o : rec.ops)
            if (o.name == "BeginAll" || o.name == "EndAll" || o.name == "EnterOrtho")
                names.push_back(o.name);
        return names;
    };
    // Free play: the scene, then the viewport pass.
    EXPECT_EQ(frame(0), (Names{"BeginAll", "EndAll", "EnterOrtho"}));
    // Shows that the scene between the marks is not empty: the figures contain box-shaped parts.
    EXPECT_GT(count("Box"), 0);
    // The replay browser shows no world.
    EXPECT_EQ(frame(2), Names{});
    EXPECT_EQ(count("Box"), 0);
    game_display = saved_display;
}

} // namespace
