// A replay that stacks four figures inside each other (every figure given
// the same POS and QAT lines at one frame) against grappling frames of two
// fighters (a hand of one holds the other while they touch), as processor
// time of the thread: the median and the worst of each. Beside them,
// matches of four fighters of two teams that pile up, and the contact
// joints real frames make, blood included, against the fixed limit of an
// island of the solver (MAX_ISLAND_CONTACTS).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "beatdown.h"
#include "collide.h"
#include "kv_game.h"
#include "protocol.h"
#include "replay_play.h"
#include "rules.h"
#include "struct.h"
#include "world.h"

#include "bench_report.h"
#include "bench_util.h"

namespace
{

const int BOUT_FRAMES = 400;
const int STACKED_FRAMES = 40;
const double STACKED_LIMIT = 10;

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

// Processor times of the frames, in seconds.
std::vector<double> grappling_frames, stacked_frames;
int grapple_contacts_max = 0, grapple_blood_max = 0, grapple_bodies_max = 0;
int grapple_figure_max = 0, grapple_island_max = 0, stacked_island_max = 0;
// Frames of the four fighters in which one island couples all four.
std::vector<double> pile_frames;
int pile_island_max = 0;

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double worst(const std::vector<double> &v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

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

// Frames of grappling bouts, as bench_step plays them; with dismemberment
// and fracture on (range(0) == 1) the hits spill blood too; range(0) == 2
// lets the fighters fall and lie on each other. A grappling frame is one
// in which a hand of one fighter holds the other while the two touch: the
// grip joint and the contacts between them put both figures into one
// island of the solver. The time is the processor time of the thread.
void BM_grapple_frame(benchmark::State &state)
{
    ensure_world();
    game_rules_t rules;
    kvbench::bout_rules(&rules, BOUT_FRAMES + 10);
    if (state.range(0))
        rules.flags |= RULE_FLAG_DISMEMBER | RULE_FLAG_FRACTURE;
    long frame = 0;
    int turn = 0;
    std::vector<double> grappling;
    int contacts = 0, blood = 0, bodies = 0, figures = 0, island = 0;
    for (auto _ : state) {
        if (frame % BOUT_FRAMES == 0) {
            new_game(0, 0, &rules, 0);
            turn = 0;
        }
        if (state.range(0) == 2)
            fall_to_next_frame(&turn);
        else
            kvbench::to_next_frame(&turn);
        double t0 = kvbench::cpu_seconds();
        step_game(0);
        double t = kvbench::cpu_seconds() - t0;
        state.SetIterationTime(t);
        if (kvbench::opponent_grips() > 0 && get_frame_figure_contacts() > 0)
            grappling.push_back(t);
        contacts = std::max(contacts, get_frame_contacts());
        blood = std::max(blood, get_frame_blood_contacts());
        bodies = std::max(bodies, get_frame_contacts() - get_frame_blood_contacts());
        figures = std::max(figures, get_frame_figure_contacts());
        island = std::max(island, get_frame_island_contacts());
        frame++;
    }
    grappling_frames.insert(grappling_frames.end(), grappling.begin(), grappling.end());
    grapple_contacts_max = std::max(grapple_contacts_max, contacts);
    grapple_blood_max = std::max(grapple_blood_max, blood);
    grapple_bodies_max = std::max(grapple_bodies_max, bodies);
    grapple_figure_max = std::max(grapple_figure_max, figures);
    grapple_island_max = std::max(grapple_island_max, island);
    state.counters["grappling_frames"] = (double)grappling.size();
    state.counters["grappling_median_us"] = median(grappling) * 1e6;
    state.counters["grappling_worst_us"] = worst(grappling) * 1e6;
    state.counters["max_contacts"] = contacts;
    state.counters["max_blood_contacts"] = blood;
    state.counters["max_other_contacts"] = bodies;
    state.counters["max_fighter_contacts"] = figures;
    state.counters["max_island_contacts"] = island;
}

// The most figures that one island of the last frame couples, by the
// contacts between figures and the grips of one on another.
int largest_island(int n)
{
    int root[MAX_PLAYERS];
    for (int i = 0; i < n; i++)
        root[i] = i;
    auto find = [&](int i) {
        while (root[i] != i)
            i = root[i];
        return i;
    };
    for (int a = 0; a < n; a++) {
        for (int b = 0; b < n; b++) {
            bool held = false;
            for (int hand : {BODY_R_HAND, BODY_L_HAND}) {
                dJointID lock = get_player(a)->locks[hand];
                dBodyID body = lock ? dJointGetBody(lock, 1) : nullptr;
                for (int k = 0; body && k < NUM_BODIES; k++)
                    held = held || get_player(b)->body_ids[k] == body;
            }
            if (a != b && (held || get_frame_pair_contacts(a, b) > 0))
                root[find(a)] = find(b);
        }
    }
    int most = 0;
    for (int i = 0; i < n; i++) {
        int size = 0;
        for (int k = 0; k < n; k++)
            size += find(k) == find(i);
        most = std::max(most, size);
    }
    return most;
}

// Four fighters of two teams around the middle, range(0) the engage
// distance (100 the default; teams keep it, where four fighters without
// teams start at least 320 apart), playing the grappling turns; with
// range(1) == 1 dismemberment and fracture on, with 2 all joints relaxed
// after two turns. Arms reach across the circle: three or four of them end
// up in one island. The frames by the most figures one island couples.
void BM_pile_frame(benchmark::State &state)
{
    ensure_world();
    game_rules_t rules;
    kvbench::bout_rules(&rules, BOUT_FRAMES + 10);
    rules.numplayers = 4;
    rules.teams = 2;
    rules.engagedistance = (int)state.range(0);
    if (state.range(1) == 1)
        rules.flags |= RULE_FLAG_DISMEMBER | RULE_FLAG_FRACTURE;
    long frame = 0;
    int turn = 0;
    std::vector<double> by_size[5];
    int contacts = 0, island = 0;
    for (auto _ : state) {
        if (frame % BOUT_FRAMES == 0) {
            new_game(0, 0, &rules, 0);
            turn = 0;
        }
        for (;;) {
            check_unfreeze();
            check_freeze();
            if (get_worldstate()->ghost_mode == 0 || get_worldstate()->game_over)
                break;
            for (int p = 0; p < 4; p++)
                mussle_run_opener(p, state.range(1) == 2 && turn >= 2
                                         ? "rrrrrrrrrrrrrrrrrrrr++"
                                         : kvbench::moves[turn % 4][p % 2]);
            hit_button_step(0);
            turn++;
        }
        double t0 = kvbench::cpu_seconds();
        step_game(0);
        double t = kvbench::cpu_seconds() - t0;
        state.SetIterationTime(t);
        by_size[largest_island(4)].push_back(t);
        contacts = std::max(contacts, get_frame_contacts() - get_frame_blood_contacts());
        island = std::max(island, get_frame_island_contacts());
        frame++;
    }
    for (int k = 1; k <= 4; k++) {
        state.counters["frames_" + std::to_string(k)] = (double)by_size[k].size();
        state.counters["median_us_" + std::to_string(k)] = median(by_size[k]) * 1e6;
        state.counters["worst_us_" + std::to_string(k)] = worst(by_size[k]) * 1e6;
    }
    pile_frames.insert(pile_frames.end(), by_size[4].begin(), by_size[4].end());
    pile_island_max = std::max(pile_island_max, island);
    state.counters["max_other_contacts"] = contacts;
    state.counters["max_island_contacts"] = island;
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
    long frames = 0;
    int island = 0;
    const double grapple = grappling_frames.empty() ? 0 : median(grappling_frames);
    for (auto _ : state) {
        if (frames % STACKED_FRAMES == 0) {
            get_gamestate()->replay_mode = 1;
            file_load_history_full("stacked.rpl");
            hit_button_replay(0);
        }
        check_unfreeze();
        check_freeze();
        double t0 = kvbench::cpu_seconds();
        step_game(0);
        kvbench::slow_down(grapple, STACKED_LIMIT);
        double t = kvbench::cpu_seconds() - t0;
        state.SetIterationTime(t);
        stacked_frames.push_back(t);
        island = std::max(island, get_frame_island_contacts());
        frames++;
    }
    get_gamestate()->replay_mode = 0;
    stacked_island_max = island;
    state.counters["median_frame_us"] = median(stacked_frames) * 1e6;
    state.counters["max_frame_us"] = worst(stacked_frames) * 1e6;
    state.counters["max_island_contacts"] = island;
}

BENCHMARK(BM_grapple_frame)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(2000);
BENCHMARK(BM_pile_frame)
    ->Args({100, 0})
    ->Args({100, 2})
    ->Args({80, 1})
    ->Args({150, 0})
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(2000);
BENCHMARK(BM_stacked_replay)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(3 * STACKED_FRAMES);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    const double grapple = median(grappling_frames);
    if (grapple > 0 && !stacked_frames.empty())
        printf("grappling frame (%zu frames) median %.1f us, worst %.1f us; stacked frame median "
               "%.1f us, worst %.1f us: stacked worst / grappling median %.2f, stacked median / "
               "grappling median %.2f; four fighters in one island (%zu frames) median %.1f us, "
               "worst %.1f us\n",
               grappling_frames.size(), grapple * 1e6, worst(grappling_frames) * 1e6,
               median(stacked_frames) * 1e6, worst(stacked_frames) * 1e6,
               worst(stacked_frames) / grapple, median(stacked_frames) / grapple,
               pile_frames.size(), median(pile_frames) * 1e6, worst(pile_frames) * 1e6);
    if (grapple > 0 && !stacked_frames.empty())
        kvbench::report_ratio("stacked replay frame, the worst", "the median frame of a "
                              "grappling match that grips and touches; processor time",
                              worst(stacked_frames) / grapple, STACKED_LIMIT);
    printf("contact joints: two fighters at most %d a frame (blood %d, the others %d, between "
           "the fighters %d), %d in one island; four fighters at most %d in one island; stacked "
           "%d in one island; limit %d an island\n",
           grapple_contacts_max, grapple_blood_max, grapple_bodies_max, grapple_figure_max,
           grapple_island_max, pile_island_max, stacked_island_max, MAX_ISLAND_CONTACTS);
    benchmark::Shutdown();
    return 0;
}
