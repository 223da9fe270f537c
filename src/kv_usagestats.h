// Usage statistics: named counters kept during a run and posted to the
// gateway once at shutdown when the user allows it; the same transport
// carries the scripting host's error reports.
#pragma once

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

struct KVUsageEvent {
    std::string name; // compared exactly, case-sensitive
    uint64_t count;
};

// In the order the names first occurred.
extern std::vector<KVUsageEvent *> usageStats;

void set_usage_event(const char *name);
void set_usage_event(const char *name, int count);
// "name:count;" for every counter, in order.
std::string usage_report_body();
// Starts the thread that posts the counters; the caller joins it. The post
// gives up after 10 seconds, so the exit never waits longer.
std::thread submit_usage_report();
// Starts a thread that posts data as the form field "data" to url.
std::thread submit_statistics_report(const char *url, const char *data);
// The thread body of an error report: its own client, polled until the
// post ends.
void submit_curl(std::string url, std::string data);
