// A script that reads every body of both fighters each frame
// (get_body_info for 2 x 21 parts, summing the positions) against the same
// reads made from C++ in the same run: the same native function called
// through the Lua C API for each part, and, for scale, the raw physics
// reads the function makes without building its tables. The three are
// timed in alternating blocks on the thread's CPU clock; the counters are
// the medians of the per-round ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <lua.hpp>
#include <unistd.h>

#include "bench_util.h"
#include "kv_game.h"
#include "lua_wrapper.h"
#include "rules.h"
#include "struct.h"
#include "world.h"

namespace
{

lua_State *L = nullptr;
int script_ref = 0;
int native_ref = 0;
double sink = 0;

// A host in a scratch folder with the script loaded, beside a match of
// the built-in world.
void setup_once()
{
    if (L)
        return;
    char tmpl[] = "/tmp/kvbench.XXXXXX";
    const char *dir = mkdtemp(tmpl);
    if (!dir || chdir(dir) != 0)
        std::abort();
    if (std::system("mkdir -p data/script && : > data/script/startup.lua") != 0)
        std::abort();
    set_num_history(8);
    get_gamestate()->replay_version = 13;
    init_world();
    game_rules_t rules;
    kvbench::bout_rules(&rules, 500);
    new_game(0, 0, &rules, 0);

    DIRodAvoruvo *host = new DIRodAvoruvo();
    FILE *f = fopen("data/script/bodies.lua", "w");
    fputs("function read_bodies()\n"
          "  local s = 0\n"
          "  for p = 0, 1 do\n"
          "    for b = 0, 20 do\n"
          "      local pos = get_body_info(p, b).pos\n"
          "      s = s + pos.x + pos.y + pos.z\n"
          "    end\n"
          "  end\n"
          "  return s\n"
          "end\n",
          f);
    fclose(f);
    if (host->parse_file2("bodies.lua") != 0)
        std::abort();
    L = host->getLuaState();
    lua_getglobal(L, "read_bodies");
    script_ref = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_getglobal(L, "get_body_info");
    native_ref = luaL_ref(L, LUA_REGISTRYINDEX);
}

__attribute__((noinline)) double script_frame()
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, script_ref);
    lua_call(L, 0, 1);
    const double s = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return s;
}

__attribute__((noinline)) double native_frame()
{
    double s = 0;
    for (int p = 0; p < 2; p++)
        for (int b = 0; b < NUM_BODIES; b++) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, native_ref);
            lua_pushinteger(L, p);
            lua_pushinteger(L, b);
            lua_call(L, 2, 1);
            lua_getfield(L, -1, "pos");
            for (const char *k : {"x", "y", "z"}) {
                lua_getfield(L, -1, k);
                s += lua_tonumber(L, -1);
                lua_pop(L, 1);
            }
            lua_pop(L, 2);
        }
    return s;
}

// What get_body_info reads from the physics, without the tables.
__attribute__((noinline)) double raw_frame()
{
    double s = 0;
    for (int p = 0; p < 2; p++) {
        const player_t *pl = get_player(p);
        for (int b = 0; b < NUM_BODIES; b++) {
            const dReal *pos = dBodyGetPosition(pl->body_ids[b]);
            const dReal *rot = dBodyGetRotation(pl->body_ids[b]);
            dVector3 sides;
            if (dGeomGetClass(pl->body_geoms[b]) == dBoxClass)
                dGeomBoxGetLengths(pl->body_geoms[b], sides);
            s += (float)pos[0] + (float)pos[1] + (float)pos[2] + (float)rot[0] * 0;
        }
    }
    return s;
}

double time_block(double (*volatile fn)(), int block)
{
    const double t0 = kvbench::cpu_seconds();
    for (int i = 0; i < block; i++)
        sink += fn();
    return kvbench::cpu_seconds() - t0;
}

void BM_ScriptReadsEveryBody(benchmark::State &state)
{
    setup_once();
    for (auto _ : state)
        benchmark::DoNotOptimize(script_frame());
}
BENCHMARK(BM_ScriptReadsEveryBody);

void BM_NativeCallsReadEveryBody(benchmark::State &state)
{
    setup_once();
    for (auto _ : state)
        benchmark::DoNotOptimize(native_frame());
}
BENCHMARK(BM_NativeCallsReadEveryBody);

void BM_RawReadsOfEveryBody(benchmark::State &state)
{
    setup_once();
    for (auto _ : state)
        benchmark::DoNotOptimize(raw_frame());
}
BENCHMARK(BM_RawReadsOfEveryBody);

void BM_ScriptAgainstCpp(benchmark::State &state)
{
    setup_once();
    // Both paths must see the same bodies.
    if (script_frame() != native_frame()) {
        state.SkipWithError("the script and the C++ reads disagree");
        return;
    }
    const int block = 500;
    std::vector<double> to_native, to_raw;
    for (auto _ : state) {
        for (int round = 0; round < 31; round++) {
            const double script = time_block(script_frame, block);
            const double native = time_block(native_frame, block);
            const double raw = time_block(raw_frame, block * 10) / 10;
            to_native.push_back(script / native);
            to_raw.push_back(script / raw);
        }
    }
    state.counters["script_to_cpp_calls"] = kvbench::median(to_native);
    state.counters["script_to_raw_reads"] = kvbench::median(to_raw);
}
BENCHMARK(BM_ScriptAgainstCpp)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
