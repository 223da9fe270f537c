/*
 * Copies the pose of a built figure into a named slot and resets the motors of its hinges. The
 * slots are one global array in which an empty name marks a free slot, so zeroing the array frees
 * them all. Players without a built figure are refused before their bodies or hinges are touched.
 */
#include "stance.h"

#include <cstring>

#include <ode/ode.h>

#include "string_util.h"
#include "struct.h"
#include "world.h"

stance_t stances[MAX_STANCES];
int num_stances = 16;

// Only figures built in the physics world have bodies and hinges.
static bool figure_built(int player)
{
    return player >= 0 && player < get_num_built_players();
}

int save_stance(int player, const char *name)
{
    if (get_worldstate()->num_players == 0)
        return 0;
    if (!figure_built(player) || !name)
        return 0;

    // A slot with the same name is reused. Walking down from the top leaves free_slot at the
    // lowest free index; when all slots are taken, slot 0 is overwritten.
    int slot = -1;
    int free_slot = -1;
    for (int i = MAX_STANCES - 1; i >= 0; i--) {
        if (strcmp(stances[i].name, name) == 0 && stances[i].name[0]) {
            slot = i;
            break;
        }
        if (!stances[i].name[0])
            free_slot = i;
    }
    if (slot < 0)
        slot = free_slot >= 0 ? free_slot : 0;

    stance_t *s = &stances[slot];
    player_t *p = get_player(player);
    for (int b = 0; b < 21; b++) {
        const dReal *pos = dBodyGetPosition(p->body_ids[b]);
        const dReal *q = dBodyGetQuaternion(p->body_ids[b]);
        for (int k = 0; k < 3; k++)
            s->position[b][k] = pos[k];
        for (int k = 0; k < 4; k++)
            s->orientation[b][k] = q[k];
    }
    n_strncpyz(s->name, name, 255);
    return 0;
}

void reset_player_joints(int player)
{
    if (!figure_built(player))
        return;
    player_t *p = get_player(player);
    for (int j = 0; j < 20; j++) {
        dJointSetHingeParam(p->hinges[j], dParamFMax, 5);
        dJointSetHingeParam(p->hinges[j], dParamVel, 0);
    }
}

void clear_stances()
{
    memset(stances, 0, sizeof stances);
}
