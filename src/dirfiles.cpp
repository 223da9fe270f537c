/*
 * Reads data folders line by line and entry by entry, and keeps the program's directory lists in
 * numbered slots. A listing is built by loadDir, which turns its arguments into one folder path,
 * walks it through the kvdata_* directory calls, filters each entry, and appends names and folder
 * flags to two parallel arrays. It also stores those arguments, which is what lets refresh repeat
 * the listing. The refresh_* functions at the end tie slot numbers to folders and patterns, and
 * those that relist slot 8 also update num_replays. Each relisting frees the old name blocks, so a
 * name pointer taken from a list is good only until its next load.
 */
#include "dirfiles.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include <sys/stat.h>

#include "kv_malloc.h"
#include "options.h"
#include "save_file.h"
#include "replay.h"
#include "string_util.h"

// Each number is passed both to kv_malloc and to the kv_free of the same block, so change the two
// ends together.
#define KVDIR_CATEGORY 14
#define NAME_CATEGORY 3

std::vector<DirFiles *> dirfiles;
int num_replays = 0;

const char *kvdata(const char *path, int)
{
    return path;
}

char *kvdata(char *path, int)
{
    return path;
}

bool read_data_lines(const char *path, int size, bool whole_lines,
                     const std::function<void(const char *line)> &each)
{
    // Text mode; the buffer below is reused for every piece, so a callback that wants to keep a
    // line must copy it.
    FILE *f = fopen(kvdata(path, 0), "r");
    if (!f)
        return false;
    std::vector<char> line((size_t)size);
    while (fgets(line.data(), size, f)) {
        // No newline in the buffer means the line was longer than size - 1 bytes. With size 8,
        // "abcdefghij" is delivered as "abcdefg" and the loop eats "hij" and the newline. At the
        // end of the file there is nothing left to skip.
        if (whole_lines && !strchr(line.data(), '\n') && !feof(f)) {
            int c;
            while ((c = fgetc(f)) != EOF && c != '\n') {
            }
        }
        each(line.data());
    }
    fclose(f);
    return true;
}

// Returns null only when the handle itself cannot be allocated. The read and close calls accept
// null, so callers can loop without a check and simply see no entries.
KVDIR *kvdata_opendir(const char *path)
{
    KVDIR *handle = (KVDIR *)kv_malloc(sizeof(KVDIR), KVDIR_CATEGORY);
    if (!handle)
        return nullptr;
    handle->primary = path ? opendir(path) : nullptr;
    // The fallback location is the same folder here: only worth a second
    // try when the first one failed.
    handle->fallback = (path && !handle->primary) ? opendir(path) : nullptr;
    return handle;
}

// The entry belongs to the directory stream and may be overwritten by the next read, so loadDir
// copies a name before it asks for another.
struct dirent *kvdata_readdir(KVDIR *handle)
{
    if (!handle)
        return nullptr;
    if (handle->primary)
        return readdir(handle->primary);
    if (handle->fallback)
        return readdir(handle->fallback);
    return nullptr;
}

// Closes whichever stream is open and frees the handle even if closing fails; -1 reports such a
// failure, and a null handle counts as success.
int kvdata_closedir(KVDIR *handle)
{
    if (!handle)
        return 0;
    int result = 0;
    if (handle->primary && closedir(handle->primary) != 0)
        result = -1;
    if (handle->fallback && closedir(handle->fallback) != 0)
        result = -1;
    kv_free(handle, KVDIR_CATEGORY);
    return result;
}

// folder/name; an over-long path is cut at the buffer and then names
// nothing that exists.
static void join_path(char *out, int size, const char *folder, const char *name)
{
    std::string path = std::string(folder) + "/" + name;
    n_strncpyz(out, path.c_str(), size);
}

bool kvdata_Isdir(const struct dirent *entry, const char *folder)
{
    // Large enough for loadDir's folder of at most 255 characters, a slash and a 255-character
    // name: 511 bytes plus the terminator.
    char path[512];
    join_path(path, sizeof path, folder, entry->d_name);
    struct stat st;
    // An entry that has vanished or cannot be examined counts as no folder, so loadDir may still
    // list it as a file.
    if (lstat(path, &st) != 0)
        return false;
    return S_ISDIR(st.st_mode);
}

DirFiles::DirFiles()
    : files(new kv_vector<char *>(20, 20)), dir(new kv_vector<char>(20, 20)), has_dir(false),
      with_dirs(false), sort(0)
{
    sub[0] = 0;
    base[0] = 0;
    pattern[0] = 0;
}

