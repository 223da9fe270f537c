// The buddy list: friends whose whereabouts the game shows. Names are
// kept cleaned (clan tag removed, lower case) unless added raw.
#pragma once

#include <cstdint>

struct buddy_t {
    char name[64];
    char server[128];   // room last seen in, or "offline"
    char last_seen[32]; // "never seen", "%i minutes ago", ...
    char belt[32];
    int64_t last_seen_time; // seconds; -1 never
    int qi;                 // belt level; -1 none
};

// Reads data/buddies.txt ("name time qi" per line) when it exists.
void buddy_init();
void buddy_deinit();
// Adds a buddy: 0 added, 2 already on the list (unless no_check).
int buddy_add(const char *name, int64_t last_seen_time, int qi, int raw, int no_check);
int buddy_ismember(const char *name, int raw);
// 0 removed, 1 not on the list.
int buddy_remove(const char *name, int raw);
const char *buddy_list_get_first();
const char *buddy_list_get_next();
// The name of buddy i, "---" for an index the list lacks.
const char *buddy_list_get_at(int i);
int buddy_list_get_size();
// Buddy i for the buddy window, null for an index the list lacks.
buddy_t *buddy_get(int i);
// Writes data/buddies.txt ("%s %lld %i\r\n" per buddy) through the atomic
// save; 0 on success.
int buddy_save();
