/*
 * Keeps a list of player names in memory and tells whether a name or a raw chat line belongs to
 * one of them. Names go through clean before they are stored or compared, so the list and the
 * lookups share one form. Import feeds the file's names through ignore_add, export writes the
 * cleaned names back, and ignore_message cuts the sender out of a line before the same lookup. The
 * own account is tested at lookup time, not when a name is added.
 */
#include "kv_ignore.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "dirfiles.h"
#include "save_file.h"
#include "sdl.h"
#include "string_util.h"

namespace
{

std::vector<ignore_t> ignore_list;

const char *const IGNORE_FILE = "ignorelist.txt";

void clean(const char *name, char *out)
{
    char clan[32];
    split_nick_lower(name ? name : "", 32, clan, out);
}

bool listed(const char *cleaned)
{
    for (const ignore_t &e : ignore_list)
        if (strcmp(e.name, cleaned) == 0)
            return true;
    return false;
}

// The own account, in the same cleaned form, is never ignored.
bool is_self(const char *cleaned)
{
    char self[32];
    clean(get_master_nick(), self);
    return self[0] && strcmp(self, cleaned) == 0;
}

// The name from p up to the next '^': ignored when it has 3 to 30
// characters, is not the own account and is on the list.
bool sender_ignored(const char *p, bool *counted)
{
    *counted = false;
    const char *end = strchr(p, '^');
    if (!end)
        return false;
    size_t len = (size_t)(end - p);
    // The bounds count the raw name, clan tag included; 30 characters and the terminator fit
    // name[32].
    if (len < 3 || len > 30)
        return false;
    *counted = true;
    char name[32];
    memcpy(name, p, len);
    name[len] = 0;
    char c[32];
    clean(name, c);
    return !is_self(c) && listed(c);
}

} // namespace

void ignore_import()
{
    read_data_lines(IGNORE_FILE, 256, false, [](const char *line) {
        char name[32] = "";
        if (sscanf(line, "%31s", name) == 1)
            ignore_add(name);
    });
}

void ignore_export()
{
    std::string text;
    for (const ignore_t &e : ignore_list) {
        text += e.name;
        text += "\r\n";
    }
    save_file_atomic(kvdata(IGNORE_FILE, 1), text.data(), text.size());
}

void ignore_add(const char *name)
{
    ignore_t e = {};
    clean(name, e.name);
    // A name that cleans to nothing or is already present is dropped, so entries are unique and
    // ignore_remove may stop at its first match.
    if (!e.name[0] || listed(e.name))
        return;
    ignore_list.push_back(e);
}

void ignore_remove(const char *name)
{
    char c[32];
    clean(name, c);
    for (size_t i = 0; i < ignore_list.size(); i++)
        if (strcmp(ignore_list[i].name, c) == 0) {
            ignore_list.erase(ignore_list.begin() + (long)i);
            return;
        }
}

bool ignore_ismember(const char *name)
{
    if (!name)
        return false;
    char c[32];
    clean(name, c);
    return !is_self(c) && listed(c);
}

bool ignore_message(const char *line)
{
    if (!line)
        return false;
    size_t len = strlen(line);
    if (len <= 4)
        return false;
    const char *pct = strchr(line, '%');
    if (pct) {
        const char *p = pct + 1;
        if (p < line + len) {
            // Skips '%' and three characters when a digit follows: in "%068bob^" p moves from 1 to
            // 4 and the sender is "bob".
            if (len >= 7 && isdigit((unsigned char)*p) && (size_t)(pct - line) + 4 <= len)
                p = pct + 4;
            bool counted;
            if (sender_ignored(p, &counted))
                return true;
        }
    }
    const char *caret = strchr(line, '^');
    const char *p = caret ? caret + 1 : line + len;
    if (p >= line + len) {
        if (!pct || (size_t)(pct - line) + 4 >= len)
            return false;
        p = pct + 4;
    }
    // In "^08bob^01hi" the first caret gives p = 1; the two digits move it to 3, and the next
    // caret ends "bob".
    if (len >= 6 && isdigit((unsigned char)*p) && (size_t)(p - line) + 2 <= len)
        p += 2;
    bool counted;
    return sender_ignored(p, &counted);
}

const std::vector<ignore_t> &ignore_get_list()
{
    return ignore_list;
}

void ignore_clear()
{
    ignore_list.clear();
}