DirFiles::~DirFiles()
{
    // Must come before the deletes, because it walks the list to free the name blocks.
    release_names();
    delete files;
    delete dir;
}

// Frees the names but keeps the arrays' storage for the next listing, since clear only resets the
// count.
void DirFiles::release_names()
{
    for (int i = 0; i < files->size(); i++)
        kv_free((*files)[i], NAME_CATEGORY);
    files->clear();
    dir->clear();
}

// Copies the name into a block of its own that the listing owns. When memory runs out the entry is
// dropped without a report, and the count loadDir returns is then smaller.
void DirFiles::append(const char *name, char is_folder)
{
    char *block = (char *)kv_malloc(DIRFILES_NAME_SIZE, NAME_CATEGORY);
    if (!block)
        return;
    n_strncpyz(block, name, DIRFILES_NAME_SIZE);
    // Both lists or neither, so that the flags stay beside their names.
    if (!files->push_back(block)) {
        kv_free(block, NAME_CATEGORY);
        return;
    }
    if (!dir->push_back(is_folder)) {
        files->pop_back();
        kv_free(block, NAME_CATEGORY);
    }
}

// Plain byte comparison, case included: "rpl" accepts "a.rpl" and also "arpl", but not "a.RPL". An
// empty suffix accepts every name.
static bool ends_with(const char *name, const char *suffix)
{
    size_t n = strlen(name), s = strlen(suffix);
    return n >= s && memcmp(name + n - s, suffix, s) == 0;
}

// Temporary replays written while a match runs.
static bool is_temp_replay(const char *name)
{
    // Quick way out for ordinary names; the comparisons below are by prefix, so whatever follows
    // the prefix does not matter.
    if (strncmp(name, "--", 2) != 0)
        return false;
    return strncmp(name, "--eventtmp", 10) == 0 ||
           strncmp(name, "--localreplaytempfile", 21) == 0 ||
           strncmp(name, "--onlinereplaytempfile", 22) == 0;
}

// Navigation entries: the top level shows its sub-folders, a sub-folder
// only "..".
static bool is_folder_entry(const struct dirent *entry, const char *folder, bool in_sub)
{
    const char *name = entry->d_name;
    if (strcmp(name, ".") == 0)
        return false;
    if (strcmp(name, "..") == 0)
        return in_sub;
    return !in_sub && kvdata_Isdir(entry, folder);
}

// Names a file system may refuse or a list cannot show: kept out of the
// sorting and listed last.
static bool is_odd_name(const char *name)
{
    // Only the first byte is judged. As unsigned, bytes of 127 and above, which include the start
    // of a non-ASCII UTF-8 character, count as odd; a zero byte is caught by the first test before
    // strchr could match its own terminator.
    unsigned char c = (unsigned char)name[0];
    return c < 32 || c >= 127 || strchr("\"*/:<>?\\|", c) != nullptr;
}

namespace
{
struct FileStat {
    // Position in the names vector, so that sorting by time moves these small records and not the
    // strings.
    int index;
    long mtime;
};

// A file of the sorted listing: its sort key and its name as read.
struct SortedName {
    std::string lower;
    std::string name;
};
} // namespace

static bool fileModifiedTimeDescend(const FileStat &a, const FileStat &b)
{
    return a.mtime > b.mtime;
}

static bool fileModifiedTimeAscend(const FileStat &a, const FileStat &b)
{
    return a.mtime < b.mtime;
}

static bool name_key_less(const SortedName &a, const SortedName &b)
{
    // strcmp compares as unsigned bytes; a prefix sorts first.
    int c = strcmp(a.lower.c_str(), b.lower.c_str());
    if (c != 0)
        return c < 0;
    // Names differing only in case have equal keys; the name as read then decides, so "Abc" comes
    // before "abc" and the order does not depend on how std::sort treats equals.
    return strcmp(a.name.c_str(), b.name.c_str()) < 0;
}

