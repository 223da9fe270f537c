/*
 * Keeps the buddy list in memory and loads and saves it as text lines. Lookups go through find,
 * which brings the name into the stored form with clean_name and scans the vector, so a name must
 * be looked up in the same raw or cleaned form it was added in. buddy_list_get_first and
 * buddy_list_get_next share one cursor, iter, so only one walk can run at a time.
 */
#include "kv_buddy.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dirfiles.h"
#include "save_file.h"
#include "string_util.h"

namespace
{

std::vector<buddy_t> buddy_vec;
size_t iter = 0;

const char *const BUDDY_FILE = "data/buddies.txt";

void clean_name(const char *name, int raw, char *out)
{
    if (raw) {
        n_strncpyz(out, name ? name : "", 64);
        return;
    }
    char clan[64];
    split_nick_lower(name ? name : "", 64, clan, out);
}

int find(const char *name, int raw)
{
    char n[64];
    clean_name(name, raw, n);
    for (size_t i = 0; i < buddy_vec.size(); i++)
        if (strncmp(buddy_vec[i].name, n, 64) == 0)
            return (int)i;
    return -1;
}

} // namespace

void buddy_init()
{
    read_data_lines(BUDDY_FILE, 64, true, [](const char *line) {
        char name[64] = "";
        long long t = -1;
        int qi = -1;
        // The time and level may be missing and then stay -1. Names are cleaned again on loading,
        // and repeated ones are dropped.
        if (sscanf(line, "%63s %lld %i", name, &t, &qi) >= 1 && name[0])
            buddy_add(name, (int64_t)t, qi, 0, 0);
    });
}

void buddy_deinit()
{
    buddy_vec.clear();
    iter = 0;
}

int buddy_add(const char *name, int64_t last_seen_time, int qi, int raw, int no_check)
{
    buddy_t b = {};
    clean_name(name, raw, b.name);
    // b.name is already in its stored form, so find takes it raw.
    if (!no_check && find(b.name, 1) >= 0)
        return 2;
    n_strncpyz(b.server, "offline", sizeof b.server);
    n_strncpyz(b.last_seen, "never seen", sizeof b.last_seen);
    n_strncpyz(b.belt, "unknown belt", sizeof b.belt);
    b.last_seen_time = last_seen_time;
    b.qi = qi;
    try {
        buddy_vec.push_back(b);
    } catch (const std::bad_alloc &) {
    }
    return 0;
}

int buddy_ismember(const char *name, int raw)
{
    return find(name, raw) >= 0 ? 1 : 0;
}

int buddy_remove(const char *name, int raw)
{
    int i = find(name, raw);
    if (i < 0)
        return 1;
    buddy_vec.erase(buddy_vec.begin() + i);
    return 0;
}

const char *buddy_list_get_first()
{
    if (buddy_vec.empty()) {
        iter = 0;
        return nullptr;
    }
    iter = 1;
    // This points into the vector, as do the other getters' results for a listed buddy, so adding
    // or removing a buddy can leave it dangling.
    return buddy_vec[0].name;
}

const char *buddy_list_get_next()
{
    if (iter >= buddy_vec.size())
        return nullptr;
    return buddy_vec[iter++].name;
}

const char *buddy_list_get_at(int i)
{
    if (i < 0 || (size_t)i >= buddy_vec.size())
        return "---";
    return buddy_vec[(size_t)i].name;
}

int buddy_list_get_size()
{
    return (int)buddy_vec.size();
}

buddy_t *buddy_get(int i)
{
    if (i < 0 || (size_t)i >= buddy_vec.size())
        return nullptr;
    return &buddy_vec[(size_t)i];
}

int buddy_save()
{
    std::string text;
    for (const buddy_t &b : buddy_vec) {
        // The longest line fits: 63 for the name, 20 and 11 for the numbers, 2 spaces and 2 for
        // the line end make 98. Server, last_seen and belt aren't saved.
        char line[128];
        snprintf(line, sizeof line, "%s %lld %i\r\n", b.name, (long long)b.last_seen_time, b.qi);
        text += line;
    }
    return save_file_atomic(kvdata(BUDDY_FILE, 1), text.data(), text.size());
}
