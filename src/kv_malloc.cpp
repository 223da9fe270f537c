#include "kv_malloc.h"

#include <cstdio>
#include <cstdlib>

#include <sys/mman.h>
#include <sys/prctl.h>

// Atomic so that the item-loader threads may count too; relaxed because
// nothing orders other memory by these numbers.
kv_memstat mem_stats[KV_MEM_CATEGORIES];

static kv_memstat *stat_of(int category)
{
    // A category outside the table is not counted rather than written
    // past the array.
    if (category < 0 || category >= KV_MEM_CATEGORIES)
        return nullptr;
    return &mem_stats[category];
}

static void add(std::atomic<int32_t> &counter, uint32_t amount)
{
    // Unsigned arithmetic wraps; the counter is two's complement anyway.
    counter.fetch_add((int32_t)amount, std::memory_order_relaxed);
}

void *kv_malloc(unsigned long size, int category)
{
    if (kv_memstat *s = stat_of(category)) {
        add(s->allocs, 1);
        add(s->bytes, (uint32_t)size);
    }
    return malloc(size);
}

void kv_free(void *ptr, int category)
{
    if (!ptr)
        return;
    if (kv_memstat *s = stat_of(category))
        add(s->frees, 1);
    free(ptr);
}

// The mapping's first page holds its length and its tag and is then made
// read-only; the storage follows it, so that it starts on a page of its
// own, and an inaccessible page ends it. The two keep the kernel from
// merging the storage with a neighbouring mapping, so that its resident
// size stands on its own line of smaps.
static const unsigned long MAP_HEADER = 4096;
static const unsigned long MAP_GUARD = 4096;

struct map_header {
    unsigned long length;
    char tag[56];
};

void *kv_map_zeroed(unsigned long size, int category, const char *name)
{
    if (size == 0 || size > ~0ul - MAP_HEADER - MAP_GUARD - MAP_GUARD)
        return nullptr;
    // The storage in whole pages, then the guard.
    const unsigned long pages = (size + MAP_GUARD - 1) / MAP_GUARD * MAP_GUARD;
    const unsigned long length = MAP_HEADER + pages + MAP_GUARD;
    void *base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        return nullptr;
#ifdef PR_SET_VMA_ANON_NAME
    if (name)
        prctl(PR_SET_VMA, PR_SET_VMA_ANON_NAME, (unsigned long)base, length, name);
#else
    (void)name;
#endif
    map_header *h = (map_header *)base;
    h->length = length;
    snprintf(h->tag, sizeof h->tag, "kvmap:%s", name ? name : "");
    mprotect(base, MAP_HEADER, PROT_READ);
    mprotect((char *)base + MAP_HEADER + pages, MAP_GUARD, PROT_NONE);
    if (kv_memstat *s = stat_of(category)) {
        add(s->allocs, 1);
        add(s->bytes, (uint32_t)size);
    }
    return (char *)base + MAP_HEADER;
}

void kv_unmap(void *ptr, int category)
{
    if (!ptr)
        return;
    if (kv_memstat *s = stat_of(category))
        add(s->frees, 1);
    char *base = (char *)ptr - MAP_HEADER;
    munmap(base, ((map_header *)base)->length);
}

void *kv_malloc_ode(unsigned long size)
{
    add(mem_stats[0].allocs, 1);
    add(mem_stats[0].bytes, (uint32_t)size);
    return malloc(size);
}

void *kv_realloc_ode(void *ptr, unsigned long old_size, unsigned long new_size)
{
    add(mem_stats[0].bytes, (uint32_t)new_size - (uint32_t)old_size);
    add(mem_stats[0].reallocs, 1);
    return realloc(ptr, new_size);
}

void kv_free_ode(void *ptr, unsigned long size)
{
    if (!ptr)
        return;
    add(mem_stats[0].frees, 1);
    add(mem_stats[0].bytes, 0u - (uint32_t)size);
    free(ptr);
}