int DirFiles::loadDir(const char *base_in, const char *pattern_in, bool with_dirs_in,
                      const char *sub_in, int sort_in)
{
    // Copies first: refresh passes this listing's own fields.
    char base_c[256], pat_c[256], sub_c[256];
    // Null arguments become empty strings here, so the rest of the function needs no null checks.
    n_strncpyz(base_c, base_in ? base_in : "", sizeof base_c);
    n_strncpyz(pat_c, pattern_in ? pattern_in : "", sizeof pat_c);
    n_strncpyz(sub_c, sub_in ? sub_in : "", sizeof sub_c);

    release_names();
    has_dir = false;

    char folder[256];
    if (sub_c[0])
        join_path(folder, sizeof folder, base_c, sub_c);
    else
        n_strncpyz(folder, base_c, sizeof folder);
    // The sub-folder is kept with one trailing "/".
    n_strncpyz(sub, sub_c, sizeof sub - 1);
    // The copy above leaves one byte spare: at most 254 characters, so the slash can go to index
    // 254 and the terminator to 255.
    size_t sub_len = strlen(sub);
    if (sub_len && sub[sub_len - 1] != '/') {
        sub[sub_len] = '/';
        sub[sub_len + 1] = 0;
    }
    n_strncpyz(base, base_c, sizeof base);
    n_strncpyz(pattern, pat_c, sizeof pattern);
    with_dirs = with_dirs_in;
    sort = sort_in;
    bool in_sub = sub_c[0] != 0;

    KVDIR *handle = kvdata_opendir(folder);
    struct dirent *entry;

    // The option overrides the caller: while it is 0, even sort 2 or 3 gives the unsorted listing.
    if (options[OPT_FILESORT].value == 0 || sort < 0) {
        // Unsorted: the folder's own order; the pattern must end the name.
        while ((entry = kvdata_readdir(handle))) {
            const char *name = entry->d_name;
            size_t len = strlen(name);
            if (len <= 62 && ends_with(name, pattern)) {
                if (is_temp_replay(name) || is_save_temporary(name))
                    continue;
                if (!kvdata_Isdir(entry, folder))
                    append(name, 0);
                else if (with_dirs)
                    append(name, 1);
                // A name that matched is finished here; only the others are considered as
                // navigation folders below.
                continue;
            }
            if (!with_dirs || len > 63)
                continue;
            if (is_folder_entry(entry, folder, in_sub)) {
                append(name, 1);
                has_dir = true;
            }
        }
        kvdata_closedir(handle);
        return files->size();
    }

    // Sorted: the pattern may occur anywhere in the name.
    std::vector<std::string> folders, odd;
    std::vector<SortedName> names;
    while ((entry = kvdata_readdir(handle))) {
        const char *name = entry->d_name;
        // A list block holds 63 characters and the terminator; a longer name would be cut and no
        // longer open its file, so it is left out.
        if (strlen(name) > 63)
            continue;
        // With "rpl" this lets through "rpl_old.txt" as well as "a.rpl"; an empty pattern matches
        // every name.
        if (!strstr(name, pattern)) {
            if (with_dirs && is_folder_entry(entry, folder, in_sub)) {
                folders.push_back(name);
                has_dir = true;
            }
            continue;
        }
        // A killed save's "<name>.tmp" is no replay or world of the list.
        if (is_temp_replay(name) || (is_save_temporary(name) && !kvdata_Isdir(entry, folder)))
            continue;
        // A matching folder sets has_dir even when with_dirs is off, although it is then not
        // appended below.
        if ((pattern[0] || with_dirs) && kvdata_Isdir(entry, folder)) {
            folders.push_back(name);
            has_dir = true;
            continue;
        }
        if (is_odd_name(name)) {
            odd.push_back(name);
            continue;
        }
        SortedName n;
        n.name = name;
        n.lower = name;
        // Only ASCII letters are folded, whatever the locale. "Beta" gets the key "beta" and sorts
        // after "alpha", where the raw bytes would put it first.
        for (char &c : n.lower)
            if (c >= 'A' && c <= 'Z')
                c = c - 'A' + 'a';
        names.push_back(n);
    }
    kvdata_closedir(handle);

    if (with_dirs)
        for (const std::string &f : folders)
            append(f.c_str(), 1);

    // Names are sorted on a lower-case key but listed as read: on a
    // case-sensitive file system only the name as read opens the file.
    if (sort == 2 || sort == 3) {
        std::vector<FileStat> stats;
        for (size_t i = 0; i < names.size(); i++) {
            char path[512];
            join_path(path, sizeof path, folder, names[i].name.c_str());
            struct stat st;
            FileStat fs;
            fs.index = (int)i;
            // A file that cannot be examined gets time 0, which puts it at the old end: last for
            // sort 2, first for sort 3.
            fs.mtime = stat(path, &st) == 0 ? (long)st.st_mtime : 0;
            stats.push_back(fs);
        }
        // Stable, so files with the same time keep the order in which the folder returned them.
        std::stable_sort(stats.begin(), stats.end(),
                         sort == 2 ? fileModifiedTimeDescend : fileModifiedTimeAscend);
        for (const FileStat &fs : stats)
            append(names[fs.index].name.c_str(), 0);
        return files->size();
    }

    std::sort(names.begin(), names.end(), name_key_less);
    for (const SortedName &n : names)
        append(n.name.c_str(), 0);
    for (const std::string &o : odd)
        append(o.c_str(), 0);
    return files->size();
}

