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
