#include <gtest/gtest.h>

#include <cstring>

#include "figure.h"
#include "kv_game.h"
#include "load_mod.h"
#include "struct.h"
#include "world.h"

namespace
{

TEST(LoadMod, WorldFilesFailAndUnsafeNamesAreRefused)
{
    const char *names[] = {
        "classic.kvm", "sub/arena.kvm", "../../etc/passwd", "/etc/passwd", "a\\b.kvm", "", nullptr};
    for (const char *name : names)
        EXPECT_EQ(file_load_mod(name, false), 1) << (name ? name : "(null)");
    EXPECT_EQ(load_custom_mod(0, "../kavo"), 1);
    EXPECT_EQ(load_custom_mod(0, "kavo"), 1);
}

TEST(LoadMod, PerPlayerBlocksStartFromTheDefaultFigure)
{
    // The blocks copy the built-in figure that init_world prepares.
    memcpy(default_bodies, bodies, sizeof(default_bodies));
    memcpy(default_joints, joints, sizeof(default_joints));
    init_mod_world_environment();
    const int saved = ws->num_players;

    // A per-player file was asked for: each fighter and its ghost share a
    // block of their own.
    load_custom_mod(1, "uke");
    ws->num_players = 2;
    world_t *w = get_mod_world();
    EXPECT_EQ(w->body_tables[0], w->body_tables[2]);
    EXPECT_EQ(w->body_tables[1], w->body_tables[3]);
    EXPECT_NE(w->body_tables[0], w->body_tables[1]);
    EXPECT_EQ(w->joint_tables[1], w->joint_tables[3]);
    for (int k = 0; k <= NUM_BODIES; k++)
        EXPECT_EQ(memcmp(&w->body_tables[1][k], &bodies[k], sizeof(body_t)), 0) << k;
    for (int j = 0; j <= NUM_JOINTS; j++)
        EXPECT_EQ(w->joint_tables[1][j].dm_threshold, -1);

    const envObj_data_t &o = w->env_objects[17];
    EXPECT_EQ(o.defined, 0);
    EXPECT_EQ(o.shape, SHAPE_BOX);
    EXPECT_DOUBLE_EQ(o.pos[2], 0.25);
    EXPECT_DOUBLE_EQ(o.sides[1], 0.5);
    EXPECT_DOUBLE_EQ(o.mass, 0.1);
    EXPECT_EQ(o.material, 1);
    EXPECT_DOUBLE_EQ(o.bounce, (double)0.1f);
    EXPECT_DOUBLE_EQ(o.friction, 0.0);
    EXPECT_EQ(w->env_joints[3].defined, 0);
    ws->num_players = saved;
}

} // namespace
