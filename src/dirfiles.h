// The data folders: game-relative paths, folder reading, listings of one
// folder (DirFiles) and the program's directory lists by kind of content.
#pragma once

#include <cstdlib>
#include <cstring>
#include <functional>
#include <type_traits>
#include <vector>

#include <dirent.h>

#include "noncopyable.h"

// A growable array of plain values: it starts with room for `capacity`
// entries and grows by `step` entries when full.
template <typename T> class kv_vector : private NonCopyable
{
    static_assert(std::is_trivially_copyable<T>::value, "kv_vector copies its entries bytewise");

  public:
    explicit kv_vector(int capacity = 20, int step = 20)
        : items(nullptr), count(0), room(0), step(step > 0 ? step : 1)
    {
        if (capacity > 0) {
            items = (T *)malloc(sizeof(T) * capacity);
            if (items)
                room = capacity;
        }
    }
    ~kv_vector() { free(items); }

    // False when no storage could be obtained; the array is unchanged then.
    bool push_back(const T &value)
    {
        if (count == room) {
            T *bigger = (T *)malloc(sizeof(T) * (count + step));
            if (!bigger)
                return false;
            if (count)
                memcpy(bigger, items, sizeof(T) * count);
            free(items);
            items = bigger;
            room = count + step;
        }
        items[count++] = value;
        return true;
    }
    void pop_back()
    {
        if (count > 0)
            count--;
    }
    void clear() { count = 0; }
    int size() const { return count; }
    T &operator[](int i) { return items[i]; }
    const T &operator[](int i) const { return items[i]; }

  private:
    T *items;
    int count;
    int room;
    int step;
};

// Game-relative paths are opened from the working folder, so the path
// comes back unchanged; every opener passes its path through here.
const char *kvdata(const char *path, int mode);
char *kvdata(char *path, int mode);
// Hands each line of the text file at path to each, read in pieces of at
// most size - 1 bytes; with whole_lines the rest of a longer line is
// skipped, not read as a line of its own. False when the file cannot be
// opened.
bool read_data_lines(const char *path, int size, bool whole_lines,
                     const std::function<void(const char *line)> &each);

struct KVDIR {
    DIR *primary;
    DIR *fallback;
};

// Never fails: a folder that cannot be opened reads as empty.
KVDIR *kvdata_opendir(const char *path);
struct dirent *kvdata_readdir(KVDIR *handle);
int kvdata_closedir(KVDIR *handle);
// True when folder/entry is a folder (a symbolic link is not).
bool kvdata_Isdir(const struct dirent *entry, const char *folder);

#define DIRFILES_NAME_SIZE 64

// The listing of one folder: names matching a pattern, with a folder flag
// per name, optionally one level of sub-folder entries.
class DirFiles : private NonCopyable
{
  public:
    DirFiles();
    ~DirFiles();

    // Replaces the listing with base/sub (base alone for an empty sub);
    // sort 2 newest first, 3 oldest first, negative unsorted, else by name.
    // Returns the number of entries listed.
    int loadDir(const char *base, const char *pattern, bool with_dirs, const char *sub, int sort);
    int loadDir(const char *base, const char *pattern);
    // Lists the last folder again the way it was listed.
    int refresh(bool with_dirs);

    kv_vector<char *> *getFiles() { return files; }
    kv_vector<char> *isDir() { return dir; }
    bool hasDir() const { return has_dir; }

  private:
    void release_names();
    void append(const char *name, char is_folder);

    kv_vector<char *> *files;
    kv_vector<char> *dir;
    char sub[256];
    char base[256];
    bool has_dir;
    // How the last listing was made, for refresh.
    char pattern[256];
    bool with_dirs;
    int sort;
};

// The program's directory lists, one per kind of content (slots 0..8 made
// at start-up; extra replay folders append more).
extern std::vector<DirFiles *> dirfiles;
// Entries of slot 8 (the attract-mode replays) after its last refresh.
extern int num_replays;

kv_vector<char *> *get_dir_files(int slot);
kv_vector<char> *is_directory(int slot);
bool has_directory(int slot);

int refresh_dir_list(int slot, const char *sub, bool with_dirs);
int refresh_dir_current_list(int slot, bool with_dirs);
int refresh_mods_list(const char *sub, int sort);
int refresh_locales_list();
int refresh_mod_assets(const char *sub, const char *pattern, bool with_dirs);
int refresh_auto_replay_list();
