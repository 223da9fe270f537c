// The effects on the figures against the bare physics step of a grappling
// match: four players' hair (16 dynamic strands each) stepped once, and ten
// flames (table defaults, emit_amount 100) stepped at steady state; and a
// 1280 x 720 grappling frame with every effect on the default figures
// against the same frame with the effects off (the game's own window and
// pixel format, fixed-function renderer).
// Each pair is timed alternately in the same run, so the machine's load
// falls on both alike. KV_BENCH_ONLY=<option id> turns on only that one of
// the frame's effect options (hair, particles, obj, trails), to see what
// each costs. For the instruction counts of the frame, LP_NUM_THREADS=0
// keeps the software renderer's drawing on the counted thread.
#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "BoolFuncDisable.h"
#include "BoolFuncEnable.h"
#include "custom_params.h"
#include "drawstuff.h"
#include "drawstuff_slots.h"
#include "hair.h"
#include "kv_custom.h"
#include "kv_draw.h"
#include "kv_game.h"
#include "kv_particle.h"
#include "options.h"
#include "player_customs.h"
#include "rules.h"
#include "sdl.h"
#include "string_util.h"
#include "struct.h"
#include "texture.h"
#include "tga.h"
#include "world.h"

#include "bench_report.h"
#include "bench_util.h"

