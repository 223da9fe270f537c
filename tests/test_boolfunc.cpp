// What the item-drawing strategy decides for each body-part and joint model:
// slot, colour, opacity and joint radius, against a real match.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "BoolFuncEnable.h"
#include "kv_custom.h"
#include "match_fixture.h"
#include "options.h"
#include "palette.h"
#include "struct.h"
#include "world.h"

namespace
{

// A struct, unlike a bare array, can be returned by value, which lets palette() and mixed() be
// used inside an expectation.
struct Rgb {
    float c[3];
};

Rgb palette(int id)
{
    Rgb r;
    get_color(id, r.c);
    return r;
}

// The blend expected of the code: 70 percent of the light colour and 30 percent of the item's own.
// A world channel of 0.9 over an own channel of 0.5 gives 0.63 + 0.15 = 0.78. The result is not
// clamped.
Rgb mixed(const float *world, const Rgb &own)
{
    Rgb r;
    for (int k = 0; k < 3; k++)
        r.c[k] = 0.7f * world[k] + 0.3f * own.c[k];
    return r;
}

void expect_colour(const ItemLook &look, const Rgb &want, const char *what)
{
    for (int k = 0; k < 3; k++)
        EXPECT_NEAR(look.colour[k], want.c[k], 1e-5f) << what << " channel " << k;
}

// Runs each test in a real two-player match and puts back the globals it changes, since options,
// game state and world tables outlive a test. Tests edit player 0 through p and ask
// body_item_look() or joint_item_look() for the result.
class BoolFuncTest : public kvtest::BuiltInWorldTest
{
  protected:
    void SetUp() override
    {
        BuiltInWorldTest::SetUp();
        kvtest::start_default_game(2);
        p = get_player(0);
        saved_custom = p->custom;
        saved_bodies = kv_world.body_tables[0];
        saved_joints = kv_world.joint_tables[0];
        // Player 0 gets its own copies of the shared tables, so a world
        // colour set here stays with it.
        bodies.assign(saved_bodies, saved_bodies + 22);
        // assign() reads exactly 22 bodies and 21 joints, so the shared tables must hold at least
        // that many.
        joints.assign(saved_joints, saved_joints + 21);
        // The world now points straight into the vectors' storage, so they must not grow or be
        // reassigned until TearDown has put the old pointers back.
        kv_world.body_tables[0] = bodies.data();
        kv_world.joint_tables[0] = joints.data();
        gs = get_gamestate();
        ws = get_worldstate();
        saved_selection[0] = gs->selected_player;
        saved_selection[1] = gs->selected_body;
        saved_selection[2] = gs->selected_joint;
        // -1 matches no player, body or joint, so the selection highlight stays out of a test
        // until the test asks for it.
        gs->selected_player = -1;
        gs->selected_body = gs->selected_joint = -1;
        saved_bruise = options[OPT_BRUISE].value;
        saved_opacity = options[OPT_JOINTOBJOPACITY].value;
        // With bruising off and the fades at zero, an item's expected colour is its palette colour
        // alone.
        options[OPT_BRUISE].value = 0;
        memset(p->limb_fade, 0, sizeof p->limb_fade);
    }
    void TearDown() override
    {
        p->custom = saved_custom;
        // The shared tables go back before the base TearDown runs and before the vectors are
        // destroyed, so nothing is left pointing at freed copies.
        kv_world.body_tables[0] = saved_bodies;
        kv_world.joint_tables[0] = saved_joints;
        gs->selected_player = saved_selection[0];
        gs->selected_body = saved_selection[1];
        gs->selected_joint = saved_selection[2];
        options[OPT_BRUISE].value = saved_bruise;
        options[OPT_JOINTOBJOPACITY].value = saved_opacity;
        ws->rt_ghost = 0;
        BuiltInWorldTest::TearDown();
    }

