#include "kv_usagestats.h"

// Nothing is counted or sent yet.
void set_usage_event(const char *name)
{
    (void)name;
}
void set_usage_event(const char *name, int count)
{
    (void)name;
    (void)count;
}
void submit_usage_report() {}

// No HTTP client yet: nothing is posted and no thread runs.
std::thread submit_statistics_report(std::string url, std::string body)
{
    (void)url;
    (void)body;
    return std::thread();
}