namespace
{

const int BOUT_FRAMES = 400;
game_rules_t bench_rules;
double hair_ratio = 0, flame_ratio = 0, frame_ratio = 0;
const double HAIR_LIMIT = 0.1, FLAME_LIMIT = 0.5;

void ensure_world()
{
    static bool built = false;
    if (built)
        return;
    built = true;
    set_num_history(BOUT_FRAMES + 16);
    init_world();
    strcpy(cur_mod, "classic");
    kvbench::bout_rules(&bench_rules, BOUT_FRAMES + 10);
}

// Every strand dynamic, spread over the head.
void dynamic_hair(int player)
{
    for (int s = 0; s < 16; s++) {
        custom_hair_t &h = get_player(player)->custom.hair_slots[s];
        for (int i = 0; i < HAIR_SETTINGS; i++)
            set_hair_setting(&h, i, (int)hair_settings[i].def);
        set_hair_setting(&h, 2, s * 22);
        set_hair_setting(&h, 3, 40 + s * 8);
    }
}

// Runs the match frame by frame; per frame, the bare engine step and the
// measured work, each timed, from the same world.
// KVBENCH_SLOWED adds `limit` times the bare step to the work, which puts
// the ratio past its limit.
template <class Work>
void against_bare_step(benchmark::State &state, Work work, double &ratio, double limit)
{
    using clock = std::chrono::steady_clock;
    kvbench::Snapshot snapshot;
    long frame = 0;
    int turn = 0;
    double bare = 0, spent = 0;
    for (auto _ : state) {
        if (frame % BOUT_FRAMES == 0) {
            new_game(0, 0, &bench_rules, 0);
            turn = 0;
        }
        kvbench::to_next_frame(&turn);
        snapshot.save();
        clock::time_point t0 = clock::now();
        {
            kvbench::Counted part(kvbench::BASELINE);
            kvbench::bare_engine_step();
        }
        clock::time_point t1 = clock::now();
        snapshot.restore();
        {
            kvbench::Counted part(kvbench::MEASURED);
            work();
            if (kvbench::slowed())
                kvbench::burn(limit * kvbench::seconds(t0, t1));
        }
        clock::time_point t2 = clock::now();
        step_game(0);
        bare += kvbench::seconds(t0, t1);
        spent += kvbench::seconds(t1, t2);
        state.SetIterationTime(kvbench::seconds(t1, t2));
        frame++;
    }
    ratio = spent / bare;
    state.counters["bare_engine_step_us"] = bare / frame * 1e6;
    state.counters["ratio"] = ratio;
}

void BM_hair_step(benchmark::State &state)
{
    ensure_world();
    new_game(0, 0, &bench_rules, 0);
    static Hair hair[4];
    for (int p = 0; p < 4; p++) {
        dynamic_hair(p);
        hair[p].startup(p, 5, 26);
    }
    against_bare_step(
        state,
        [] {
            for (int p = 0; p < 4; p++)
                hair[p].step(false);
        },
        hair_ratio, HAIR_LIMIT);
}
BENCHMARK(BM_hair_step)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(2000);

void BM_particle_update(benchmark::State &state)
{
    ensure_world();
    new_game(0, 0, &bench_rules, 0);
    static PAPI::ParticleContext_t contexts[10];
    for (int i = 0; i < 10; i++) {
        contexts[i].CurrentGroup(contexts[i].GenParticleGroups(1, 10000));
        custom_flame_t &f = get_player(i / 5)->custom.flame_items[i % 5];
        for (int k = 0; k < FLAME_PARAMS; k++)
            set_flame(&f, k, flames[k].def);
        set_flame(&f, 20, 100);
        set_flame(&f, 0, (float)(i * 2));
    }
    // Steady state: as many particles die each step as are born.
    for (int s = 0; s < 200; s++)
        for (int i = 0; i < 10; i++)
            particle_effect_flame(contexts[i], i / 5, i % 5);
    size_t live = 0;
    against_bare_step(
        state,
        [&live] {
            live = 0;
            for (int i = 0; i < 10; i++) {
                particle_effect_flame(contexts[i], i / 5, i % 5);
                live += contexts[i].GetGroupCount();
            }
        },
        flame_ratio, FLAME_LIMIT);
    state.counters["live_particles"] = (double)live;
}
BENCHMARK(BM_particle_update)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(2000);

// ---- A drawn frame

const int W = 1280, H = 720;
bool effects_on = false;

void frame_step(int)
{
    draw_all(&game_rules, &net_gameinfo);
}

// The game's own window: its pixel format (four samples a pixel with the
// default "antialiasing" 1, the depth and colour bits) as the player gets it.
bool start_graphics()
{
    if (gameWindow)
        return true;
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return false;
    options[OPT_SHADERS].value = 0;
    resizeMainWindow(W, H);
    if (!gameWindow)
        return false;
    glewInit();
    options[OPT_GLEEINIT].value = 1;
    dsStartGraphics();
    if (!render)
        return false;
    dsInit();
    return true;
}

void set_effects(bool on)
{
    static const char *only = getenv("KV_BENCH_ONLY");
    for (int id : {OPT_HAIR, OPT_PARTICLES, OPT_OBJ, OPT_TRAILS})
        options[id].value = on && (!only || atoi(only) == id) ? 1 : 0;
    options[OPT_EFFECTS].value = on ? 3 : 0;
    effects_on = on;
}

void BM_frame_with_effects(benchmark::State &state)
{
    if (!start_graphics()) {
        state.SkipWithError("no GL window");
        return;
    }
    ensure_world();
    if (!hairs)
        hairs = new Hair[4];
    BoolFuncs[0] = new BoolFuncDisable();
    BoolFuncs[1] = new BoolFuncEnable();
    new_game(0, 0, &bench_rules, 0);
    // The default figures wear their shipped items, loaded as a match
    // loads them: the item loaders' jobs, then every queued model and
    // texture handed over (a frame hands over what its budget allows).
    const char *names[2] = {"kavo", "uke"};
    for (int p = 0; p < 2; p++) {
        player_t *pl = get_player(p);
        n_strncpyz(pl->name, names[p], sizeof pl->name);
        n_strncpyz(pl->nick, names[p], sizeof pl->nick);
        player_refresh_items(p);
    }
    join_customs_threads();
    for (int i = 0; i < 200 && (dsObjQueueSize() || texture_queue_size()); i++)
        dsLoadAsyncGraphics();
    dsLoadAsyncGraphics();
    dsFunctions fns = {};
    fns.step = frame_step;
    using clock = std::chrono::steady_clock;
    // Into the bout until the two hold each other and their limbs swing.
    int turn = 0;
    long frame = 0;
    auto advance = [&] {
        if (++frame % (BOUT_FRAMES - 20) == 0) {
            new_game(0, 0, &bench_rules, 0);
            turn = 0;
            frame = 1;
        }
        kvbench::to_next_frame(&turn);
        step_game(0);
    };
    for (int i = 0; i < 60; i++)
        advance();
    // Frames with and without the effects alternate, both of one pair
    // drawing the same grappling frame; the ratio is the median of the
    // pairs', so that a pause of the machine weighs on one pair only.
    std::vector<double> ratios;
    double with = 0, without = 0;
    long frames = 0;
    for (auto _ : state) {
        advance();
        set_effects(false);
        clock::time_point t0 = clock::now();
        {
            kvbench::Counted part(kvbench::BASELINE);
            dsDrawFrame(W, H, &fns, 0);
            glFinish();
        }
        clock::time_point t1 = clock::now();
        set_effects(true);
        {
            kvbench::Counted part(kvbench::MEASURED);
            dsDrawFrame(W, H, &fns, 0);
            glFinish();
            if (kvbench::slowed())
                kvbench::burn(kvbench::seconds(t0, t1));
        }
        clock::time_point t2 = clock::now();
        without += kvbench::seconds(t0, t1);
        with += kvbench::seconds(t1, t2);
        ratios.push_back(kvbench::seconds(t1, t2) / kvbench::seconds(t0, t1));
        state.SetIterationTime(kvbench::seconds(t1, t2));
        frames++;
    }
    std::sort(ratios.begin(), ratios.end());
    frame_ratio = ratios[ratios.size() / 2];
    state.counters["mean_ratio"] = with / without;
    state.counters["frame_without_us"] = without / frames * 1e6;
    state.counters["ratio"] = frame_ratio;
    int samples = 0;
    SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &samples);
    state.counters["samples_a_pixel"] = samples;
    state.counters["match_frame"] = get_worldstate()->match_frame;
}
BENCHMARK(BM_frame_with_effects)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kvbench::frames_or(60));

} // namespace

int main(int argc, char **argv)
{
    // The shipped items and textures are in build/resources beside us.
    std::string self(argv[0]);
    std::string dir = self.substr(0, self.find_last_of('/') + 1) + "resources";
    if (chdir(dir.c_str()) != 0)
        fprintf(stderr, "bench_effects: no %s: the frame has no assets\n", dir.c_str());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    const char *bare = "the bare physics step of the same grappling frames (engine collide and "
                       "step only), totals over the run";
    if (hair_ratio > 0)
        kvbench::report_share("hair step, four players of 16 strands", bare, hair_ratio,
                              HAIR_LIMIT);
    if (flame_ratio > 0)
        kvbench::report_share("ten flames stepped", bare, flame_ratio, FLAME_LIMIT);
    if (frame_ratio > 0)
        kvbench::report_ratio("1280x720 grappling frame with every effect",
                              "the same frame with "
                              "the effects off, in the game's window, median of alternating pairs",
                              frame_ratio, 1.5);
    benchmark::Shutdown();
    return 0;
}
