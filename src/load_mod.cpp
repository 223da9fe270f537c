#include "load_mod.h"

#include <cstdio>
#include <cstring>

#include "util.h"
#include "world.h"

// World files are not read yet: every load fails and the built-in world
// stands. The records below are what a load fills.

namespace
{

#define MOD_BLOCKS 4

world_t mod_world;
body_t mod_bodies[MOD_BLOCKS][NUM_BODIES + 1];
joint_t mod_joints[MOD_BLOCKS][NUM_JOINTS + 1];
// 1 while every player row shares block 0.
int all_players_same = 1;

} // namespace

int file_load_mod(const char *name, bool is_path)
{
    // A name from a server, a replay or a rule becomes a path under
    // data/mod/: one that could leave that folder is refused unopened.
    if (!is_path && !path_is_safe(name, false)) {
        fprintf(stderr, "Refused world name \"%s\"\n", name ? name : "");
        return 1;
    }
    return 1;
}

world_t *get_mod_world()
{
    if (all_players_same) {
        for (int s = 0; s < MAX_PLAYERS; s++) {
            mod_world.body_tables[s] = mod_bodies[0];
            mod_world.joint_tables[s] = mod_joints[0];
        }
    } else {
        int n = get_worldstate()->num_players;
        if (n < 1 || n > MOD_BLOCKS)
            n = n < 1 ? 1 : MOD_BLOCKS;
        for (int s = 0; s < MAX_PLAYERS; s++) {
            mod_world.body_tables[s] = mod_bodies[s % n];
            mod_world.joint_tables[s] = mod_joints[s % n];
        }
    }
    return &mod_world;
}

void init_mod_world_environment()
{
    for (int i = 0; i < MAX_ENV_OBJECTS; i++) {
        envObj_data_t *o = &mod_world.env_objects[i];
        memset(o, 0, sizeof(*o));
        o->pos[0] = o->pos[1] = 0.0;
        o->pos[2] = 0.25;
        o->net_pos[0] = o->net_pos[1] = 0.0;
        o->net_pos[2] = 0.25;
        o->shape = SHAPE_BOX;
        o->sides[0] = o->sides[1] = o->sides[2] = 0.5;
        o->mass = 0.1;
        o->color[0] = 0.0f;
        o->color[1] = 1.0f;
        o->color[2] = 0.0f;
        o->color[3] = 1.0f;
        o->visible = 1;
        o->material = 1;
        o->bounce = 0.1f;
    }
    memset(mod_world.env_joints, 0, sizeof(mod_world.env_joints));
    for (int b = 0; b < MOD_BLOCKS; b++) {
        memcpy(mod_bodies[b], default_bodies, sizeof(mod_bodies[b]));
        memcpy(mod_joints[b], default_joints, sizeof(mod_joints[b]));
        for (int j = 0; j <= NUM_JOINTS; j++)
            mod_joints[b][j].dm_threshold = -1;
    }
    mod_world.use_model = 0;
    mod_world.model_name[0] = 0;
}

int load_custom_mod(int player, const char *name)
{
    (void)player;
    all_players_same = 0;
    // The player's name becomes the folder of custom/<name>/.
    if (!path_is_safe(name, true)) {
        fprintf(stderr, "Refused player folder \"%s\"\n", name ? name : "");
        return 1;
    }
    return 1;
}
