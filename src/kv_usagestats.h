// Usage statistics.
#pragma once

#include <string>
#include <thread>

void set_usage_event(const char *name);
void set_usage_event(const char *name, int count);
// Sends the counters; the caller runs it on a thread and joins it.
void submit_usage_report();
// Posts body to url on a thread of its own and hands the thread back.
std::thread submit_statistics_report(std::string url, std::string body);
