// Usage statistics.
#pragma once

void set_usage_event(const char *name);
void set_usage_event(const char *name, int count);
// Sends the counters; the caller runs it on a thread and joins it.
void submit_usage_report();
