// The appearance functions in a two-player match of the built-in world:
// what each changes in the fighters' item records, trails, ground impacts
// and flames, and the messages of calls that get too few, wrong or out of
// range arguments.
#include <gtest/gtest.h>

#include <string>

#include <lua.hpp>

#include "blood.h"
#include "lua_api_checks.h"
#include "lua_host_fixture.h"
#include "match_fixture.h"
#include "sdl.h"
#include "struct.h"
#include "trail_emitter.h"

namespace
{

// Lets scripts restyle two fighters and then reads the result straight from their item records,
// the trail emitters and the ground impacts. A test usually keeps a reference to a fighter's
// custom_t, runs one script through expect_script and compares entries, including those that must
// not have moved. The match and eight emitters are built anew for each test, because the functions
// write to this shared game state. Values planted beforehand, such as 30 or 44, show whether an
// entry was written.
class ScriptLookTest : public kvtest::ScriptHostTest
{
  protected:
    void SetUp() override
    {
        kvtest::ScriptHostTest::SetUp();
        saved_history = get_num_history();
        // The history length is set before the world is created, and the previous length is put
        // back after the world is destroyed.
        set_num_history(8);
        gamestate.replay_version = 13;
        init_world();
        kvtest::start_default_game(2);
        // Each fighter has four emitters in a row, so the index is player * 4 + part: part 1 of
        // player 0 is trails[1], and player 1 owns trails[4] to trails[7].
        for (int i = 0; i < 8; i++) {
            trails[i] = new TrailEmitter(16, 50);
            trail_emitters[i] = trails[i];
        }
        saved_display = game_display;
    }
    void TearDown() override
    {
        game_display = saved_display;
        for (int i = 0; i < 8; i++) {
            // The global slot is cleared before the delete, so it does not point at a freed
            // emitter.
            trail_emitters[i] = nullptr;
            delete trails[i];
        }
        destroy_ode_world();
        set_num_history(saved_history);
        ws->num_players = 2;
        kvtest::ScriptHostTest::TearDown();
    }
    void expect_script(const std::string &body)
    {
        ASSERT_EQ(run(std::string(kvtest::LUA_CHECKS) + body), 0);
        EXPECT_EQ(global_string("FAILS"), "");
    }

    TrailEmitter *trails[8] = {};
    int saved_history = 0;
    int saved_display = 0;
};

} // namespace

