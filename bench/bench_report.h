// How every benchmark states what it compared: one line naming the code
// measured, its baseline's method, the ratio and the limit, and a line on
// which of the two costs less (a baseline that costs more is no floor, and
// its ratio cannot show a slower change). KVBENCH_SLOWED=1 makes the
// benchmarks that take part add a deliberate extra cost to the code
// measured, to show that the comparison falls short when the code slows.
//
// Instruction counts: the code measured and its baseline are each marked
// as a counted part (kvbench::Counted). Run under callgrind with
// --collect-atstart=no --instr-atstart=no and KVBENCH_COUNT=measured (or
// =baseline), only that part is collected; bench/count_instructions.sh runs both and divides the
// totals by the number of times each part ran (printed at exit).
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define KVBENCH_HAVE_CALLGRIND 1
#endif

namespace kvbench
{

inline double median_of(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

inline double thread_cpu_seconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// Read once: the benchmarks ask inside the code they time.
inline bool slowed()
{
    static const bool on = [] {
        const char *v = getenv("KVBENCH_SLOWED");
        return v && *v && *v != '0';
    }();
    return on;
}

// The iterations of a benchmark, `standard` unless KVBENCH_FRAMES sets
// fewer (a run under callgrind).
inline int frames_or(int standard)
{
    const char *v = getenv("KVBENCH_FRAMES");
    const int n = v ? atoi(v) : 0;
    return n >= 1 && n < standard ? n : standard;
}

// Burns about `seconds` of processor time: the deliberate slowing.
inline void burn(double seconds)
{
    const double end = thread_cpu_seconds() + seconds;
    volatile unsigned sink = 0;
    while (thread_cpu_seconds() < end)
        for (int i = 0; i < 1000; i++)
            sink = sink + (unsigned)i;
}

// Under KVBENCH_SLOWED, the deliberate extra cost of the code measured:
// `limit` times its baseline's time, which takes any ratio to the baseline
// past `limit` (and any share of it past a share limit).
inline void slow_down(double baseline_seconds, double limit)
{
    if (slowed() && baseline_seconds > 0)
        burn(limit * baseline_seconds);
}

// The parts a benchmark marks for instruction counts; OTHER marks work in
// between (a snapshot put back, a hook's own book-keeping) that neither
// count takes.
enum Part { MEASURED, BASELINE, OTHER };

struct CountState {
    int selected = -2; // -2 not yet read, -1 counting nothing
    bool collecting = false;
    long entries[3] = {0, 0, 0};
};

inline CountState &count_state()
{
    static CountState s;
    return s;
}

inline void print_counted_entries()
{
    const CountState &s = count_state();
    fprintf(stderr, "kvbench counted parts: measured %ld, baseline %ld\n", s.entries[0],
            s.entries[1]);
}

// Collection is on inside a part of the kind KVBENCH_COUNT names and off
// elsewhere; parts nest, each putting back what it found.
class Counted
{
  public:
    explicit Counted(Part part)
    {
        CountState &s = count_state();
        if (s.selected == -2) {
            const char *v = getenv("KVBENCH_COUNT");
            s.selected = !v                       ? -1
                         : !strcmp(v, "measured") ? MEASURED
                         : !strcmp(v, "baseline") ? BASELINE
                                                  : -1;
            if (s.selected >= 0) {
                atexit(print_counted_entries);
                // Run with --instr-atstart=no, the set-up before the first
                // counted part (a match played, a window opened) runs at
                // near native speed.
#ifdef KVBENCH_HAVE_CALLGRIND
                CALLGRIND_START_INSTRUMENTATION;
#endif
            }
        }
        if (s.selected < 0)
            return;
        active_ = true;
        was_ = s.collecting;
        if (part == s.selected)
            s.entries[part]++;
        set(part == s.selected);
    }
    ~Counted()
    {
        if (active_)
            set(was_);
    }
    Counted(const Counted &) = delete;
    Counted &operator=(const Counted &) = delete;

  private:
    static void set(bool on)
    {
        CountState &s = count_state();
        if (s.collecting == on)
            return;
        s.collecting = on;
#ifdef KVBENCH_HAVE_CALLGRIND
        CALLGRIND_TOGGLE_COLLECT;
#endif
    }
    bool active_ = false, was_ = false;
};

// Prints the comparison and returns whether the ratio is within the limit
// (a limit of 0 means the figure is reported only). The second line says
// which of the two costs less: a baseline cheaper than the code measured
// is a floor the code is held to; one that costs more is no floor, and the
// ratio cannot show a slower change.
inline bool report_ratio(const char *measured, const char *baseline_method, double ratio,
                         double limit)
{
    const bool ok = limit <= 0 || ratio <= limit;
    if (limit > 0)
        printf("%s: %.3fx its baseline (%s); limit %.2f: %s\n", measured, ratio, baseline_method,
               limit, ok ? "met" : "MISSED");
    else
        printf("%s: %.3fx its baseline (%s); reported, no limit\n", measured, ratio,
               baseline_method);
    // Within a few hundredths of 1 the two cost the same: the code measured
    // is at its floor.
    if (ratio < 0.95)
        printf("  the baseline costs more than the code measured: it is no floor\n");
    else if (ratio <= 1.05)
        printf("  the baseline costs about what the code measured costs\n");
    else
        printf("  the baseline is cheaper than the code measured (a floor)\n");
    if (slowed())
        printf("  (KVBENCH_SLOWED: the code measured carries a deliberate extra cost)\n");
    return ok;
}

// The same for a part of a larger job: the code measured is a share of its
// baseline (a short file's read against a long one's), held to at most
// `limit`; here the baseline is meant to cost more.
inline bool report_share(const char *measured, const char *baseline_method, double share,
                         double limit)
{
    const bool ok = share <= limit;
    printf("%s: %.3f of its baseline (%s); limit %.3f: %s\n", measured, share, baseline_method,
           limit, ok ? "met" : "MISSED");
    printf("  the baseline is the larger job: the figure is a share, not a multiple of a floor\n");
    if (slowed())
        printf("  (KVBENCH_SLOWED: the code measured carries a deliberate extra cost)\n");
    return ok;
}

} // namespace kvbench
