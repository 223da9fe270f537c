/*
 * Checks the counters kept by the allocation wrappers, both for direct calls by category and for
 * the physics hooks, which count in category 0. The counters outlive each test, so most checks
 * take a snapshot first and compare differences with a later one. The wrap test instead writes a
 * counter directly and leaves it at zero.
 */
#include <gtest/gtest.h>

#include <cstring>

#include <ode/ode.h>

#include "kv_malloc.h"

namespace
{

struct Counts {
    int32_t allocs, bytes, reallocs, frees;
};

Counts counts(int category)
{
    const kv_memstat &s = mem_stats[category];
    return {s.allocs, s.bytes, s.reallocs, s.frees};
}

TEST(KvMalloc, FreeOfNullCountsNothing)
{
    Counts before[KV_MEM_CATEGORIES];
    for (int c = 0; c < KV_MEM_CATEGORIES; c++)
        before[c] = counts(c);
    kv_free(nullptr, 3);
    kv_free_ode(nullptr, 64);
    for (int c = 0; c < KV_MEM_CATEGORIES; c++) {
        Counts now = counts(c);
        EXPECT_EQ(now.allocs, before[c].allocs) << c;
        EXPECT_EQ(now.bytes, before[c].bytes) << c;
        EXPECT_EQ(now.reallocs, before[c].reallocs) << c;
        EXPECT_EQ(now.frees, before[c].frees) << c;
    }
}

TEST(KvMalloc, CountsPerCategory)
{
    Counts before = counts(13), other = counts(12);
    char *p = (char *)kv_malloc(100, 13);
    ASSERT_NE(p, nullptr);
    memset(p, 1, 100); // the block is really usable
    kv_free(p, 13);
    Counts after = counts(13);
    EXPECT_EQ(after.allocs - before.allocs, 1);
    EXPECT_EQ(after.bytes - before.bytes, 100); // a plain free does not lower bytes
    EXPECT_EQ(after.frees - before.frees, 1);
    EXPECT_EQ(after.reallocs, before.reallocs);
    EXPECT_EQ(counts(12).allocs, other.allocs);
}

TEST(KvMalloc, PhysicsHooksBalanceBytes)
{
    Counts before = counts(0);
    void *p = kv_malloc_ode(64);
    ASSERT_NE(p, nullptr);
    // The hooks are told the old size, so bytes follows the difference: 64, then +192 to 256, then
    // -224 to 32, and freeing 32 returns it to the start.
    p = kv_realloc_ode(p, 64, 256);
    ASSERT_NE(p, nullptr);
    memset(p, 2, 256);
    EXPECT_EQ(counts(0).bytes - before.bytes, 256);
    p = kv_realloc_ode(p, 256, 32);
    kv_free_ode(p, 32);
    Counts after = counts(0);
    EXPECT_EQ(after.bytes, before.bytes);
    EXPECT_EQ(after.allocs - before.allocs, 1);
    EXPECT_EQ(after.reallocs - before.reallocs, 2);
    EXPECT_EQ(after.frees - before.frees, 1);
}

TEST(KvMalloc, CountersWrap)
{
    kv_memstat &s = mem_stats[20]; // a category with no user
    s.bytes = INT32_MAX;
    void *p = kv_malloc(2, 20);
    // INT32_MAX plus 2 wraps to INT32_MIN plus 1. s is a reference, so it shows the live counter,
    // unlike a snapshot.
    EXPECT_EQ(s.bytes, INT32_MIN + 1);
    kv_free(p, 20);
    s.bytes = 0;
}

// The hooks have the physics engine's handler types; its blocks are
// counted in category 0 once they are installed.
TEST(KvMalloc, PhysicsEngineUsesTheHooks)
{
    Counts before = counts(0);
    // The hooks go in before dInitODE2 and come out after dCloseODE, so a block is released by the
    // same handlers that allocated it; nullptr restores ODE's defaults.
    dSetAllocHandler(kv_malloc_ode);
    dSetReallocHandler(kv_realloc_ode);
    dSetFreeHandler(kv_free_ode);
    dInitODE2(0);
    dWorldID world = dWorldCreate();
    dBodyID body = dBodyCreate(world);
    dBodyDestroy(body);
    dWorldDestroy(world);
    dCloseODE();
    dSetAllocHandler(nullptr);
    dSetReallocHandler(nullptr);
    dSetFreeHandler(nullptr);
    Counts after = counts(0);
    EXPECT_GT(after.allocs, before.allocs);
    EXPECT_GT(after.frees, before.frees);
}

} // namespace