TEST_F(ScriptLookTest, ColourSettersChangeTheLiveItemRecordOnly)
{
    custom_t &c0 = get_player(0)->custom;
    custom_t &c1 = get_player(1)->custom;
    // 30 differs from every colour the script passes, so a body that still shows it was not
    // written.
    for (int b = 0; b < 21; b++)
        c0.body_colors[b] = 30;
    // The selected-joint setters come after the list setters because the latter write joints 0 to
    // 19 and would undo the single change: joint 19 first gets relax colour 15, then 4, and keeps
    // force colour 16. Despite its name, set_rorazuzu also serves to read here: it returns a table
    // with the player's current colours.
    expect_script(R"lua(
set_blood_color(0, 5)
set_torso_color(0, 6)
set_ghost_color(1, 7)
set_ground_impact_color(0, 8)
set_timex_color(0, 9)
set_body_color(0, 11, 12)
set_joint_color(1, 13, 14)
set_joint_relax_color(0, 15)
set_joint_force_color(0, 16)
set_selected_joint_force_color(0, 20, 3)
set_selected_joint_relax_color(0, 19, 4)
local r = set_rorazuzu(0)
check("read back", r.blood_color == 5 and r.torso_color == 6 and r.impact_color == 8
      and r.timex_color == 9 and r.grip_color == 12)
check("ghost of 1", set_rorazuzu(1).ghost_color == 7)
local j = get_joint_color(0, 19)
check("joint colour", j.joint.relax == 4 and j.joint.force == 16)
check("joint colour 1", get_joint_color(1, 0).joint.relax == 13 and get_joint_color(1, 0).joint.force == 14)
local red = get_color_info(2)
check("palette", red.name == "red" and red.game_name == "red" and red.r == 1 and red.g == 0)
-- No enabled hair slot: the hair colour stays.
set_hair_color(0, 20)
check("no hair", true)
-- Outside the customisation display the replay colour is not touched,
-- even without arguments.
set_joint_replay_color()
)lua");
    EXPECT_EQ(c0.blood_color, 5);
    for (int b = 0; b < 21; b++) {
        // The torso setter covers four bodies, 1, 2, 5 and 8. Body 11 has its own colour from
        // set_body_color, and the remaining ones must still hold 30.
        const bool torso = b == 1 || b == 2 || b == 5 || b == 8;
        EXPECT_EQ(c0.body_colors[b], torso ? 6 : b == 11 ? 12 : 30) << b;
    }
    EXPECT_EQ(c0.force_colors[20], 3);
    // The list setters reach joints 0..19; entry 20 only by its own setter.
    EXPECT_EQ(c0.relax_colors[18], 15);
    EXPECT_EQ(c0.relax_colors[20], 0);
    EXPECT_EQ(c0.hair_color, 0);
    EXPECT_EQ(c1.ghost_color, 7);
    EXPECT_EQ(c0.replay_colors[0], 0);

    // Hair colour once a slot is on; replay colours on display 10.
    c0.hair_slots[3].enabled = 1;
    // set_joint_replay_color looks at game_display at the time of the call, so the display has to
    // change before the script runs.
    game_display = 10;
    expect_script("set_hair_color(0, 20) set_joint_replay_color(0, 21)");
    EXPECT_EQ(c0.hair_color, 20);
    EXPECT_EQ(c0.replay_colors[19], 21);
}

