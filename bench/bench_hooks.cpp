// The cost of firing a per-frame hook against the bare interpreter call it
// wraps: an empty draw2d hook through the host, and the same function
// fetched from the registry and called in protected mode by hand. The
// host's own allocations while firing are counted (Lua's own go through
// its allocator, not through operator new).
#include <benchmark/benchmark.h>

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include <lua.hpp>
#include <time.h>
#include <unistd.h>

#include "bench_report.h"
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

double thread_seconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The three calls measured in alternating blocks, so that a change of the
// processor's clock or of the machine's load between benchmarks weighs on
// each the same: the medians of the per-round ratios. Each is one function
// the block's loop calls through the same pointer, as the frame code calls
// the host, so no variant gains from where the compiler placed its loop.
lua_State *bench_L = nullptr;
double hook_to_bare = 0, hook_to_handler = 0;
int bench_ref = 0;

__attribute__((noinline)) int bare_call()
{
    lua_rawgeti(bench_L, LUA_REGISTRYINDEX, bench_ref);
    return lua_pcall(bench_L, 0, 0, 0);
}

__attribute__((noinline)) int call_with_handler()
{
    lua_rawgeti(bench_L, LUA_REGISTRYINDEX, bench_ref);
    return lua_pcall(bench_L, 0, 0, 1);
}

DIRodAvoruvo *bench_hooked = nullptr;

__attribute__((noinline)) int hook_call()
{
    return bench_hooked->draw2d_callback();
}

// KVBENCH_SLOWED: the hook with a bare call's worth of extra work.
__attribute__((noinline)) int slowed_hook_call()
{
    bare_call();
    return bench_hooked->draw2d_callback();
}

double time_block(int (*volatile fn)(), int block, kvbench::Part part)
{
    const double t0 = thread_seconds();
    {
        kvbench::Counted counted(part);
        for (int i = 0; i < block; i++)
            benchmark::DoNotOptimize(fn());
    }
    return thread_seconds() - t0;
}

void BM_HookAgainstBareCall(benchmark::State &state)
{
    bench_hooked = bench_host();
    bench_L = bench_hooked->getLuaState();
    bench_ref = hooks[HOOK_DRAW2D];
    const int block = kvbench::frames_or(20000);
    std::vector<double> to_bare, to_handler;
    for (auto _ : state) {
        for (int round = 0; round < 31; round++) {
            const double bare = time_block(bare_call, block, kvbench::BASELINE);
            const double hook = time_block(kvbench::slowed() ? slowed_hook_call : hook_call, block,
                                           kvbench::MEASURED);
            const double handler = time_block(call_with_handler, block, kvbench::OTHER);
            to_bare.push_back(hook / bare);
            to_handler.push_back(hook / handler);
        }
    }
    hook_to_bare = median(to_bare);
    hook_to_handler = median(to_handler);
    state.counters["hook_to_bare_call"] = hook_to_bare;
    state.counters["hook_to_call_with_handler"] = hook_to_handler;
}
BENCHMARK(BM_HookAgainstBareCall)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    if (hook_to_bare > 0) {
        kvbench::report_ratio("draw2d hook", "lua_rawgeti and lua_pcall of the same function, "
                              "alternating blocks of 20000 calls, median of the rounds' ratios",
                              hook_to_bare, 1.15);
        kvbench::report_ratio("draw2d hook", "the same bare call with the message handler",
                              hook_to_handler, 0);
    }
    benchmark::Shutdown();
    return 0;
}
