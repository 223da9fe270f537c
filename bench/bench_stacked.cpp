// A replay that stacks four figures inside each other (every figure given
// the same POS and QAT lines at one frame) against frames of two fighters
// grappling: a frame of the stacked replay must cost at most a few
// grappling frames, however many contacts the overlap would make. Also
// counts the contact joints real frames make, blood included, against the
// fixed limit of a frame (MAX_FRAME_CONTACTS).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "beatdown.h"
#include "collide.h"
#include "kv_game.h"
#include "protocol.h"
#include "replay_play.h"
#include "rules.h"
#include "struct.h"
#include "world.h"

#include "bench_util.h"

namespace
{

const int BOUT_FRAMES = 400;
const int STACKED_FRAMES = 40;

void ensure_world()
{
    static bool built = false;
    if (built)
        return;
    built = true;
    set_num_history(BOUT_FRAMES + 16);
    init_world();
    strcpy(cur_mod, "classic");
    // Replays are read from and written to a scratch folder.
    char tmpl[] = "/tmp/kvbench.XXXXXX";
    if (mkdtemp(tmpl) && chdir(tmpl) == 0) {
    }
}

double grapple_mean = 0, grapple_max = 0, stacked_max = 0, stacked_mean = 0;
int grapple_contacts_max = 0, grapple_blood_max = 0, grapple_bodies_max = 0,
    stacked_contacts_max = 0;

// As kvbench::to_next_frame, but after two turns of grappling both fighters
// relax every joint and keep their grips: they fall and lie tangled on the
// ground, the frames that touch the most.
void fall_to_next_frame(int *turn)
{
    for (;;) {
        check_unfreeze();
        check_freeze();
        if (get_worldstate()->ghost_mode == 0 || get_worldstate()->game_over)
            return;
        for (int p = 0; p < 2; p++)
            mussle_run_opener(p, *turn < 2 ? kvbench::moves[*turn][p] : "rrrrrrrrrrrrrrrrrrrr++");
        hit_button_step(0);
        (*turn)++;
    }
}

double grip_total = 0;
long grip_frames = 0;

// Frames of grappling bouts, as bench_step plays them; with dismemberment
// and fracture on (range(0) == 1) the hits spill blood too; range(0) == 2
// lets the fighters fall and lie on each other.
void BM_grapple_frame(benchmark::State &state)
{
    ensure_world();
    game_rules_t rules;
    kvbench::bout_rules(&rules, BOUT_FRAMES + 10);
    if (state.range(0))
        rules.flags |= RULE_FLAG_DISMEMBER | RULE_FLAG_FRACTURE;
    using clock = std::chrono::steady_clock;
    long frame = 0;
    int turn = 0;
    double total = 0, worst = 0;
    int contacts = 0, blood = 0, bodies = 0;
    for (auto _ : state) {
        if (frame % BOUT_FRAMES == 0) {
            new_game(0, 0, &rules, 0);
            turn = 0;
        }
        if (state.range(0) == 2)
            fall_to_next_frame(&turn);
        else
            kvbench::to_next_frame(&turn);
        clock::time_point t0 = clock::now();
        step_game(0);
        double t = kvbench::seconds(t0, clock::now());
        state.SetIterationTime(t);
        if (kvbench::opponent_grips() > 0) {
            grip_total += t;
            grip_frames++;
        }
        total += t;
        worst = std::max(worst, t);
        contacts = std::max(contacts, get_frame_contacts());
        blood = std::max(blood, get_frame_blood_contacts());
        bodies = std::max(bodies, get_frame_contacts() - get_frame_blood_contacts());
        frame++;
    }
    if (state.range(0) == 0) {
        grapple_max = worst;
    }
    grapple_contacts_max = std::max(grapple_contacts_max, contacts);
    grapple_blood_max = std::max(grapple_blood_max, blood);
    grapple_bodies_max = std::max(grapple_bodies_max, bodies);
    state.counters["max_frame_us"] = worst * 1e6;
    state.counters["max_contacts"] = contacts;
    state.counters["max_blood_contacts"] = blood;
    state.counters["max_other_contacts"] = bodies;
}

// The stacked-figures replay: four fighters of the built-in world whose
// bodies all take the places of fighter 0's at frame 0.
std::string stacked_replay()
{
    game_rules_t rules;
    memset(&rules, 0, sizeof rules);
    init_game_rules(0, &rules);
    rules.numplayers = 4;
    new_game(0, 0, &rules, 0);
    std::string pos = "", qat = "";
    char buf[64];
    for (int b = 0; b < NUM_BODIES; b++) {
        dBodyID body = get_player(0)->body_ids[b];
        const dReal *p = dBodyGetPosition(body), *q = dBodyGetQuaternion(body);
        for (int k = 0; k < 3; k++) {
            snprintf(buf, sizeof buf, " %.6f", p[k]);
            pos += buf;
        }
        for (int k = 0; k < 4; k++) {
            snprintf(buf, sizeof buf, " %.6f", q[k]);
            qat += buf;
        }
    }
    std::string text = "#!/usr/bin/kavoslam\nVERSION 13;\nFIGHTNAME 0; stacked\n"
                       "NEWGAME 0;200 20 15 0 0 2 100 0 0 classic 0 0 100 0 0 0 1 0 4 0 0 0 0 "
                       "0 0 0.000000 0.000000 -9.820000 0 0 0 0 8 0 0 0 0 100 100 0\n";
    for (int n = 0; n < 4; n++)
        text += "BOUT " + std::to_string(n) + "; p" + std::to_string(n) + "\n";
    text += "FRAME 1; 0 0 0 0 0 0 0 0\n";
    for (int n = 0; n < 4; n++) {
        text += "POS " + std::to_string(n) + ";" + pos + "\n";
        text += "QAT " + std::to_string(n) + ";" + qat + "\n";
    }
    text += "FRAME 2; 0 0 0 0 0 0 0 0\nJOINT 0; 4 1\n";
    return text;
}

void BM_stacked_replay(benchmark::State &state)
{
    ensure_world();
    std::string text = stacked_replay();
    FILE *f = fopen("stacked.rpl", "w");
    if (!f || fputs(text.c_str(), f) < 0 || fclose(f) != 0) {
        state.SkipWithError("cannot write the replay");
        return;
    }
    using clock = std::chrono::steady_clock;
    long frames = 0;
    double total = 0, worst = 0;
    int contacts = 0;
    for (auto _ : state) {
        if (frames % STACKED_FRAMES == 0) {
            get_gamestate()->replay_mode = 1;
            file_load_history_full("stacked.rpl");
            hit_button_replay(0);
        }
        check_unfreeze();
        check_freeze();
        clock::time_point t0 = clock::now();
        step_game(0);
        double t = kvbench::seconds(t0, clock::now());
        state.SetIterationTime(t);
        total += t;
        worst = std::max(worst, t);
        contacts = std::max(contacts, get_frame_contacts());
        frames++;
    }
    get_gamestate()->replay_mode = 0;
    stacked_max = worst;
    stacked_mean = total / frames;
    stacked_contacts_max = contacts;
    state.counters["max_frame_us"] = worst * 1e6;
    state.counters["max_contacts"] = contacts;
}

BENCHMARK(BM_grapple_frame)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(2000);
BENCHMARK(BM_stacked_replay)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(STACKED_FRAMES);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    // The grappling frame: a frame of the bouts in which a fighter's hand
    // holds the other.
    if (grip_frames > 0)
        grapple_mean = grip_total / grip_frames;
    if (grapple_mean > 0 && stacked_max > 0)
        printf("grappling frame (a hand holding the other fighter) %.1f us (worst %.1f us), "
               "stacked frame worst %.1f us (mean %.1f us): worst stacked / grappling %.2f; "
               "contacts per frame: grappling at most %d (blood %d, the others %d), stacked at "
               "most %d, limit %d on the others\n",
               grapple_mean * 1e6, grapple_max * 1e6, stacked_max * 1e6, stacked_mean * 1e6,
               stacked_max / grapple_mean, grapple_contacts_max, grapple_blood_max,
               grapple_bodies_max, stacked_contacts_max, MAX_FRAME_CONTACTS);
    benchmark::Shutdown();
    return 0;
}