TEST_F(ScriptLookTest, BadCallsGiveTheirMessageAndChangeNothing)
{
    custom_t &c0 = get_player(0)->custom;
    // A marker in the first relax entry: set_joint_color is later called with relax colour 140,
    // and must refuse it before writing any joint.
    c0.relax_colors[0] = 44;
    // The rows probe the first value outside a range as well as missing arguments: colour 140,
    // body 21, hair slot 16, flame 5. The joint limit depends on the function, since
    // set_selected_joint_force_color refuses 21 while get_joint_color already refuses 20. Flame
    // texture paths may neither climb with .. nor start at the root, and the texture name may not
    // climb either.
    expect_script(R"lua(
check_cases({
  {"Usage: color_table = get_color_info(integer color_index)", get_color_info},
  {"color index out of range", get_color_info, 140},
  {"Usage: set_blood_color(integer player, integer color)", set_blood_color, 0},
  {"player index out of range", set_blood_color, 2, 1},
  {"player index out of range", set_torso_color, -1, 1},
  {"color index out of range", set_joint_color, 0, 140, 3},
  {"color index out of range", set_ghost_color, 0, -1},
  {"Usage: set_body_color(integer player, integer body_index, integer color)", set_body_color, 0, 1},
  {"body index out of range", set_body_color, 0, 21, 1},
  {"joint index out of range", set_selected_joint_force_color, 0, 21, 3},
  {"joint index out of range", get_joint_color, 0, 20},
  {"Usage: table = get_joint_color(integer player, integer joint)", get_joint_color, 0},
  {"color index out of range", set_gradient_color, 0, 7, 140},
  {"Usage: set_rorazuzu(integer player)", set_rorazuzu},
  {"effect index out of range", set_body_effect, 0, 4, 1},
  {"effect type cannot be negative", set_body_effect, 0, 1, -1},
  {"Usage: draw_ground_impact(integer player_index)", draw_ground_impact},
  {"player index out of range", clear_ground_impact, 5},
  {"trails part out of range", set_separate_trail_color, 0, 4, 1},
  {"trails part out of range", set_separate_trail_color_2, 0, -1, 1, 1, 1, 1},
  {"Emitter index out of range", add_trail_particle, 0, 4, 0, 0, 0, 1, 1, 1},
  {"Usage: set_hair_settings(int player, int hair, int enable, int 0|1, int x, int y, int ang, int seg, int slice, int radIn, int radOut, int base, int start, int end, int colorid, int texMode, int bend, int stiff)",
   set_hair_settings, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
  {"hair index out of range", set_hair_settings, 0, 16, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
  {"Usage: reset_hair(integer player)", reset_hair},
  {"Usage: set_flame_playback(bool enabled)", set_flame_playback},
  {"playerid index out of range", get_flame_setting, 4, 0, 0},
  {"flameid index out of range", get_flame_setting, 0, 5, 0},
  {"id index out of range", get_flame_setting, 0, 0, 53},
  {"flameid index out of range", set_flame_setting, 1, 1, 5},
  {"id index out of range", set_flame_setting, 53, 1},
  {"invalid directory", set_flame_texture, 0, "../custom", "flame"},
  {"invalid directory", set_flame_texture, 0, "/etc", "flame"},
  {"invalid texture_name", set_flame_texture, 0, "custom/a", "../b"},
  {"body index out of range", set_body_texture, 21, 1},
  {"Usage: set_post_tutorial_alpha(number alpha)", set_post_tutorial_alpha},
})
-- A wrong type is Lua's own argument error, not the usage text.
local ok, msg = pcall(set_blood_color, "x", 1)
check("type", not ok and msg:find("bad argument #1", 1, true) ~= nil)
)lua");
    EXPECT_EQ(c0.relax_colors[0], 44);
    // The call with type -1 was aimed at this slot and must have left it untouched.
    EXPECT_EQ(c0.effects[1].type, 0);
}

TEST_F(ScriptLookTest, GradientsSkipTheHeadAndTorsoAndShowOneColourWhenBothEndsMatch)
{
    custom_t &c = get_player(0)->custom;
    expect_script("set_gradient_color(0, 7, 7)");
    for (int b = 0; b < 21; b++) {
        // Bodies 0, 1, 2, 5 and 8 are passed over by the gradient setters, so they stay at their
        // initial 0.
        const bool kept = b == 0 || b == 1 || b == 2 || b == 5 || b == 8;
        EXPECT_EQ(c.grad_pri_colors[b], kept ? 0 : 7) << b;
        // With both ends equal the body colour takes that colour too, here 7; with 7 and 9 it
        // becomes 0 instead.
        EXPECT_EQ(c.body_colors[b], kept ? 0 : 7) << b;
    }
    expect_script("set_gradient_color(0, 7, 9)");
    EXPECT_EQ(c.grad_sec_colors[20], 9);
    EXPECT_EQ(c.body_colors[20], 0); // white under the gradient

    // The head's entries already hold the pair: nothing happens.
    c.grad_pri_colors[0] = 7;
    c.grad_sec_colors[0] = 10;
    // The 1 would turn into 7 if the call went through, and the secondary entry would go from 9 to
    // 10.
    c.grad_pri_colors[3] = 1;
    expect_script("set_gradient_color(0, 7, 10)");
    EXPECT_EQ(c.grad_pri_colors[3], 1);
    EXPECT_EQ(c.grad_sec_colors[3], 9);

    // The single-end setters change one side each and pass over the same bodies, as body 5 shows.
    expect_script("set_gradient_primary_color(0, 11) set_gradient_secondary_color(0, 12)");
    EXPECT_EQ(c.grad_pri_colors[4], 11);
    EXPECT_EQ(c.grad_sec_colors[4], 12);
    EXPECT_EQ(c.grad_pri_colors[5], 0);
}

TEST_F(ScriptLookTest, TrailsEffectsFlamesHairAndImpacts)
{
    worldstate_t *w = get_worldstate();
    // set_flame_setting takes the setting id, the value and then the flame, whereas
    // get_flame_setting takes player, flame and id. With a fourth argument the flame number is not
    // used and flame 0 is written, which is why 60 is read from flame 0 and not from flame 2.
    expect_script(R"lua(
local r = set_rorazuzu(0)
check("unmoved trails", r.lh_trail_r == 1 and r.rl_trail_a == 1)
set_separate_trail_color(0, 1, 2)
add_trail_particle(0, 1, 0, 0, 0, 0, 0, 1)
add_trail_particle(0, 1, 1, 0, 0, 1, 0, 1)
r = set_rorazuzu(0)
check("moved trail colour", r.rh_trail_r == 1 and r.rh_trail_g == 0 and r.lh_trail_g == 1)
set_separate_trail_color_2(0, 2, 0.25, 0.5, 0.75, 1)
set_trail_color(1, 0)
set_body_effect(0, 3, 2, 200, -5)
set_body_effect(0, 2, 4, 5, 3, 2)
set_flame_setting(3, 50, 2)
set_flame_setting(4, 60, 2, 9)
check("flame read", get_flame_setting(0, 2, 3) == 50 and get_flame_setting(0, 0, 4) == 60)
set_flame_playback(true)
check("playback", get_flame_playback() == 1)
set_hair_settings(1, 15, 1, 0, 10, 20, 30, 8, 6, 5, 4, 3, 2, 1, 9, 0, 0, 50)
reset_hair(1)
draw_ground_impact(1)
check("no texture without a renderer", set_body_texture(0, 3) == 3)
set_decal(0, 1, 2)
uninit_rorazuzu()
open_post_tutorial_menu()
set_post_tutorial_alpha(0.5)
close_post_tutorial_menu()
)lua");
    EXPECT_TRUE(trails[1]->enabled);
    EXPECT_FLOAT_EQ(trails[2]->start_color[1], 0.5f);
    // Colour 0 for a whole player switches off all four of that player's emitters.
    for (int k = 4; k < 8; k++)
        EXPECT_FALSE(trails[k]->enabled) << k;
    const custom_t &c0 = get_player(0)->custom;
    // Glow colour 200 and intensity -5 are out of range, but as optional values they become 0
    // instead of raising an error, and the type 2 is still stored.
    EXPECT_EQ(c0.effects[3].glow_color, 0);
    EXPECT_EQ(c0.effects[3].glow_intensity, 0);
    EXPECT_EQ(c0.effects[3].type, 2);
    EXPECT_EQ(c0.effects[2].dither_pixel_size, 2);
    EXPECT_EQ(c0.flame_items[2].raw[3], 50);
    EXPECT_EQ(c0.flame_items[0].raw[4], 60);
    EXPECT_EQ(w->flame_playback, 1);
    const custom_hair_t &h = get_player(1)->custom.hair_slots[15];
    // The raw values start with the third script argument, so raw[0] is the enable flag and
    // raw[15] is the eighteenth argument, 50. They are still there after reset_hair.
    EXPECT_EQ(h.raw[0], 1);
    EXPECT_EQ(h.raw[15], 50);
    EXPECT_EQ(h.colorid, 9);

    // The impact lies under the chest, on the ground, and is the only one.
    const dReal *chest = dBodyGetPosition(get_player(1)->body_ids[2]);
    const ground_impact_t *g = get_ground_impact(1);
    EXPECT_EQ(g->frame, w->match_frame);
    EXPECT_DOUBLE_EQ(g->pos[0], chest[0]);
    EXPECT_DOUBLE_EQ(g->pos[1], chest[1]);
    EXPECT_EQ(g->pos[2], 0);
    // A frame of -1 marks a player without an impact. Clearing one, as below, sets its frame to 0
    // and not back to -1.
    EXPECT_EQ(get_ground_impact(0)->frame, -1);
    expect_script("clear_ground_impact(1)");
    EXPECT_EQ(get_ground_impact(1)->frame, 0);
    EXPECT_EQ(get_ground_impact(1)->fade, 0);
}