int DirFiles::loadDir(const char *base_in, const char *pattern_in)
{
    return loadDir(base_in, pattern_in, false, "", 0);
}

// The argument is ignored in favour of the stored flag. The stored sub already ends in "/", so
// loadDir adds no second one to it. A listing that was never loaded has an empty base and comes
// back empty.
int DirFiles::refresh(bool)
{
    // Each list is listed again with its own pattern, folder flag and sort
    // mode; one fixed pattern would show replays in every list.
    return loadDir(base, pattern, with_dirs, sub, sort);
}

// The array still belongs to the listing and must not be deleted by the caller. A slot outside the
// vector makes at() throw std::out_of_range, here and in the functions below.
kv_vector<char *> *get_dir_files(int slot)
{
    return dirfiles.at(slot)->getFiles();
}

kv_vector<char> *is_directory(int slot)
{
    return dirfiles.at(slot)->isDir();
}

bool has_directory(int slot)
{
    return dirfiles.at(slot)->hasDir();
}

struct slot_source {
    int slot;
    const char *base;
    const char *pattern;
};

// Slots with a fixed folder and pattern. Slot 7 is absent because refresh_mod_assets gets its
// pattern from the caller, and slot 8 is handled apart because it also sets num_replays.
static const slot_source slot_sources[] = {
    {0, "replay", "rpl"},      {1, "data/script", "lua"},   {2, "data/mod", "kvm"},
    {3, "data/shader", "inc"}, {6, "data/language", "txt"},
};

int refresh_dir_list(int slot, const char *sub, bool with_dirs)
{
    for (const slot_source &s : slot_sources)
        if (s.slot == slot)
            return dirfiles.at(slot)->loadDir(s.base, s.pattern, with_dirs, sub, 0);
    // Always lists the top replay folder without sub-folders; sub and with_dirs have no effect for
    // this slot.
    if (slot == 8) {
        num_replays = dirfiles.at(8)->loadDir("replay", "rpl");
        return num_replays;
    }
    return 0;
}

// Repeats each slot's last listing, so slot 8 stays on the folder that refresh_auto_replay_list
// picked. Other slots, 7 among them, are left alone and give 0.
int refresh_dir_current_list(int slot, bool with_dirs)
{
    switch (slot) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 6:
        return dirfiles.at(slot)->refresh(with_dirs);
    case 8:
        num_replays = dirfiles.at(8)->refresh(with_dirs);
        return num_replays;
    default:
        return 0;
    }
}

int refresh_mods_list(const char *sub, int sort)
{
    return dirfiles.at(2)->loadDir("data/mod", "kvm", true, sub, sort);
}

int refresh_locales_list()
{
    return dirfiles.at(6)->loadDir("data/language", "txt");
}

int refresh_mod_assets(const char *sub, const char *pattern, bool with_dirs)
{
    return dirfiles.at(7)->loadDir("data/mod_assets", pattern, with_dirs, sub, 0);
}

static const char *const auto_replay_folders[8] = {
    "hacking", "legacy", "martialarts", "misc", "parkour", "sparring", "tricking", "ukeslam",
};

static void set_attract_prefix(const char *prefix)
{
    // Without a first replay folder there is nowhere to keep the prefix, and the call does
    // nothing.
    if (replayFolders.empty() || !replayFolders[0])
        return;
    n_strncpyz(replayFolders[0]->name, prefix, sizeof replayFolders[0]->name);
}

// Picks one of the eight folders at random and falls back to "replay" itself when that one lists
// nothing. The listing holds bare names, so the folder is recorded as a prefix: "misc/" after
// listing "replay/misc".
int refresh_auto_replay_list()
{
    const char *name = auto_replay_folders[rand() % 8];
    char path[256];
    snprintf(path, sizeof path, "replay/%s", name);
    num_replays = dirfiles.at(8)->loadDir(path, "rpl");
    if (num_replays != 0) {
        char prefix[256];
        snprintf(prefix, sizeof prefix, "%s/", name);
        set_attract_prefix(prefix);
        return num_replays;
    }
    num_replays = dirfiles.at(8)->loadDir("replay", "rpl");
    // The fallback's names lie directly in "replay", so a prefix left from an earlier pick has to
    // be cleared.
    set_attract_prefix("");
    return num_replays;
}
