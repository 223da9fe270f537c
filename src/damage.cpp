#include "damage.h"

#include <ode/ode.h>

#include "struct.h"

// Filled in with the damage handling; a new match keeps the figures as
// they are until then.
void heal_players() {}

// Nothing grips yet, so there are no grip joints to remove.
void remove_player_locks(int player)
{
    (void)player;
}

void disable_player(int player)
{
    player_t *p = get_player(player);
    if (!p)
        return;
    for (int b = 0; b < NUM_BODIES; b++) {
        if (p->body_ids[b])
            dBodyDisable(p->body_ids[b]);
        if (p->body_geoms[b])
            dGeomDisable(p->body_geoms[b]);
    }
    for (int j = 0; j < NUM_JOINTS; j++) {
        if (p->joint_geoms[j])
            dGeomDisable(p->joint_geoms[j]);
    }
    p->disabled = 1;
}

// Damage, breaks and the winner arrive with the damage handling: until
// then nothing is hurt or broken and no match ends.
void handle_damages(int frame)
{
    (void)frame;
}

void break_joints(int player)
{
    (void)player;
}

void crush_joint(int player, int joint, int kind)
{
    (void)player;
    (void)joint;
    (void)kind;
}

void fracture_joint(int player, int joint)
{
    (void)player;
    (void)joint;
}

int check_winner()
{
    return 0;
}

int check_net_winner()
{
    return 0;
}

void clear_trigger_actions() {}
