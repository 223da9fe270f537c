// The cost of firing a per-frame hook against the bare interpreter call it
// wraps: an empty draw2d hook through the host, and the same function
// fetched from the registry and called in protected mode by hand. The
// host's own allocations while firing are counted (Lua's own go through
// its allocator, not through operator new).
#include <benchmark/benchmark.h>

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include <lua.hpp>
#include <unistd.h>

#include "lua_wrapper.h"

static std::atomic<long> allocations{0};

void *operator new(size_t size)
{
    allocations++;
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept
{
    std::free(p);
}
void operator delete(void *p, size_t) noexcept
{
    std::free(p);
}

namespace
{

DIRodAvoruvo *bench_host()
{
    static DIRodAvoruvo *host = nullptr;
    if (host)
        return host;
    char tmpl[] = "/tmp/kvbench.XXXXXX";
    const char *dir = mkdtemp(tmpl);
    if (!dir || chdir(dir) != 0)
        std::abort();
    if (std::system("mkdir -p data/script && : > data/script/startup.lua") != 0)
        std::abort();
    host = new DIRodAvoruvo();
    FILE *f = fopen("data/script/hook.lua", "w");
    fputs("set_event_hook('draw2d', function() end)\n", f);
    fclose(f);
    if (host->parse_file2("hook.lua") != 0)
        std::abort();
    return host;
}

void BM_BareRegistryCall(benchmark::State &state)
{
    DIRodAvoruvo *host = bench_host();
    lua_State *L = host->getLuaState();
    const int ref = hooks[HOOK_DRAW2D];
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        benchmark::DoNotOptimize(lua_pcall(L, 0, 0, 0));
    }
}
BENCHMARK(BM_BareRegistryCall);

// The same call with a message handler below the function, as every hook
// call needs one for its stack trace.
void BM_BareCallWithHandler(benchmark::State &state)
{
    DIRodAvoruvo *host = bench_host();
    lua_State *L = host->getLuaState();
    const int ref = hooks[HOOK_DRAW2D];
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        benchmark::DoNotOptimize(lua_pcall(L, 0, 0, 1));
    }
}
BENCHMARK(BM_BareCallWithHandler);

void BM_Draw2dHook(benchmark::State &state)
{
    DIRodAvoruvo *host = bench_host();
    const long before = allocations;
    for (auto _ : state)
        benchmark::DoNotOptimize(host->draw2d_callback());
    state.counters["host_allocations"] = (double)(allocations - before);
}
BENCHMARK(BM_Draw2dHook);

} // namespace

BENCHMARK_MAIN();
