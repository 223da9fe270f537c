/*
 * Keeps the latest 1024 lines in a ring: force_push writes at head and, when full, first moves
 * tail past the oldest line; both peeks turn a distance from either end into a slot.
 */
#include "kv_queue.h"

#include "string_util.h"

// Wraps either way, since % keeps a negative sign in C++: with head 0 the newest line is at -1,
// which becomes 1023.
static int slot_index(int i)
{
    i %= KV_QUEUE_SLOTS;
    return i < 0 ? i + KV_QUEUE_SLOTS : i;
}

kv_queue::kv_queue()
{
    clear();
}

void kv_queue::clear()
{
    count = 0;
    head = 0;
    tail = 0;
    for (int i = 0; i < KV_QUEUE_SLOTS; i++)
        slots[i][0] = 0;
}

int kv_queue::force_push(const char *line)
{
    if (count >= KV_QUEUE_SLOTS) {
        slots[tail][0] = 0;
        tail = (tail + 1) % KV_QUEUE_SLOTS;
        count--;
    }
    n_strncpyz(slots[head], line ? line : "", KV_QUEUE_LINE);
    head = (head + 1) % KV_QUEUE_SLOTS;
    count++;
    return 0;
}

int kv_queue::peek_fifo(char *out, int len, int n) const
{
    if (n > KV_QUEUE_SLOTS)
        n = KV_QUEUE_SLOTS - 1;
    // Always terminated within len, unlike a plain strncpy.
    if (out && len > 0)
        n_strncpyz(out, slots[slot_index(head - 1 - n)], len);
    return 0;
}

int kv_queue::peek_lifo(char *out, int len, int n) const
{
    if (n > KV_QUEUE_SLOTS)
        n = 0;
    if (out && len > 0)
        n_strncpyz(out, slots[slot_index(tail + n)], len);
    return 0;
}
