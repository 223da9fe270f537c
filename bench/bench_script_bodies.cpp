// A script that reads every body of both fighters each frame
// (get_body_info for 2 x 21 parts, summing the positions) against the same
// script calling a minimal binding written here: the same tables with the
// same values, built with the fewest Lua C API calls and no checks beyond
// what the values need. The two are timed in alternating blocks on the
// thread's CPU clock, the median of the per-round ratios held to 1.5x;
// for scale, the raw physics reads the function makes without building
// its tables.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <lua.hpp>
#include <unistd.h>

#include "bench_util.h"
#include "figure.h"
#include "kv_game.h"
#include "lua_wrapper.h"
#include "rules.h"
#include "struct.h"
#include "world.h"

namespace
{

// Null until setup_once has run, which uses it as its guard. The helpers that take their own L
// parameter hide this one and work on the state that called them.
lua_State *L = nullptr;
// Registry references to the three Lua functions, so the timed calls fetch them by integer instead
// of looking up a global by name.
int script_ref = 0, minimal_ref = 0, same_ref = 0;
double sink = 0;
// Both are filled by BM_GameAgainstMinimalBinding and read by main after the run; a ratio of 0
// means the comparison gave no result.
double ratio = 0, to_raw = 0;
const double LIMIT = 1.5;

// Expects the table on top of the stack. The pushed number moves it to -2, and lua_setfield pops
// the number, so the table is on top again for the next key.
void set_float(lua_State *L, const char *key, float v)
{
    lua_pushnumber(L, v);
    lua_setfield(L, -2, key);
}

// The values get_body_info returns, with nothing checked but what the
// values need (a fighter's bodies and geoms exist in a match).
int minimal_body_info(lua_State *L)
{
    // No range check: the caller must pass a fighter of 0 or 1 and a body of 0 to 20, as the
    // script's loops do, since both index arrays directly.
    const int pi = (int)lua_tointeger(L, 1), bi = (int)lua_tointeger(L, 2);
    const player_t *p = get_player(pi);
    // Sized for exactly the five fields set below, so the table does not grow while it is filled.
    lua_createtable(L, 0, 5);
    lua_pushstring(L, get_body_name(bi));
    lua_setfield(L, -2, "name");
    const body_t *table = get_kv_world()->body_tables[pi];
    lua_pushstring(L, table && table[bi].name ? table[bi].name : bodies[bi].name);
    lua_setfield(L, -2, "mod_name");
    const dReal *pos = dBodyGetPosition(p->body_ids[bi]);
    lua_createtable(L, 0, 3);
    // The narrowing to float is part of the result: same_tables compares with ~=, so extra digits
    // from a double would count as a difference.
    set_float(L, "x", (float)pos[0]);
    set_float(L, "y", (float)pos[1]);
    set_float(L, "z", (float)pos[2]);
    lua_setfield(L, -2, "pos");
    const dReal *rot = dBodyGetRotation(p->body_ids[bi]);
    static const char *const keys[16] = {"r0", "r1", "r2",  "r3",  "r4",  "r5",  "r6",  "r7",
                                         "r8", "r9", "r10", "r11", "r12", "r13", "r14", "r15"};
    lua_createtable(L, 0, 16);
    // The rotation holds 12 values, three rows of four, and reading past them would leave the
    // array. The last row is filled in by hand: k = 11 reads rot[11], k = 12 to 14 give 0 and k =
    // 15 gives 1.
    for (int k = 0; k < 16; k++)
        set_float(L, keys[k], k < 12 ? (float)rot[k] : k == 15 ? 1.0f : 0.0f);
    lua_setfield(L, -2, "rot");
    // Sides a shape does not have stay 0: a sphere gives (radius, 0, 0), a capsule (radius,
    // length, 0), and a class not listed below three zeros.
    float sides[3] = {0, 0, 0};
    dGeomID g = p->body_geoms[bi];
    switch (dGeomGetClass(g)) {
    case dSphereClass:
        sides[0] = (float)dGeomSphereGetRadius(g);
        break;
    case dBoxClass: {
        dVector3 v;
        dGeomBoxGetLengths(g, v);
        sides[0] = (float)v[0];
        sides[1] = (float)v[1];
        sides[2] = (float)v[2];
        break;
    }
    case dCapsuleClass: {
        dReal r, l;
        dGeomCapsuleGetParams(g, &r, &l);
        sides[0] = (float)r;
        sides[1] = (float)l;
        break;
    }
    default:
        break;
    }
    lua_createtable(L, 0, 3);
    set_float(L, "x", sides[0]);
    set_float(L, "y", sides[1]);
    set_float(L, "z", sides[2]);
    lua_setfield(L, -2, "sides");
    return 1;
}

// A host in a scratch folder with the script loaded, beside a match of
// the built-in world.
void setup_once()
{
    // Each benchmark calls this, since a filter can make any of them the first. Failed steps that
    // are checked abort, so a set L is not left by a setup that stopped there.
    if (L)
        return;
    // mkdtemp writes the folder's name into this array, so it must be writable. The relative paths
    // below land in that folder only after the chdir.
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

    // Kept until the process ends: L and the registry references belong to this host.
    DIRodAvoruvo *host = new DIRodAvoruvo();
    FILE *f = fopen("data/script/bodies.lua", "w");
    // Both readers come from one closure that differs only in the binding it captured, so loop and
    // summing cost the same on each side. same is tried in both directions because pairs(a) misses
    // a key that only b has.
    fputs("local function reader(info)\n"
          "  return function()\n"
          "    local s = 0\n"
          "    for p = 0, 1 do\n"
          "      for b = 0, 20 do\n"
          "        local pos = info(p, b).pos\n"
          "        s = s + pos.x + pos.y + pos.z\n"
          "      end\n"
          "    end\n"
          "    return s\n"
          "  end\n"
          "end\n"
          "read_bodies = reader(get_body_info)\n"
          "read_bodies_minimal = reader(minimal_body_info)\n"
          "local function same(a, b)\n"
          "  for k, v in pairs(a) do\n"
          "    if type(v) == 'table' then\n"
          "      if type(b[k]) ~= 'table' or not same(v, b[k]) or not same(b[k], v) then\n"
          "        return false\n"
          "      end\n"
          "    elseif b[k] ~= v then\n"
          "      return false\n"
          "    end\n"
          "  end\n"
          "  return true\n"
          "end\n"
          "function same_tables()\n"
          "  for p = 0, 1 do\n"
          "    for b = 0, 20 do\n"
          "      local x, y = get_body_info(p, b), minimal_body_info(p, b)\n"
          "      if not same(x, y) or not same(y, x) then return 0 end\n"
          "    end\n"
          "  end\n"
          "  return 1\n"
          "end\n",
          f);
    fclose(f);
    L = host->getLuaState();
    // Must come before the script is loaded: reader(minimal_body_info) takes the global's value at
    // load time and would otherwise capture nil.
    lua_register(L, "minimal_body_info", minimal_body_info);
    if (host->parse_file2("bodies.lua") != 0)
        std::abort();
    lua_getglobal(L, "read_bodies");
    script_ref = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_getglobal(L, "read_bodies_minimal");
    minimal_ref = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_getglobal(L, "same_tables");
    same_ref = luaL_ref(L, LUA_REGISTRYINDEX);
}

double call_ref(int ref)
{
    // Push, call and pop leave the stack at its starting height, so millions of calls do not fill
    // it. lua_call is unprotected: a script error ends in Lua's panic.
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_call(L, 0, 1);
    const double s = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return s;
}

__attribute__((noinline)) double script_frame()
{
    return call_ref(script_ref);
}

__attribute__((noinline)) double minimal_frame()
{
    return call_ref(minimal_ref);
}

// What get_body_info reads from the physics, without the tables.
__attribute__((noinline)) double raw_frame()
{
    double s = 0;
    for (int p = 0; p < 2; p++) {
        const player_t *pl = get_player(p);
        // The script's loop has 0 to 20 written out, so a change to NUM_BODIES needs the same
        // change there for the figures to cover the same bodies.
        for (int b = 0; b < NUM_BODIES; b++) {
            const dReal *pos = dBodyGetPosition(pl->body_ids[b]);
            const dReal *rot = dBodyGetRotation(pl->body_ids[b]);
            dVector3 sides;
            if (dGeomGetClass(pl->body_geoms[b]) == dBoxClass)
                dGeomBoxGetLengths(pl->body_geoms[b], sides);
            // The rotation term adds nothing to a finite sum; it is there so that the value read
            // is used.
            s += (float)pos[0] + (float)pos[1] + (float)pos[2] + (float)rot[0] * 0;
        }
    }
    return s;
}

// The pointer is volatile, so it is read again for each call and the compiler cannot inline the
// function or lift it out of the loop.
double time_block(double (*volatile fn)(), int block, kvbench::Part part,
                  double slowed_by = 0)
{
    const double t0 = kvbench::cpu_seconds();
    {
        // The scope closes the counted part before the clock is read again; the deliberate slowing
        // sits inside it and so shows in both time and instruction count.
        kvbench::Counted counted(part);
        for (int i = 0; i < block; i++)
            sink += fn();
        kvbench::slow_down(slowed_by, LIMIT);
    }
    return kvbench::cpu_seconds() - t0;
}

void BM_ScriptReadsEveryBody(benchmark::State &state)
{
    setup_once();
    for (auto _ : state)
        benchmark::DoNotOptimize(script_frame());
}
BENCHMARK(BM_ScriptReadsEveryBody);

void BM_ScriptReadsEveryBodyMinimalBinding(benchmark::State &state)
{
    setup_once();
    for (auto _ : state)
        benchmark::DoNotOptimize(minimal_frame());
}
BENCHMARK(BM_ScriptReadsEveryBodyMinimalBinding);

void BM_RawReadsOfEveryBody(benchmark::State &state)
{
    setup_once();
    for (auto _ : state)
        benchmark::DoNotOptimize(raw_frame());
}
BENCHMARK(BM_RawReadsOfEveryBody);

void BM_GameAgainstMinimalBinding(benchmark::State &state)
{
    setup_once();
    // Both bindings must return the same tables.
    if (call_ref(same_ref) != 1 || script_frame() != minimal_frame()) {
        state.SkipWithError("get_body_info and the minimal binding disagree");
        return;
    }
    const int block = kvbench::frames_or(500);
    std::vector<double> to_minimal, raw_share;
    for (auto _ : state) {
        // Three iterations of 31 rounds pool 93 ratios. Each ratio is taken within its round, so a
        // drift in processor speed touches both sides alike.
        for (int round = 0; round < 31; round++) {
            const double minimal = time_block(minimal_frame, block, kvbench::BASELINE);
            // The baseline runs first because its time sets the slowing: with 10 ms for minimal
            // and 12 ms for script the ratio is 1.2, and under KVBENCH_SLOWED 15 ms are added,
            // giving 2.7.
            const double script = time_block(script_frame, block, kvbench::MEASURED, minimal);
            // Ten times the calls for a cheap function, then divided back to the time of one
            // block.
            const double raw = time_block(raw_frame, block * 10, kvbench::OTHER) / 10;
            to_minimal.push_back(script / minimal);
            raw_share.push_back(script / raw);
        }
    }
    ratio = kvbench::median(to_minimal);
    to_raw = kvbench::median(raw_share);
    state.counters["game_to_minimal_binding"] = ratio;
    state.counters["game_to_raw_reads"] = to_raw;
}
// A fixed count, since one iteration is already 31 full rounds and the library would otherwise
// choose the number itself.
BENCHMARK(BM_GameAgainstMinimalBinding)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    // Skipped when a filter left the comparison out or the bindings disagreed. A missed limit
    // shows only in the printed line; the exit status stays 0.
    if (ratio > 0) {
        kvbench::report_ratio("script reading 42 bodies through get_body_info",
                              "the same script through a minimal binding of the same values "
                              "written in the benchmark; processor time, median of 31 "
                              "alternating rounds",
                              ratio, LIMIT);
        printf("  for scale: %.0fx the raw physics reads without any table\n", to_raw);
    }
    benchmark::Shutdown();
    return 0;
}
