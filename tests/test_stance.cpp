/*
 * Checks the table of named poses: saving a player's bodies under a name, finding the slot,
 * filling the table from a world load and clearing it. Loading a world stores its starting pose or
 * poses first, so the slot numbers expected here count on what is already in the table. The tests
 * change ODE bodies, joints or ws, call the stance functions, then read the global stances array
 * directly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kv_game.h"
#include "match_fixture.h"
#include "stance.h"
#include "struct.h"
#include "world.h"

namespace
{

class Stances : public kvtest::BuiltInWorldTest
{
  protected:
    // First slot whose name matches exactly, or -1 when none does.
    static int slot_of(const char *name)
    {
        for (int i = 0; i < MAX_STANCES; i++) {
            if (strcmp(stances[i].name, name) == 0)
                return i;
        }
        return -1;
    }
};

TEST_F(Stances, BuiltInWorldStoresOneInitPose)
{
    EXPECT_EQ(slot_of("INIT"), 0);
    EXPECT_EQ(slot_of("INIT0"), -1);
    // The stored pose is the head and stomach of player 0 as built.
    const dReal *head = dBodyGetPosition(get_player(0)->body_ids[0]);
    EXPECT_EQ(stances[0].position[0][2], head[2]);
    EXPECT_EQ(stances[0].orientation[3][0], 1.0);
}

TEST_F(Stances, SameNameReusesItsSlotAndAFullTableOverwritesSlotZero)
{
    dBodySetPosition(get_player(0)->body_ids[5], 9, 8, 7);
    EXPECT_EQ(save_stance(0, "INIT"), 0);
    EXPECT_EQ(slot_of("INIT"), 0);
    EXPECT_EQ(stances[0].position[5][1], 8.0);
    // Saving under a name already present took no second slot.
    EXPECT_EQ(stances[1].name[0], 0);

    EXPECT_EQ(save_stance(1, "guard"), 0);
    EXPECT_EQ(slot_of("guard"), 1);
    // INIT and guard hold slots 0 and 1; this fills the rest, so the new name fresh below finds no
    // free slot and replaces INIT.
    for (int i = 2; i < MAX_STANCES; i++)
        save_stance(0, ("s" + std::to_string(i)).c_str());
    EXPECT_EQ(slot_of("s31"), 31);
    save_stance(1, "guard"); // still its own slot
    EXPECT_EQ(slot_of("guard"), 1);
    save_stance(1, "fresh");
    EXPECT_EQ(slot_of("fresh"), 0);
    EXPECT_EQ(slot_of("INIT"), -1);
}

TEST_F(Stances, NamesAreCutAt254Characters)
{
    std::string longname(300, 'a');
    save_stance(0, longname.c_str());
    int slot = slot_of(std::string(254, 'a').c_str());
    EXPECT_EQ(slot, 1);
}

TEST_F(Stances, PerPlayerFiguresStoreOnePosePerPlayer)
{
    // Static, so that the table outlives this function, as the world refers to it by pointer.
    static body_t bodies[NUM_BODIES + 1];
    memcpy(bodies, default_bodies, sizeof bodies);
    world_t *w = new world_t(default_world);
    w->body_tables[1] = bodies;
    destroy_ode_world();
    ws->num_players = 2;
    load_world(w);
    EXPECT_EQ(slot_of("INIT"), -1);
    EXPECT_EQ(slot_of("INIT0"), 0);
    EXPECT_EQ(slot_of("INIT1"), 1);
    EXPECT_EQ(get_player(1)->stance, 1);
    EXPECT_EQ(get_player(0)->stance, 0);
    delete w;
}

TEST_F(Stances, JointResetAndGuards)
{
    dJointID hinge = get_player(1)->hinges[7];
    // Both values differ from what the reset restores, 5 and 0.
    dJointSetHingeParam(hinge, dParamFMax, 0);
    dJointSetHingeParam(hinge, dParamVel, 3);
    reset_player_joints(1);
    EXPECT_EQ(dJointGetHingeParam(hinge, dParamFMax), 5.0);
    EXPECT_EQ(dJointGetHingeParam(hinge, dParamVel), 0.0);

    // Rows that are not built are refused.
    reset_player_joints(get_num_built_players());
    reset_player_joints(-1);
    stance_t before[MAX_STANCES];
    memcpy(before, stances, sizeof stances);
    // A refused save returns 0, as a stored one does, so the memcmp below is what shows that
    // nothing was written.
    EXPECT_EQ(save_stance(get_num_built_players(), "x"), 0);
    ws->num_players = 0;
    EXPECT_EQ(save_stance(0, "x"), 0);
    ws->num_players = 2;
    EXPECT_EQ(memcmp(before, stances, sizeof stances), 0);

    clear_stances();
    EXPECT_EQ(slot_of("INIT"), -1);
}

} // namespace