    // Clears the whole entry first, so flags such as partless that came with the match cannot
    // affect the result. The returned reference is the live entry, which lets a test switch on
    // further flags.
    custom_obj_t &body_entry(int slot, int colorid, float alpha = 1.0f)
    {
        custom_obj_t &e = p->custom.objs[slot];
        memset(&e, 0, sizeof e);
        e.enabled = 1;
        e.colorid = colorid;
        e.alpha = alpha;
        return e;
    }
    custom_obj_t &joint_entry(int joint, int colorid, float alpha = 1.0f)
    {
        custom_obj_t &e = p->custom.obj_joints[joint];
        memset(&e, 0, sizeof e);
        e.enabled = 1;
        e.colorid = colorid;
        e.alpha = alpha;
        return e;
    }
    // Acts on the trigger it is given, so pass one from bodies or joints: those are player 0's
    // copies, and the colour then does not reach player 1.
    void world_colour(trigger_t &t, float r, float g, float b, float a)
    {
        t.color_active = 1;
        t.trig_color[0] = r;
        t.trig_color[1] = g;
        t.trig_color[2] = b;
        t.trig_color[3] = a;
    }

    player_t *p = nullptr;
    gamestate_t *gs = nullptr;
    worldstate_t *ws = nullptr;
    custom_t saved_custom;
    body_t *saved_bodies = nullptr;
    joint_t *saved_joints = nullptr;
    std::vector<body_t> bodies;
    std::vector<joint_t> joints;
    int saved_selection[3] = {0, 0, 0};
    int saved_bruise = 0, saved_opacity = 0;
};

TEST_F(BoolFuncTest, BodyModelSlotColourAndOpacity)
{
    memset(p->custom.objs, 0, sizeof p->custom.objs);
    EXPECT_FALSE([&] {
        ItemLook l;
        return body_item_look(0, 0, 1.0f, l);
    }()) << "an entry that is off draws nothing";

    body_entry(0, 10, 0.8f);
    ItemLook head;
    // The third argument is an overall opacity that multiplies the entry's own: 0.5 x 0.8 = 0.4.
    ASSERT_TRUE(body_item_look(0, 0, 0.5f, head));
    EXPECT_EQ(head.slot, 0);
    expect_colour(head, palette(10), "own colour");
    EXPECT_FLOAT_EQ(head.alpha, 0.5f * 0.8f);

    // The selected part of the selected player shows through, unless the
    // model replaces the part.
    gs->selected_player = 0;
    gs->selected_body = 0;
    ASSERT_TRUE(body_item_look(0, 0, 1.0f, head));
    EXPECT_FLOAT_EQ(head.alpha, 0.66f * 0.8f);
    p->custom.objs[0].partless = 1;
    ASSERT_TRUE(body_item_look(0, 0, 1.0f, head));
    EXPECT_FLOAT_EQ(head.alpha, 0.8f);
    // selected_body is still 0 here. Only the player differs, so both must match before the part
    // turns see-through.
    gs->selected_player = 1;
    p->custom.objs[0].partless = 0;
    ASSERT_TRUE(body_item_look(0, 0, 1.0f, head));
    EXPECT_FLOAT_EQ(head.alpha, 0.8f) << "another player's selection";
}

TEST_F(BoolFuncTest, GrabModelShowsWhileTheHandGrips)
{
    memset(p->custom.objs, 0, sizeof p->custom.objs);
    body_entry(21, 4); // left-hand grab model; the left hand's own is off
    body_entry(22, 5);
    // Each row sets one grip and leaves the others at zero, then names the slot that must be drawn
    // for that part.
    struct Case {
        int part, grip_index, grip;
        int slot;
    } cases[] = {
        {12, 2, 1, 21}, // left hand gripping
        {12, 0, 1, 21}, // left hand about to grip
        {12, 2, 0, 12}, // open: the hand's own slot, though its entry is off
        {11, 3, 1, 22},
        {11, 1, 1, 22},
        {11, 3, 0, 11},
    };
    for (const Case &c : cases) {
        memset(p->grips, 0, sizeof p->grips);
        p->grips[c.grip_index] = c.grip;
        ItemLook l;
        // The look must be granted in the open-hand rows too, although entries 11 and 12 are off:
        // an enabled grab model is enough.
        ASSERT_TRUE(body_item_look(0, c.part, 1.0f, l)) << c.part;
        EXPECT_EQ(l.slot, c.slot) << "part " << c.part << " grip[" << c.grip_index << "] " << c.grip;
    }
    // The grips belong to the match's player and TearDown does not restore them.
    memset(p->grips, 0, sizeof p->grips);
}

TEST_F(BoolFuncTest, WorldColourMixesWithTheUnbruisedItemColour)
{
    memset(p->custom.objs, 0, sizeof p->custom.objs);
    custom_obj_t &e = body_entry(3, 12, 0.9f);
    e.shading = 1;
    options[OPT_BRUISE].value = 1;
    p->limb_fade[3] = 0.5f;

    ItemLook l;
    ASSERT_TRUE(body_item_look(0, 3, 1.0f, l));
    // The fade of 0.5 is the weight with which red is mixed into the palette colour.
    Rgb bruised;
    float red[3] = {1, 0, 0};
    mix_color(red, palette(12).c, 0.5f, bruised.c);
    expect_colour(l, bruised, "bruised");
    EXPECT_FLOAT_EQ(l.alpha, 0.9f);

    world_colour(bodies[3].trigger, 0.0f, 0.0f, 1.0f, 0.5f);
    ASSERT_TRUE(body_item_look(0, 3, 0.4f, l));
    expect_colour(l, mixed(bodies[3].trigger.trig_color, palette(12)), "world colour");
    // 0.9 x 0.5 = 0.45. The 0.4 passed in plays no part; with it the answer would be 0.18.
    EXPECT_FLOAT_EQ(l.alpha, 0.9f * 0.5f) << "entry alpha times the world opacity";

    // Player 1 keeps the shared table, which sets no colour.
    p->custom.objs[3] = e;
    get_player(1)->custom.objs[3] = e;
    // Bruising is still switched on, so player 1's fade must be zero for the plain palette colour
    // to come out.
    get_player(1)->limb_fade[3] = 0;
    ASSERT_TRUE(body_item_look(1, 3, 1.0f, l));
    expect_colour(l, palette(12), "other player");
    // TearDown restores only player 0's custom data, so this entry is switched off by hand.
    get_player(1)->custom.objs[3].enabled = 0;

    // A colour the world file names but no trigger shows is not used.
    bodies[3].trigger.color_active = 0;
    bodies[3].trigger.trig_color_set = 1;
    ASSERT_TRUE(body_item_look(0, 3, 1.0f, l));
    expect_colour(l, bruised, "inactive world colour");
}

TEST_F(BoolFuncTest, JointModelColourOpacityAndStatus)
{
    memset(p->custom.obj_joints, 0, sizeof p->custom.obj_joints);
    // The option is a percentage and applies to partless models outside a replay: 50 gives alpha
    // 0.5, and with the selection factor 0.66 x 0.5 = 0.33.
    options[OPT_JOINTOBJOPACITY].value = 50;
    struct Case {
        const char *what;
        bool selected, partless, replay, world;
        int status, blood;
        float alpha;
        // Expected true in just the rows that have neither a selection nor a world colour,
        // whatever the joint's status.
        bool reset_highlight;
    } cases[] = {
        {"plain", false, false, false, false, 0, 0, 1.0f, true},
        {"partless at half opacity", false, true, false, false, 0, 0, 0.5f, true},
        {"partless in a replay at full", false, true, true, false, 0, 0, 1.0f, true},
        {"selected", true, false, false, false, 0, 0, 1.0f, false},
        {"selected partless", true, true, false, false, 0, 0, 0.66f * 0.5f, false},
        {"world colour", false, false, false, true, 0, 0, 1.0f, false},
        {"dismembered, no blood colour", false, false, false, false, 1, 0, 1.0f, true},
        {"dismembered, blood colour 7", false, false, false, false, 1, 7, 1.0f, true},
        {"fractured", false, false, false, true, 2, 0, 1.0f, false},
    };
    const int j = 4;
    const float world[3] = {0.2f, 0.9f, 0.1f};
    for (const Case &c : cases) {
        custom_obj_t &e = joint_entry(j, 9);
        e.partless = c.partless;
        gs->selected_player = c.selected ? 0 : -1;
        gs->selected_joint = c.selected ? j : -1;
        // A world colour set by an earlier row would otherwise stay on the joint.
        joints[j].trigger.color_active = 0;
        if (c.world)
            world_colour(joints[j].trigger, world[0], world[1], world[2], 1.0f);
        p->joint_info[j].status = c.status;
        p->custom.blood_color = c.blood;

        ItemLook l;
        ASSERT_TRUE(joint_item_look(0, j, 1.0f, c.replay, l)) << c.what;
        EXPECT_NEAR(l.alpha, c.alpha, 1e-5f) << c.what;
        EXPECT_EQ(l.reset_highlight, c.reset_highlight) << c.what;
        Rgb want = palette(9);
        // The branch order is the precedence under test: a broken joint's status colour beats the
        // selection and the world colour. The fractured row has a world colour set and still
        // expects palette 25.
        if (c.status == 2) {
            want = palette(25);
        } else if (c.status == 1) {
            want = palette(c.blood ? c.blood : 2);
        } else if (c.selected) {
            // Selection acts like a world colour brighter than white: each channel is 0.7 x 1.25 =
            // 0.875 plus 0.3 of the own colour.
            const float light[3] = {1.25f, 1.25f, 1.25f};
            want = mixed(light, want);
        } else if (c.world) {
            want = mixed(world, want);
        }
        expect_colour(l, want, c.what);
    }
    p->joint_info[j].status = 0;
    p->custom.blood_color = 0;
    p->custom.obj_joints[j].enabled = 0;
    ItemLook off;
    EXPECT_FALSE(joint_item_look(0, j, 1.0f, false, off));
}

TEST_F(BoolFuncTest, RealtimeGhostFlashesAJointThatJustChanged)
{
    memset(p->custom.obj_joints, 0, sizeof p->custom.obj_joints);
    joint_entry(2, 9).dynamic = 1;
    ItemLook l;
    ASSERT_TRUE(joint_item_look(0, 2, 1.0f, false, l));
    const float r = l.radius;
    ASSERT_GT(r, 0.0f);

    gs->frame_tick = 100000;
    ws->last_tick = 100000;
    p->realtime_state_time[2] = 100000 - 120; // changed 120 ms ago
    ws->rt_ghost = 0;
    ASSERT_TRUE(joint_item_look(0, 2, 1.0f, false, l));
    EXPECT_FLOAT_EQ(l.radius, r) << "no flash without the realtime ghost";

    ws->rt_ghost = 1;
    ASSERT_TRUE(joint_item_look(0, 2, 1.0f, false, l));
    // The 120 ms in seconds. The decaying sine gives exp(-0.48) x sin(1.2), about 0.58, so the
    // radius grows by about 11.5 percent.
    const float s = 0.12f;
    EXPECT_NEAR(l.radius, r + 0.2f * r * std::exp(-4 * s) * std::sin(10 * s), 1e-5f);
    EXPECT_GT(l.radius, r);

    p->realtime_state_time[2] = 100000 - 1000; // a second ago: over
    ASSERT_TRUE(joint_item_look(0, 2, 1.0f, false, l));
    // The flash is cut off, not just faded: at one second the formula would still shrink the
    // radius by about 0.2 percent.
    EXPECT_FLOAT_EQ(l.radius, r);
}

} // namespace
