// Allocation wrappers that count each allocation and release per memory
// category (a small integer naming the kind of use), and the three hooks
// that route the physics engine's memory through category 0. The counters
// are bookkeeping only; memory comes from malloc, realloc and free.
#pragma once

#include <atomic>
#include <cstdint>

#define KV_MEM_CATEGORIES 28

// Counters of one category. They wrap on overflow. bytes rises with each
// allocation and falls only where a release states its size.
struct kv_memstat {
    std::atomic<int32_t> allocs;
    std::atomic<int32_t> bytes;
    std::atomic<int32_t> reallocs;
    std::atomic<int32_t> frees;
};

extern kv_memstat mem_stats[KV_MEM_CATEGORIES];

// malloc(size), counted in category; null when out of memory.
void *kv_malloc(unsigned long size, int category);
// free(ptr), counted in category; null is ignored.
void kv_free(void *ptr, int category);

// Storage that comes zeroed from the system: an anonymous mapping, whose
// pages take no memory until first written. For the large per-frame
// records (history, replay caches) that a match fills from the front. So
// that its resident size can be found in /proc/PID/smaps, the storage is
// a mapping of its own, after a read-only page that holds "kvmap:" and
// name (the pages are named "[anon:name]" where the kernel supports it).
// Null when out of memory or size is 0.
void *kv_map_zeroed(unsigned long size, int category, const char *name);
// Releases storage from kv_map_zeroed; null is ignored.
void kv_unmap(void *ptr, int category);

// Hooks for dSetAllocHandler, dSetReallocHandler and dSetFreeHandler,
// counted in category 0.
void *kv_malloc_ode(unsigned long size);
void *kv_realloc_ode(void *ptr, unsigned long old_size, unsigned long new_size);
void kv_free_ode(void *ptr, unsigned long size);
