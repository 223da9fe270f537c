// How every benchmark states what it compared: one line naming the code
// measured, its baseline's method, the ratio and the limit, and a word when
// the baseline costs more than the code measured (then it is no floor and
// the ratio cannot show a slower change). KVBENCH_SLOWED=1 makes the
// benchmarks that take part add a deliberate extra cost to the code
// measured, to show that the comparison falls short when the code slows.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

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

inline bool slowed()
{
    const char *v = getenv("KVBENCH_SLOWED");
    return v && *v && *v != '0';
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

// Prints the comparison and returns whether the ratio is within the limit
// (a limit of 0 means the figure is reported only).
inline bool report_ratio(const char *measured, const char *baseline_method, double ratio,
                         double limit)
{
    const bool ok = limit <= 0 || ratio <= limit;
    if (limit > 0)
        printf("%s: %.3fx its baseline (%s); limit %.2f: %s\n", measured, ratio, baseline_method,
               limit, ok ? "met" : "MISSED");
    else
        printf("%s: %.3fx its baseline (%s)\n", measured, ratio, baseline_method);
    // Within a few hundredths of 1 the two cost the same: the code measured
    // is at its floor. Clearly below, the baseline does more than the code.
    if (ratio < 0.95)
        printf("  note: the baseline costs more than the code measured, so it is no floor\n");
    if (slowed())
        printf("  (KVBENCH_SLOWED: the code measured carries a deliberate extra cost)\n");
    return ok;
}

} // namespace kvbench
