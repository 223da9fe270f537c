#include "simloop.h"

// Keeps the per-frame step off a half-built world while a new game runs.
static int step_lock = 0;

void lock_step()
{
    step_lock = 1;
}

void unlock_step()
{
    step_lock = 0;
}

int get_step_lock()
{
    return step_lock;
}
